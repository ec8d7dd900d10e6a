// The developer session's frame timings as the frame loop closes them, and the loop's link to the
// session: the console request taken once, work timed into its section.

#include "game/devtools/DevSession.h"
#include "game/flow/DevSessionLink.h"
#include "runtime/core/Stopwatch.h"

#include <gtest/gtest.h>

#include <memory>

namespace Qor::Tests {
namespace {

using Qor::Game::DevTools::DevSession;

TEST(DevSessionTests, EndFrameSmoothsTowardsEachFramesTimes) {
    DevSession session;
    session.AddTime(4, 2.0);
    session.AddTime(1, 8.0);
    session.EndFrame();
    // The first closed frame sets the smoothed values.
    EXPECT_EQ(session.LastFrame[4], 2.0);
    EXPECT_EQ(session.Smoothed[4], 2.0f);
    EXPECT_EQ(session.Smoothed[1], 8.0f);
    EXPECT_EQ(session.Sections[4], 0.0);
    EXPECT_GE(session.FrameTime, 0.0f);
    EXPECT_EQ(session.SmoothedFrame, session.FrameTime);
    // A frame without timed work decays them by a tenth.
    session.EndFrame();
    EXPECT_EQ(session.LastFrame[4], 0.0);
    EXPECT_FLOAT_EQ(session.Smoothed[4], 1.8f);
    EXPECT_FLOAT_EQ(session.Smoothed[1], 7.2f);
    session.AddTime(4, 12.0);
    session.EndFrame();
    EXPECT_FLOAT_EQ(session.Smoothed[4], 1.8f + (12.0f - 1.8f) * 0.1f);
}

TEST(DevSessionTests, LinkTakesTheConsoleRequestOnceAndTimesItsWork) {
    auto session = std::make_shared<DevSession>();
    Qor::Game::Flow::DevSessionLink link(session);
    EXPECT_FALSE(link.TakeOpenConsole());
    session->ConsoleOpenRequest = true;
    EXPECT_TRUE(link.TakeOpenConsole());
    EXPECT_FALSE(link.TakeOpenConsole());
    EXPECT_FALSE(session->ConsoleOpenRequest);

    bool ran = false;
    link.Timed(4, [&] {
        const std::int64_t start = Qor::Stopwatch::GetTimestamp();
        while (Qor::Stopwatch::GetTimestamp() - start < 1'000'000) {
        }
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_GE(session->Sections[4], 1.0);
    link.EndFrame();
    EXPECT_GE(session->LastFrame[4], 1.0);
    EXPECT_EQ(session->Sections[4], 0.0);
}

} // namespace
} // namespace Qor::Tests
