#include "game/devtools/FormatFixed.h"
#include "game/devtools/PerfLog.h"
#include "game/devtools/ProfileScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Game::DevTools {
namespace {

std::int64_t g_now = 0;
std::int64_t FakeClock() {
    return g_now;
}

constexpr std::int64_t Millisecond = 1'000'000;

// Drives the frame loop's three calls on the fake clock: frames of given lengths at given game
// times, each with its renderer counters.
class PerfRun {
public:
    explicit PerfRun(float warmUp) : Log((g_now = 5000 * Millisecond, warmUp), &FakeClock), Timings(&FakeClock) {}

    void Frame(float t, std::int64_t milliseconds, std::int32_t drawCalls = 0) {
        {
            const ProfileScope scope(Timings, FrameTimings::ScriptsSlot);
            g_now += milliseconds * Millisecond / 2;
        }
        g_now += milliseconds * Millisecond - milliseconds * Millisecond / 2;
        Timings.EndFrame();
        Log.Record(t, Timings, {drawCalls, drawCalls * 10, 0.5f});
    }

    PerfLog Log;
    FrameTimings Timings;
};

TEST(PerfLogTests, NoFrameMeasuredUntilTwoFramesFollowTheWarmUp) {
    const std::vector<std::string> none{"Perf: no frame measured"};
    // Frames at game times 0, 0.1, 0.2 s and so on; the warm-up lasts 0.5 s.
    for (int frames = 0; frames <= 8; ++frames) {
        PerfRun run(0.5f);
        for (int i = 0; i < frames; ++i) {
            run.Frame(static_cast<float>(i) / 10, 16);
        }
        // The frame at 0.5 s starts the measurement, the next is pending until the one after it.
        EXPECT_EQ(run.Log.Report() == none, frames < 8) << frames << " frames";
    }
}

TEST(PerfLogTests, ReportsTheMeansOfTheCountedFrames) {
    PerfRun run(2);
    run.Frame(1, 99, 1);
    run.Frame(2, 50, 2); // starts the measurement
    run.Frame(2.1f, 10, 3);
    run.Frame(2.2f, 20, 4);
    run.Frame(2.3f, 30, 5); // still pending at the end
    run.Log.SetLoadTime(12'345'678);
    g_now += 40 * Millisecond;

    const std::vector<std::string> report = run.Log.Report();
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0], "Perf: 2 frames, 15.00 ms (67 FPS): scene 0.00 render 0.00 physics 0.00 scripts 7.50 "
                         "audio 0.00 ms (GPU wait 0.50)");
    // 100 ms since the measurement started, 249 ms since the log was made.
    EXPECT_EQ(report[1], "Perf: allocated 0 B/frame (max 0), collections 0/0/0 in 0.1 s, draw calls 4, triangles 40");
    EXPECT_EQ(report[2].rfind("Perf: load 1235 ms, run 0.2 s, GC heap 0.0 MB (live 0.0 MB), working set ", 0), 0u)
        << report[2];
    EXPECT_EQ(report[2].substr(report[2].size() - 3), " MB");
}

TEST(PerfLogTests, FormatFixedRoundsHalvesAwayFromZero) {
    struct Case {
        double Value;
        const char* Pattern;
        const char* Text;
    };
    const Case cases[] = {
        {16.6667, "0.0", "16.7"}, {0.25, "0.0", "0.3"}, {59.5, "0", "60"},   {-2.5, "0", "-3"},
        {66.6667, "0", "67"},     {0, "0", "0"},        {0, "0.0", "0.0"},  {2, "0.0", "2.0"},
        {15, "0.00", "15.00"},    {0.125, "0.00", "0.13"}, {123.4, "0", "123"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFixed(c.Value, c.Pattern), c.Text) << c.Value << " " << c.Pattern;
    }
}

} // namespace
} // namespace Qor::Game::DevTools
