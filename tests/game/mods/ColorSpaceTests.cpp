/*
 * Checks the conversion between sRGB and linear colours with a power curve of 2.2, whose exact
 * comparisons hold only if pow runs in single precision.
 */
#include "game/mods/ColorSpace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Mods {
namespace {

TEST(ColorSpace, ConvertsColourChannelsWithSinglePrecisionExponentsAndKeepsAlpha) {
    const Rgba srgb{0.5f, 0.0f, 1.0f, 0.25f};
    const Rgba linear = SrgbToLinear(srgb);
    EXPECT_EQ(linear[0], std::pow(0.5f, 2.2f));
    EXPECT_EQ(linear[1], 0.0f);
    EXPECT_EQ(linear[2], 1.0f);
    EXPECT_EQ(linear[3], 0.25f);

    const Rgba back = LinearToSrgb(linear);
    EXPECT_EQ(back[0], std::pow(std::pow(0.5f, 2.2f), 0.45454543828964233f));
    // Rounding may keep the way there and back from giving exactly 0.5.
    EXPECT_NEAR(back[0], 0.5f, 1e-6f);
    EXPECT_EQ(back[2], 1.0f);
    EXPECT_EQ(back[3], 0.25f);
}

} // namespace
} // namespace Qor::Game::Mods
