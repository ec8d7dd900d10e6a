#include "game/fall/FallPalette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Qor::Game::Fall {
namespace {

using Colours = Formats::Palette::ColourBytes;
using Rgba = std::array<std::uint8_t, 4>;

// Entry i is (i, 255 - i, i ^ 0x5A) with alpha 255, but entry 0 (0, 255, 0x5A) keeps a colour of
// its own and entry 9 a translucent alpha of 77.
Colours SourceColours() {
    Colours colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        colours[i * 4] = static_cast<std::uint8_t>(i);
        colours[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
        colours[i * 4 + 2] = static_cast<std::uint8_t>(i ^ 0x5A);
        colours[i * 4 + 3] = 255;
    }
    colours[9 * 4 + 3] = 77;
    return colours;
}

Rgba EntryOf(const Colours& colours, std::size_t i) {
    return {colours[i * 4], colours[i * 4 + 1], colours[i * 4 + 2], colours[i * 4 + 3]};
}

TEST(FallPaletteTests, UpdatesRewriteTheWorkingColoursFromTheSource) {
    const Colours source = SourceColours();
    struct Case {
        const char* What;
        float Brightness;
        float Red;
        bool KeepZero;
        bool Changed;
        std::vector<std::pair<std::size_t, Rgba>> Entries;
    };
    const std::vector<Case> cases = {
        {"a fresh palette already shows brightness 1 without red", 1, 0, false, false,
         {{0, EntryOf(source, 0)}, {100, EntryOf(source, 100)}}},
        {"brightness 0 whitens every entry, colour 0 included, alpha untouched", 0, 0, false, true,
         {{0, {255, 255, 255, 255}},
          {9, {255, 255, 255, 77}},
          {128, {255, 255, 255, 255}},
          {255, {255, 255, 255, 255}}}},
        {"colour 0 kept on request", 0, 0, true, true, {{0, EntryOf(source, 0)}, {1, {255, 255, 255, 255}}}},
        {"full red saturates the red of entries 1 to 254 only", 1, 1, true, true,
         {{0, EntryOf(source, 0)}, {1, {255, 254, 91, 255}}, {200, {255, 55, 146, 255}}, {255, EntryOf(source, 255)}}},
        // e = 128, g = 128 (127.5 rounds to even): entry 10 (10, 245, 80) is reddened to 138 before
        // the wash takes it to 255 + floor(128 (138 - 255) / 256) = 196; entries 0 and 255 are not
        // reddened.
        {"half brightness with red 0.5 adds the red before washing", 0.5f, 0.5f, false, true,
         {{10, {196, 250, 167, 255}}, {0, {127, 255, 172, 255}}, {255, {255, 127, 210, 255}}}},
    };
    for (const Case& c : cases) {
        FallPalette palette(source);
        EXPECT_EQ(palette.Update(c.Brightness, c.Red, c.KeepZero), c.Changed) << c.What;
        for (const auto& [entry, expected] : c.Entries) {
            EXPECT_EQ(EntryOf(palette.Working(), entry), expected) << c.What << ", entry " << entry;
        }
        EXPECT_EQ(palette.Source(), source) << c.What;
    }
}

TEST(FallPaletteTests, OnlyAChangeOfTheRoundedParametersRewritesTheColours) {
    const Colours source = SourceColours();
    FallPalette palette(source);
    // 1.5 and 2.5 steps of 1/256 both round to the even step 2.
    EXPECT_TRUE(palette.Update(1.5f / 256, 0, false));
    EXPECT_FALSE(palette.Update(2.5f / 256, 0, false));
    EXPECT_EQ(palette.Brightness(), 2);
    // Half a red step rounds to 0; the keep flag alone is a change.
    EXPECT_FALSE(palette.Update(2.0f / 256, 0.5f / 255, false));
    EXPECT_TRUE(palette.Update(2.0f / 256, 0, true));
    // Out-of-range and undefined brightness counts as its nearest end, nothing in between.
    EXPECT_TRUE(palette.Update(7, 0, true));
    EXPECT_EQ(palette.Working(), source);
    EXPECT_FALSE(palette.Update(1, 0, true));
    EXPECT_TRUE(palette.Update(-3, 0, true));
    EXPECT_FALSE(palette.Update(std::numeric_limits<float>::quiet_NaN(), 0, true));
    EXPECT_EQ(palette.Brightness(), 0);
}

TEST(FallPaletteTests, AWashIsUndoneExactlyByTheNextUpdate) {
    const Colours source = SourceColours();
    FallPalette palette(source);
    ASSERT_TRUE(palette.Update(0.3f, 0.7f, false));
    ASSERT_NE(palette.Working(), source);
    ASSERT_TRUE(palette.Update(1, 0, false));
    EXPECT_EQ(palette.Working(), source);
}

TEST(FallPaletteTests, TintTreatsAColourLikeThePalette) {
    FallPalette palette(SourceColours());
    const Engine::Render::Colour green{0, 1, 0, 0.25f};
    EXPECT_EQ(palette.Tint(green), green);
    palette.Update(0.5f, 0, false);
    EXPECT_EQ(palette.Tint(green), (Engine::Render::Colour{0.5f, 1, 0.5f, 0.25f}));
    // Full red saturates the red channel before the wash.
    palette.Update(0.5f, 1, false);
    EXPECT_EQ(palette.Tint({0.5f, 0, 0, 1}), (Engine::Render::Colour{1, 0.5f, 0.5f, 1}));
}

TEST(FallPaletteTests, AShortPaletteIsRefused) {
    const std::vector<std::uint8_t> colours(1023, 0);
    EXPECT_THROW(FallPalette{colours}, std::out_of_range);
}

} // namespace
} // namespace Qor::Game::Fall
