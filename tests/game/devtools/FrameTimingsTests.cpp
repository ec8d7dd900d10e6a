/*
 * Drives the section timer with a fake clock that moves only when a test adds to it. Timed scopes
 * add their length to a section, and EndFrame closes the frame, publishing section and frame
 * lengths in milliseconds and moving the smoothed values towards them. The clock is one variable
 * shared by the tests, so the fixture sets it before a timer is built.
 */
#include "game/devtools/FrameTimings.h"
#include "game/devtools/ProfileScope.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace Qor::Game::DevTools {
namespace {

// The tests' clock: every reading is whatever the test set.
std::int64_t g_now = 0;
std::int64_t FakeClock() {
    return g_now;
}

constexpr std::int64_t Millisecond = 1'000'000;

class FrameTimingsTests : public testing::Test {
protected:
    FrameTimingsTests() { g_now = 1000 * Millisecond; }

    // A section timed for that many milliseconds of the fake clock.
    static void Spend(FrameTimings& timings, std::int32_t slot, std::int64_t milliseconds) {
        // The scope must end after the clock has moved: it closes when the function returns.
        const ProfileScope scope(timings, slot);
        g_now += milliseconds * Millisecond;
    }
};

TEST_F(FrameTimingsTests, FirstClosedFrameSetsTheSmoothedValues) {
    FrameTimings timings(&FakeClock);
    EXPECT_EQ(timings.Fps(), 0);
    Spend(timings, FrameTimings::RenderSlot, 4);
    Spend(timings, FrameTimings::RenderSlot, 2);
    Spend(timings, FrameTimings::AudioSlot, 1);
    g_now += 13 * Millisecond;
    timings.EndFrame();

    // Render was timed twice and adds up, 4 + 2 = 6. The 13 ms outside the scopes count only in
    // the frame: 4 + 2 + 1 + 13 = 20 ms, which is 50 FPS.
    EXPECT_EQ(timings.Last, (std::array<float, 5>{0, 6, 0, 0, 1}));
    EXPECT_EQ(timings.Smoothed, timings.Last);
    EXPECT_EQ(timings.Counters, (std::array<std::int64_t, 5>{}));
    EXPECT_FLOAT_EQ(timings.LastFrame, 20);
    EXPECT_FLOAT_EQ(timings.SmoothedFrame, 20);
    EXPECT_FLOAT_EQ(timings.Fps(), 50);
    std::array<float, 5> copied{};
    timings.CopyLast(copied);
    EXPECT_EQ(copied, timings.Last);
}

TEST_F(FrameTimingsTests, LaterFramesMoveATenthOfTheWayAndUntimedSectionsDecay) {
    FrameTimings timings(&FakeClock);
    Spend(timings, FrameTimings::SceneSlot, 10);
    timings.EndFrame();
    g_now += 20 * Millisecond;
    timings.EndFrame();
    EXPECT_FLOAT_EQ(timings.Last[0], 0);
    // 10 + (0 - 10) / 10 = 9, and for the frame 10 + (20 - 10) / 10 = 11.
    EXPECT_FLOAT_EQ(timings.Smoothed[0], 9);
    EXPECT_FLOAT_EQ(timings.LastFrame, 20);
    EXPECT_FLOAT_EQ(timings.SmoothedFrame, 11);
    timings.EndFrame();
    EXPECT_FLOAT_EQ(timings.Smoothed[0], 8.1f);
    EXPECT_FLOAT_EQ(timings.LastFrame, 0);
    EXPECT_FLOAT_EQ(timings.SmoothedFrame, 9.9f);
}

TEST_F(FrameTimingsTests, ScopeWithoutTimingsOrOutsideTheSectionsTimesNothing) {
    FrameTimings timings(&FakeClock);
    Spend(timings, -1, 5);
    // SectionCount is one past the last slot, as -1 is one before the first.
    Spend(timings, FrameTimings::SectionCount, 5);
    {
        const ProfileScope scope(nullptr, 0);
        g_now += 5 * Millisecond;
    }
    EXPECT_EQ(timings.Counters, (std::array<std::int64_t, 5>{}));
}

} // namespace
} // namespace Qor::Game::DevTools
