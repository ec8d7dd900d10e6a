// The developer session's frame timings as the frame loop closes them, and the loop's link to the
// session: the console request taken once, work timed into its section.

#include "engine/diagnostics/LogRing.h"
#include "game/devtools/DevSession.h"
#include "game/flow/DevSessionLink.h"
#include "runtime/core/Stopwatch.h"

#include <gtest/gtest.h>

#include <memory>

namespace Qor::Tests {
namespace {

using Qor::Game::DevTools::DevSession;

TEST(DevSessionTests, EndFrameSmoothsTowardsEachFramesTimes) {
    Qor::Engine::Diagnostics::LogRing ring(10);
    DevSession session(ring);
    auto& timings = session.Timings;
    timings.Counters[4] += 2'000'000;
    timings.Counters[1] += 8'000'000;
    timings.EndFrame();
    // The first closed frame sets the smoothed values.
    EXPECT_EQ(timings.Last[4], 2.0f);
    EXPECT_EQ(timings.Smoothed[4], 2.0f);
    EXPECT_EQ(timings.Smoothed[1], 8.0f);
    EXPECT_EQ(timings.Counters[4], 0);
    EXPECT_GE(timings.LastFrame, 0.0f);
    EXPECT_EQ(timings.SmoothedFrame, timings.LastFrame);
    // A frame without timed work decays them by a tenth.
    timings.EndFrame();
    EXPECT_EQ(timings.Last[4], 0.0f);
    EXPECT_FLOAT_EQ(timings.Smoothed[4], 1.8f);
    EXPECT_FLOAT_EQ(timings.Smoothed[1], 7.2f);
    timings.Counters[4] += 12'000'000;
    timings.EndFrame();
    EXPECT_FLOAT_EQ(timings.Smoothed[4], 1.8f + (12.0f - 1.8f) * 0.1f);
}

TEST(DevSessionTests, LinkTakesTheConsoleRequestOnceAndTimesItsWork) {
    Qor::Engine::Diagnostics::LogRing ring(10);
    auto session = std::make_shared<DevSession>(ring);
    Qor::Game::Flow::DevSessionLink link(session);
    EXPECT_FALSE(link.TakeOpenConsole());
    session->OpenConsole = true;
    EXPECT_TRUE(link.TakeOpenConsole());
    EXPECT_FALSE(link.TakeOpenConsole());
    EXPECT_FALSE(session->OpenConsole);

    bool ran = false;
    link.Timed(4, [&] {
        const std::int64_t start = Qor::Stopwatch::GetTimestamp();
        while (Qor::Stopwatch::GetTimestamp() - start < 1'000'000) {
        }
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_GE(session->Timings.Counters[4], 1'000'000);
    link.EndFrame();
    EXPECT_GE(session->Timings.Last[4], 1.0f);
    EXPECT_EQ(session->Timings.Counters[4], 0);
}

} // namespace
} // namespace Qor::Tests
