/*
 * Builds palettes from packed RGB triplets and checks the resulting four-byte colour entries. One
 * gradient formula serves both sides: the authoring helper writes its triplets, and the local
 * Gradient function recomputes the expected entry. Palettes made from RGB alone get alpha 255 for
 * entries the data reaches, while the low and high overlays change three channels and keep the
 * alpha of the base palette.
 */
#include "formats/pictures/Palette.h"

#include "tools/authoring/pictures/PictureWriter.h"

#include <gtest/gtest.h>

#include <array>

namespace Qor::Formats {
namespace {

using Rgba = std::array<int, 4>;

Rgba Entry(const Palette& palette, int i) {
    return {palette.Colours[i * 4], palette.Colours[i * 4 + 1], palette.Colours[i * 4 + 2], palette.Colours[i * 4 + 3]};
}

// Alpha is a parameter because overlays keep the base's value. For example, i = 99 gives 99, 156,
// 57.
Rgba Gradient(int i, int alpha) {
    return {i & 0xFF, (255 - i) & 0xFF, (i ^ 0x5A) & 0xFF, alpha};
}

TEST(PaletteTests, FromRgbSetsEveryEntryWithEntryZeroBlack) {
    Authoring::Bytes rgb = Authoring::GradientRgb(256);
    // The first triplet is made white so that a black entry 0 can only come from the conversion
    // itself.
    rgb[0] = rgb[1] = rgb[2] = 255;
    auto palette = Palette::FromRgb(rgb);
    EXPECT_EQ(Entry(*palette, 0), (Rgba{0, 0, 0, 255}));
    for (int i = 1; i < 256; ++i) {
        EXPECT_EQ(Entry(*palette, i), Gradient(i, 255)) << i;
    }
}

TEST(PaletteTests, FromRgbOfShortDataSetsOnlyWholeTriplets) {
    // Two bytes hold no whole triplet, so even entry 0 stays fully zero, without the opaque alpha
    // it gets otherwise.
    auto tiny = Palette::FromRgb(Authoring::Bytes{9, 9});
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(Entry(*tiny, i), (Rgba{0, 0, 0, 0}));
    }
    Authoring::Bytes rgb = Authoring::GradientRgb(100);
    rgb.push_back(77); // a partial triplet
    auto part = Palette::FromRgb(rgb);
    EXPECT_EQ(Entry(*part, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(Entry(*part, 99), Gradient(99, 255));
    EXPECT_EQ(Entry(*part, 100), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(Entry(*part, 255), (Rgba{0, 0, 0, 0}));
    auto longer = Palette::FromRgb(Authoring::GradientRgb(300));
    EXPECT_EQ(Entry(*longer, 255), Gradient(255, 255));
}

Palette::ColourBytes Base() {
    Palette::ColourBytes base{};
    for (std::size_t i = 0; i < base.size(); ++i) {
        // Alpha bytes vary too: entry 1 has 200 and entry 2 has 196, so an overlay that wrote 255
        // would be noticed.
        base[i] = static_cast<std::uint8_t>(200 - i % 7);
    }
    return base;
}

TEST(PaletteTests, LowColoursReplaceEntriesOneToSixtyThree) {
    Palette::ColourBytes base = Base();
    // Five bytes hold one whole triplet, which belongs to entry 0, and that entry is never
    // replaced here.
    EXPECT_EQ(Palette::WithLowColours(base, Authoring::Bytes(5, 1))->Colours, base);
    auto twelve = Palette::WithLowColours(base, Authoring::GradientRgb(4));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Entry(*twelve, i), Gradient(i, base[i * 4 + 3]));
    }
    EXPECT_EQ(Entry(*twelve, 0), (Rgba{base[0], base[1], base[2], base[3]}));
    EXPECT_EQ(Entry(*twelve, 4), (Rgba{base[16], base[17], base[18], base[19]}));

    auto system = Palette::WithLowColours(base, Authoring::GradientRgb(256));
    EXPECT_EQ(Entry(*system, 0), (Rgba{base[0], base[1], base[2], base[3]}));
    EXPECT_EQ(Entry(*system, 63), Gradient(63, base[63 * 4 + 3]));
    EXPECT_EQ(Entry(*system, 64), (Rgba{base[256], base[257], base[258], base[259]}));
}

TEST(PaletteTests, HighColoursAreLaidFromEntrySixtyFour) {
    Palette::ColourBytes base = Base();
    auto one = Palette::WithHighColours(base, Authoring::GradientRgb(1));
    EXPECT_EQ(Entry(*one, 64), Gradient(0, base[64 * 4 + 3]));
    EXPECT_EQ(Entry(*one, 65), (Rgba{base[260], base[261], base[262], base[263]}));
    EXPECT_EQ(Entry(*one, 63), (Rgba{base[252], base[253], base[254], base[255]}));

    // 192 triplets fill entries 64 to 255 exactly; with 250, the last 58 have no entry and are
    // ignored.
    for (std::size_t triplets : {192u, 250u}) {
        auto full = Palette::WithHighColours(base, Authoring::GradientRgb(triplets));
        for (int i = 64; i < 256; ++i) {
            EXPECT_EQ(Entry(*full, i), Gradient(i - 64, base[i * 4 + 3])) << i;
        }
        for (int i = 0; i < 64 * 4; ++i) {
            EXPECT_EQ(full->Colours[i], base[i]);
        }
    }
}

} // namespace
} // namespace Qor::Formats
