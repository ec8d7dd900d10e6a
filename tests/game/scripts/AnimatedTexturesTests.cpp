/*
 * Checks the frame kept for each pair of arena and texture. SetFrame looks up the texture's frame
 * count through the callback given at construction, changes the stored value according to the mode
 * and wraps it into the count; Frame reads that value back as a whole number. The stored value
 * keeps its fraction between calls, so slow animations add up over several ticks. Some tests reach
 * into the stored values directly, to see the fraction or to plant values that SetFrame would have
 * wrapped.
 */
#include "game/scripts/AnimatedTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

// Frame counts by texture name, the same from every arena: WATER 4, LAVA 3, FLAG 1, STILL 0.
AnimatedTextures Make() {
    // Static storage lets the lambda use the map without capturing it, so the callback stays valid
    // after this function returns.
    static const std::map<std::string, std::int32_t> counts = {{"WATER", 4}, {"LAVA", 3}, {"FLAG", 1}, {"STILL", 0}};
    return AnimatedTextures([](const std::string&, const std::string& texture) {
        const auto found = counts.find(texture);
        return found == counts.end() ? 0 : found->second;
    });
}

constexpr float Tick = 1.0f / 30.0f;

TEST(AnimatedTexturesTests, ModesSelectAndAdvanceFramesWrappedIntoTheCount) {
    struct Step {
        std::int32_t Mode;
        float Value;
        std::int32_t Frame;
    };
    struct Case {
        const char* What;
        std::vector<Step> Steps;
    };
    // Mode 0 sets the value less 1, mode 1 adds the value times the tick, and mode 2 adds the
    // value itself. With 4 frames, mode 0 with 6 gives 5, which wraps to 1, and with -2 gives -3,
    // which also wraps to 1.
    const std::vector<Case> cases = {
        {"mode 0 counts from 1", {{0, 1, 0}, {0, 3, 2}, {0, 4, 3}}},
        {"mode 0 value 0 is the last frame", {{0, 0, 3}}},
        {"mode 0 wraps beyond the count", {{0, 6, 1}, {0, -2, 1}}},
        {"mode 2 -1 from frame 0 is the last", {{2, -1, 3}}},
        {"mode 2 by the count stays", {{0, 2, 1}, {2, 4, 1}}},
        {"mode 2 adds", {{2, 1, 1}, {2, 2, 3}, {2, 1, 0}}},
        {"mode 1 at 15 per second: half a frame a tick", {{1, 15, 0}, {1, 15, 1}, {1, 15, 1}, {1, 15, 2}, {1, 15, 2}}},
        {"mode 1 backwards", {{1, -30, 3}}},
    };
    for (const Case& c : cases) {
        // A new object for each case, as the steps within a case build on one another.
        AnimatedTextures textures = Make();
        int step = 0;
        for (const Step& s : c.Steps) {
            textures.SetFrame("HALL", "WATER", s.Mode, s.Value, Tick);
            EXPECT_EQ(textures.Frame("HALL", "WATER"), s.Frame) << c.What << ", step " << step++;
        }
    }

    AnimatedTextures textures = Make();
    for (int i = 0; i < 5; ++i) {
        textures.SetFrame("HALL", "WATER", 1, 15, Tick);
    }
    // Five ticks of half a frame store 2.5, although the drawn frame is 2.
    EXPECT_NEAR(textures.Frames.At({"HALL", "WATER"}), 2.5f, 1e-5f);
}

TEST(AnimatedTexturesTests, PairsAreIndependentAndUnknownTexturesAreIgnored) {
    AnimatedTextures textures = Make();
    EXPECT_EQ(textures.Frame("HALL", "WATER"), 0) << "never touched";
    textures.SetFrame("HALL", "WATER", 0, 3, Tick);
    textures.SetFrame("YARD", "WATER", 0, 2, Tick);
    textures.SetFrame("YARD", "LAVA", 2, 5, Tick);
    EXPECT_EQ(textures.Frame("HALL", "WATER"), 2);
    EXPECT_EQ(textures.Frame("YARD", "WATER"), 1);
    EXPECT_EQ(textures.Frame("YARD", "LAVA"), 2);
    EXPECT_EQ(textures.Frame("hall", "WATER"), 0) << "names compare exactly";

    // A count of 0 cannot be wrapped into, so both calls must return without storing anything.
    textures.SetFrame("HALL", "STILL", 0, 2, Tick);
    textures.SetFrame("HALL", "NOWHERE", 2, 1, Tick);
    // With one frame just the fraction survives: 3.5 becomes 0.5, and adding 100 / 30 gives about
    // 3.83, which wraps to 0.83.
    textures.SetFrame("HALL", "FLAG", 2, 3.5f, Tick);
    textures.SetFrame("HALL", "FLAG", 1, 100, Tick);
    EXPECT_EQ(textures.Frame("HALL", "FLAG"), 0) << "one frame always shows frame 0";
    EXPECT_LT(textures.Frames.At({"HALL", "FLAG"}), 1.0f);
    textures.SetFrame("HALL", "FLAG", 2, 2, Tick);
    EXPECT_EQ(textures.Frame("HALL", "FLAG"), 0);

    std::vector<std::string> order;
    for (const auto& [key, value] : textures.Frames) {
        order.push_back(key.first + "/" + key.second);
    }
    // The order is that of the first SetFrame, not alphabetical: YARD/WATER comes before
    // YARD/LAVA. Reading an untouched pair, such as the lower-case one above, adds no entry
    // either.
    EXPECT_EQ(order, (std::vector<std::string>{"HALL/WATER", "YARD/WATER", "YARD/LAVA", "HALL/FLAG"}))
        << "pairs without frames are not added";
}

TEST(AnimatedTexturesTests, ModeCodesAndTheDrawnFrame) {
    for (const auto& [mode, expected] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 2}, {3, 2}}) {
        EXPECT_EQ(AnimatedTextures::ClampMode(mode), expected) << mode;
    }
    AnimatedTextures textures = Make();
    textures.SetFrame("HALL", "WATER", AnimatedTextures::ClampMode(7), 1, Tick);
    EXPECT_EQ(textures.Frame("HALL", "WATER"), 1) << "mode 7 adds like mode 2";

    // Written past SetFrame, since wrapping would never leave such values. A plain cast of NaN or
    // an out-of-range float to an integer is undefined, so Frame has to give 0 or the nearest
    // limit.
    textures.Frames.GetOrAdd({"A", "B"}) = std::numeric_limits<float>::quiet_NaN();
    textures.Frames.GetOrAdd({"A", "C"}) = -3e9f;
    textures.Frames.GetOrAdd({"A", "D"}) = 3e9f;
    textures.Frames.GetOrAdd({"A", "E"}) = 2.99f;
    EXPECT_EQ(textures.Frame("A", "B"), 0);
    EXPECT_EQ(textures.Frame("A", "C"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(textures.Frame("A", "D"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(textures.Frame("A", "E"), 2);

    AnimatedTextures empty(nullptr);
    // An empty callback is accepted at construction and fails when SetFrame first calls it.
    EXPECT_THROW(empty.SetFrame("A", "B", 0, 1, Tick), std::bad_function_call);
}

TEST(AnimatedTexturesTests, ATinyNegativeRemainderStaysInsideTheFrames) {
    AnimatedTextures textures = Make();
    // Adding the count 3 to so small a negative number rounds to exactly 3 in single precision,
    // one past the last frame. The wrap has to catch that and land on frame 0.
    textures.SetFrame("HALL", "LAVA", 2, -1e-9f, Tick);
    const float stored = textures.Frames.At({"HALL", "LAVA"});
    EXPECT_GE(stored, 0.0f);
    EXPECT_LT(stored, 3.0f);
    EXPECT_EQ(textures.Frame("HALL", "LAVA"), 0);
}

} // namespace
} // namespace Qor::Game::Scripts
