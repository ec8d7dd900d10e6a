// The rules of the intro splash and the end movie that need no screen: the splash picture's run
// unpacking and its palette blend, and the end movie's flash levels and cue table.

#include "game/menu/EndMovie.h"
#include "game/menu/IntroSplash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Game::Menu::EndMovie;
using Game::Menu::IntroSplash;
using Bytes = std::vector<std::uint8_t>;

// Lets the cases below spell packed data as a count byte followed by its run.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The cast wraps past 255, so a run starting at 200 continues with 0 after 255.
Bytes Counting(std::size_t count, std::uint8_t first) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(first + i);
    }
    return out;
}

// A count byte of 1 to 127 repeats the next byte that often, one of 128 to 255 copies the next 256
// - n bytes, and 0 ends the data. So {2, 7, 254, 1, 2, 1, 3} gives 7 7, then 1 2, then 3, and the
// sixth byte stays zero. The output has exactly the requested length.
TEST(IntroSplashUnpackTests, RunsRepeatAndCopyAndLeaveTheRestZero) {
    struct Case {
        const char* Name;
        Bytes Packed;
        std::size_t Length;
        Bytes Expected;
    };
    const std::vector<Case> cases = {
        {"255 copies one byte", {255, 9}, 4, {9, 0, 0, 0}},
        {"128 copies 128 bytes", Concat({{128}, Counting(128, 1)}), 130, Concat({Counting(128, 1), {0, 0}})},
        {"127 repeats one byte 127 times", {127, 6}, 128, Concat({Bytes(127, 6), {0}})},
        {"runs follow each other", {2, 7, 254, 1, 2, 1, 3}, 6, {7, 7, 1, 2, 3, 0}},
        {"0 ends the data", {1, 5, 0, 3, 9}, 5, {5, 0, 0, 0, 0}},
        {"nothing packed", {}, 3, {0, 0, 0}},
        {"a repeat past the length is cut", {5, 4, 3, 8}, 3, {4, 4, 4}},
        {"a copy past the length is cut and needs only its kept bytes", {252, 1, 2}, 2, {1, 2}},
        {"output past the length is dropped", {2, 1, 2, 2}, 2, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntroSplash::Unpack(c.Packed, 0, c.Length), c.Expected) << c.Name;
    }
    // The start position skips what lies before it.
    EXPECT_EQ(IntroSplash::Unpack(Bytes{3, 3, 2, 8}, 2, 2), (Bytes{8, 8}));
}

TEST(IntroSplashUnpackTests, ARunPastTheEndOfTheDataFails) {
    // The first has no byte to repeat, the second needs 6 bytes and has 2, and the third fails on
    // its second run, after a good one.
    const std::vector<Bytes> cases = {{3}, {250, 1, 2}, {2, 1, 129}};
    for (const Bytes& packed : cases) {
        try {
            // The length of 200 exceeds what these runs would write, so the cut at the output's
            // end cannot hide the shortage, as it does for {252, 1, 2} at length 2.
            IntroSplash::Unpack(packed, 0, 200);
            ADD_FAILURE() << "no failure for " << packed.size() << " bytes";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(std::string(error.what()), "IntroSplash.Unpack");
        }
    }
}

TEST(IntroSplashUnpackTests, AFullPictureOfCopiesFillsAllOf216000Bytes) {
    Bytes packed;
    // 216000 / 128 is 1687 in integers, so 1689 runs pack 216,192 bytes; the surplus makes the
    // last runs cross or pass the end of the picture.
    for (int run = 0; run < 216000 / 128 + 2; ++run) {
        packed.push_back(128);
        const Bytes bytes = Counting(128, static_cast<std::uint8_t>(run));
        packed.insert(packed.end(), bytes.begin(), bytes.end());
    }
    const Bytes pixels = IntroSplash::Unpack(packed, 0, 216000);
    ASSERT_EQ(pixels.size(), 216000u);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[128], 1);
    // Byte j of run k is k + j modulo 256. The last pixel is byte 63 of run 1687, and 1750 modulo
    // 256 is 214.
    EXPECT_EQ(pixels[215999], static_cast<std::uint8_t>(215999 / 128 + 215999 % 128));
}

TEST(IntroSplashBlendTests, WeightsAreTheNearestIntegerToTTimes256) {
    IntroSplash::Palette from{};
    IntroSplash::Palette to{};
    from.fill(10);
    to.fill(210);
    from[5] = 255;
    to[5] = 0;
    struct Case {
        float T;
        std::uint8_t Byte0;
        std::uint8_t Byte5;
    };
    // With weight w a byte is (from x (256 - w) + to x w) >> 8, cut to 8 bits. For 3/512 the
    // weight is 2, and (10 x 254 + 210 x 2) >> 8 = 2960 >> 8 = 11. At t = 2 the first byte is 410
    // before the cast and wraps to 154.
    const Case cases[] = {
        {0.0f, 10, 255},
        {1.0f, 210, 0},
        // 0.5 gives weight 128: (10 x 128 + 210 x 128) >> 8 = 110.
        {0.5f, 110, 127},
        // 1/512 x 256 = 0.5 ties to the even 0; 3/512 x 256 = 1.5 to 2.
        {1.0f / 512, 10, 255},
        {3.0f / 512, 11, 253},
        // t is not clamped: 2 gives weight 512.
        {2.0f, static_cast<std::uint8_t>((10 * -256 + 210 * 512) >> 8), static_cast<std::uint8_t>((255 * -256) >> 8)},
    };
    for (const Case& c : cases) {
        const IntroSplash::Palette blended = IntroSplash::BlendPalette(from, to, c.T);
        EXPECT_EQ(blended[0], c.Byte0) << c.T;
        // The palette's last byte, which shows that the blend reaches the end.
        EXPECT_EQ(blended[767], c.Byte0) << c.T;
        EXPECT_EQ(blended[5], c.Byte5) << c.T;
    }
}

TEST(IntroSplashBlendTests, HalfWayIsTheMeanWithoutRemainderForEvenSums) {
    IntroSplash::Palette first{};
    IntroSplash::Palette second{};
    // Both fills hold even values only, so every sum is even and its half is exact; the shift has
    // no remainder to drop.
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<std::uint8_t>(2 * (i % 128));
        second[i] = static_cast<std::uint8_t>(254 - 2 * (i % 100));
    }
    const IntroSplash::Palette blended = IntroSplash::BlendPalette(first, second, 0.5f);
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(blended[i], (first[i] + second[i]) / 2) << i;
    }
}

TEST(EndMovieRulesTests, TheFlashRisesTo233AndFallsTo260InStepsOf255ths) {
    // The level rises over 23 frames from 210 and falls over 27 to 260, rounded to the nearest
    // step: frame 221 gives 11 x 255 / 23 = 121.96, so 122, and frame 245 gives 15 x 255 / 27 =
    // 141.67, so 142.
    const std::vector<std::pair<std::int32_t, int>> levels = {
        {0, 0},     {209, 0},   {210, 0},   {211, 11}, {221, 122}, {232, 244}, {233, 255},
        {234, 246}, {245, 142}, {259, 9},   {260, 0},  {261, 0},   {188, 0},   {1000, 0},
    };
    for (const auto& [frame, level] : levels) {
        EXPECT_EQ(EndMovie::Whiteness(frame), static_cast<float>(level) / 255.0f) << frame;
    }
}

TEST(EndMovieRulesTests, TheCueTableIsMadeOnce) {
    const auto& cues = EndMovie::Cues();
    // Equal addresses prove that both calls return the same table and not a fresh copy.
    EXPECT_EQ(&cues, &EndMovie::Cues());
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {1, "DOGSHIP"}, {129, "DROP"}, {133, "FLYBY"}, {186, "EXPLODE1"}, {194, "ENDEXP"}, {196, "EXPLODE1"}};
    // The loop looks only for expected cues, so this count is what catches an extra one. The key
    // is the frame, which lets EXPLODE1 appear twice.
    ASSERT_EQ(cues.size(), expected.size());
    for (const auto& [frame, name] : expected) {
        ASSERT_TRUE(cues.contains(frame)) << frame;
        EXPECT_EQ(cues.at(frame), name);
    }
}

} // namespace
} // namespace Qor::Tests
