/*
 * Runs interleaved stereo blocks through the limiter and checks its gain: untouched below the
 * threshold, cut at once by a peak, then recovering slowly across blocks.
 */
#include "engine/audio/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Qor::Engine::Audio {
namespace {

TEST(LimiterTests, ReleaseCoefficientIsAHundredMilliseconds) {
    // The share of the gap closed per frame is 1 - exp(-1 / 4410), as 100 ms are 4410 frames.
    EXPECT_NEAR(Limiter(44100).Release(), 0.00022673f, 1e-8f);
    EXPECT_EQ(Limiter(44100).Gain(), 1.0f);
}

TEST(LimiterTests, FramesBelowTheThresholdPassUntouched) {
    Limiter limiter(44100);
    std::vector<float> frames = {0.5f, -0.94406f, 0.0f, 0.3f};
    const std::vector<float> original = frames;
    limiter.Process(frames);
    EXPECT_EQ(frames, original);
}

TEST(LimiterTests, APeakIsPulledDownAtOnceAndTheGainCreepsBack) {
    Limiter limiter(44100);
    std::vector<float> peak = {2.0f, -1.0f};
    limiter.Process(peak);
    // The louder channel sets one gain for both: 2.0 * 0.47203 = 0.94406, the threshold.
    EXPECT_FLOAT_EQ(limiter.Gain(), 0.47203043f);
    EXPECT_FLOAT_EQ(peak[0], 2.0f * 0.47203043f);
    EXPECT_FLOAT_EQ(peak[1], -0.47203043f);

    // The gain carries into the next block and recovers by the release coefficient per frame.
    std::vector<float> quiet(2 * 4410, 0.1f);
    limiter.Process(quiet);
    const float afterTenth = limiter.Gain();
    EXPECT_NEAR(afterTenth, 1.0f - (1.0f - 0.47203043f) * std::exp(-1.0f), 2e-3f);
    EXPECT_FLOAT_EQ(quiet.back(), 0.1f * afterTenth);
    EXPECT_LT(quiet[0], quiet.back());

    std::vector<float> longQuiet(2 * 441000, 0.1f);
    limiter.Process(longQuiet);
    // Single-precision recovery settles a little below 1 (about -0.001 dB).
    EXPECT_GT(limiter.Gain(), 0.9998f);
}

} // namespace
} // namespace Qor::Engine::Audio
