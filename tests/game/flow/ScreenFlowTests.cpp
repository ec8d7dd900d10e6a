/*
 * Tests the throttle on loading reports, the naming of captured frames and the screen interface
 * with its event numbers. The throttle tests mostly pass in a clock of their own, so the limit can
 * be checked to the tick without waiting. The screen test drives a recording screen through the
 * interface alone and compares the calls it logs, its destruction included, in order.
 */
#include "game/run/Event.h"
#include "game/run/FrameCapture.h"
#include "game/run/IScreen.h"
#include "game/run/LoadProgress.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Qor::Game::Flow {
namespace {

TEST(LoadProgressTests, ThrottlesToOneReportPerTenthOfASecondAndClamps) {
    std::int64_t ticks = 0; // 100 ns each
    std::vector<float> drawn;
    // The clock reads ticks by reference, so each assignment below moves the time seen by the next
    // report.
    LoadProgress progress([&](float f) { drawn.push_back(f); }, [&] { return ticks; });

    progress.Report(0.5f); // the first report is always forwarded
    ticks = 200'000;       // +20 ms
    progress.Report(0.6f);
    ticks = 1'500'000; // +150 ms after the first
    progress.Report(0.7f);
    // The interval counts from the forwarded report at 1'500'000, not from a dropped one. 999'999
    // ticks have passed here, one short of 0.1 s; at 2'500'000 the full 1'000'000 have passed and
    // the report goes through.
    ticks = 2'499'999; // just under 0.1 s after the last forwarded one
    progress.Report(0.8f);
    ticks = 2'500'000;
    progress.Report(1.7f);
    ticks = 3'500'000;
    progress.Report(-0.2f);
    EXPECT_EQ(drawn, (std::vector<float>{0.5f, 0.7f, 1.0f, 0.0f}));
}

TEST(LoadProgressTests, FirstReportIsForwardedWhateverTheClockSays) {
    int calls = 0;
    // A clock that stands at 0 would catch a throttle that takes 0 as the time of its last report,
    // since it would then drop the first one.
    LoadProgress progress([&](float) { ++calls; }, [] { return std::int64_t{0}; });
    progress.Report(0.1f);
    progress.Report(0.2f); // same instant: dropped
    EXPECT_EQ(calls, 1);
    // The steady clock starts at construction: the first report goes through at once.
    std::vector<float> drawn;
    LoadProgress steady([&](float f) { drawn.push_back(f); });
    steady.Report(0.25f);
    steady.Report(0.5f);
    EXPECT_EQ(drawn, (std::vector<float>{0.25f}));
}

TEST(FrameCaptureTests, NamesEveryStepthFrameUntilTheCount) {
    // Folder, count and step: frames 0, 4 and 8 give pictures 0, 1 and 2, and 12 / 4 = 3 is no
    // longer below the count.
    const Flow::FrameCapture frames{"out", 3, 4};
    struct Case {
        std::int64_t Frame;
        std::optional<std::string> Name;
    };
    const std::vector<Case> cases = {
        {0, Qor::Path::Combine("out", "frame000.bmp")},
        {1, std::nullopt},
        {4, Qor::Path::Combine("out", "frame001.bmp")},
        {7, std::nullopt},
        {8, Qor::Path::Combine("out", "frame002.bmp")},
        {12, std::nullopt}, // a fourth picture is past the count
        {-4, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Qor::Game::FrameCapture::FileNameFor(frames, c.Frame), c.Name) << c.Frame;
    // More than three digits when the number needs them; nothing for a count of 0 or a step below 1.
    EXPECT_EQ(Qor::Game::FrameCapture::FileNameFor({"d", 2000, 1}, 1234), Qor::Path::Combine("d", "frame1234.bmp"));
    // Frame 0 fits any valid step, so the missing name can come only from the count here and from
    // the step in the next check.
    EXPECT_EQ(Qor::Game::FrameCapture::FileNameFor({"d", 0, 1}, 0), std::nullopt);
    EXPECT_EQ(Qor::Game::FrameCapture::FileNameFor({"d", 5, 0}, 0), std::nullopt);
}

// A screen that records the calls made through the interface.
class CountingScreen final : public IScreen {
public:
    // The screen keeps a reference and writes to it even in its destructor, so the list must
    // outlive the screen.
    explicit CountingScreen(std::vector<std::string>& calls) : Calls(calls) {}
    ~CountingScreen() override { Calls.push_back("destroyed"); }
    std::int32_t Update(float, const std::string* capture) override {
        Calls.push_back(capture ? "update " + *capture : "update");
        return static_cast<std::int32_t>(Event::LevelFinished);
    }
    std::vector<std::string> Describe() override { return {"counting"}; }
    bool IsTextEntryActive() override { return false; }
    void Leave() override { Calls.push_back("leave"); }

private:
    std::vector<std::string>& Calls;
};

TEST(ScreenTests, ScreensAreUsedThroughTheInterfaceAndEventsKeepTheirNumbers) {
    std::vector<std::string> calls;
    std::shared_ptr<IScreen> screen = std::make_shared<CountingScreen>(calls);
    const std::string path = "shot.bmp";
    EXPECT_EQ(screen->Update(1.0f / 60, nullptr), 6);
    screen->Update(1.0f / 60, &path);
    screen->Leave();
    // Drops the sole owner now, so that "destroyed" is in the list before the comparison.
    screen.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "update shot.bmp", "leave", "destroyed"}));
    // The numbers are spelled out so that inserting or reordering an enumerator fails here.
    const std::vector<std::pair<Event, int>> numbers = {
        {Event::Quit, 1},          {Event::MainMenu, 2},   {Event::Play, 3},         {Event::Briefing, 4},
        {Event::Statistics, 5},    {Event::LevelFinished, 6}, {Event::LevelEnded, 7}, {Event::PlayerDied, 8},
        {Event::EndMovie, 9},      {Event::Fall, 10},      {Event::Stream, 11},      {Event::AfterStream, 12}};
    for (const auto& [event, number] : numbers)
        EXPECT_EQ(static_cast<int>(event), number);
}

} // namespace
} // namespace Qor::Game::Flow
