#include "game/views/FrameBlend.h"

#include <gtest/gtest.h>

namespace Qor::Game {
namespace {

TEST(FrameBlendTests, LerpAngleTurnsTheShortWay) {
    struct Case {
        float A, B, T, Expected;
    };
    const Case cases[] = {
        {350, 10, 0.5f, 360},   // through 0, not back through 180
        {10, 350, 0.5f, 0},
        {0, 90, 0.25f, 22.5f},
        {0, 270, 0.5f, -45},    // 270 is 90 the other way
        {0, 180, 0.5f, 90},     // a half turn: the remainder of 180 is 180
        {20, 720 + 40, 0.5f, 30},
        {350, 10, 1.0f, 10},    // the target itself from 1 on
        {350, 10, 1.5f, 10},
        {350, 10, 0.0f, 350},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(FrameBlend::LerpAngle(c.A, c.B, c.T), c.Expected) << c.A << " to " << c.B << " at " << c.T;
    }
}

} // namespace
} // namespace Qor::Game
