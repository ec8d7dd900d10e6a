/*
 * Tests the shared progress record of phase, done, total and message, first from one thread and
 * then from many. Set replaces the whole record, CountOne advances it by one item, and Snapshot
 * and Text read it back as data or as a line for display. The table tests fix the wording and the
 * finished phases; the threaded ones check that readers never see a half-written record and that
 * no counted item is lost.
 */
#include "game/hdtextures/HdProgress.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Qor::Game::HdTextures {
namespace {

TEST(HdProgressTests, TextOfEveryPhase) {
    HdProgress progress;
    EXPECT_EQ(progress.Snapshot(), (HdProgress::Record{HdPhase::Downloading, 0, 0, ""}));
    EXPECT_EQ(progress.Text(), "Downloading 0/0 MB");

    // Longer than Text shows: the message is cut after 24 bytes, which here ends at the f of
    // failed. Snapshot still returns it whole.
    const std::string toolFailure =
        "realesrgan-ncnn-vulkan failed (exit 3, 2 of 3 images; a Vulkan GPU is needed):";
    struct Row {
        HdPhase phase;
        std::int64_t done;
        std::int64_t total;
        std::string message;
        std::string text;
    };
    // Downloads are counted in bytes and shown in whole units of 1048576, rounded down: 1572864
    // gives 1, 1048575 gives 0 and -1 gives -1. ReadingLevel shows done as the level number and
    // ignores the total. Values outside the enumeration read as failures.
    const std::vector<Row> rows = {
        {HdPhase::Downloading, 1572864, 5242880, "", "Downloading 1/5 MB"},
        {HdPhase::Downloading, 1048575, 1048576, "", "Downloading 0/1 MB"},
        {HdPhase::Downloading, -1, 0, "", "Downloading -1/0 MB"},
        {HdPhase::ReadingLevel, 7, 0, "", "Reading level 7"},
        {HdPhase::Exporting, 12, 40, "", "Exporting 12/40"},
        {HdPhase::Upscaling, 3, 40, "", "Upscaling 3/40"},
        {HdPhase::Saving, 0, 9, "", "Saving 0/9"},
        {HdPhase::Done, 9, 9, "9 made, 2 kept", "Done: 9 made"},
        {HdPhase::Failed, 0, 0, "exactly twenty-four byte", "Failed: exactly twenty-four byte"},
        {HdPhase::Failed, 0, 0, toolFailure, "Failed: realesrgan-ncnn-vulkan f"},
        {HdPhase::Failed, 0, 0, "", "Failed: "},
        {HdPhase::Cancelled, 0, 0, "", "Cancelled"},
        {static_cast<HdPhase>(42), 1, 2, "odd phase", "Failed: odd phase"},
        {static_cast<HdPhase>(-1), 1, 2, "", "Failed: "},
    };
    for (const Row& row : rows) {
        progress.Set(row.phase, row.done, row.total, row.message);
        EXPECT_EQ(progress.Text(), row.text);
        EXPECT_EQ(progress.Snapshot(), (HdProgress::Record{row.phase, row.done, row.total, row.message}));
    }
}

TEST(HdProgressTests, FinishedOnlyInTheEndPhases) {
    HdProgress progress;
    EXPECT_FALSE(progress.Finished());
    for (std::int32_t phase = 0; phase <= 7; ++phase) {
        progress.Set(static_cast<HdPhase>(phase), 0, 0);
        // Depends on the numeric order of HdPhase: values 5 to 7 are the end phases, so a phase
        // inserted before them shifts this limit.
        EXPECT_EQ(progress.Finished(), phase >= 5) << phase;
    }
}

TEST(HdProgressTests, ReadersSeeOnlyRecordsThatWereSet) {
    // Every record that is set has done equal to total and a message naming both, so a torn
    // record shows as a mismatch.
    HdProgress progress;
    // Set before any thread starts, because the initial record has an empty message and the reader
    // would count it as a mismatch.
    progress.Set(HdPhase::Exporting, 0, 0, "0");
    std::atomic<bool> writing{true};
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 8; ++thread) {
        writers.emplace_back([&progress, thread] {
            for (std::int64_t i = 0; i < 2000; ++i) {
                // Gives each writer its own range, such as 700000 to 701999 for thread 7, so no
                // two writers ever set the same value.
                const std::int64_t value = thread * 100000 + i;
                progress.Set(HdPhase::Exporting, value, value, fmt::format("{}", value));
            }
        });
    }
    std::thread reader([&] {
        int mismatches = 0;
        int reads = 0;
        // Reads at least 1000 times even if the writers are done sooner.
        while (writing || reads < 1000) {
            ++reads;
            const HdProgress::Record record = progress.Snapshot();
            // A separate call, so it may show a later record than the snapshot. Each is therefore
            // checked against itself and not against the other.
            const std::string text = progress.Text();
            const bool consistent = record.done == record.total && record.message == fmt::format("{}", record.done);
            const auto slash = text.find('/');
            // The digits start at index 10, after "Exporting ". For "Exporting 700012/700012" the
            // slash is at 16, so six characters are compared with the rest.
            const bool textConsistent = slash != std::string::npos && text.substr(10, slash - 10) == text.substr(slash + 1);
            mismatches += consistent && textConsistent ? 0 : 1;
        }
        EXPECT_EQ(mismatches, 0);
    });
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Cleared only after the writers are joined, so the reader overlaps all of their work, and
    // before the reader is joined, which would otherwise never end.
    writing = false;
    reader.join();
    EXPECT_FALSE(progress.Finished());
}

// Workers that finish together: the last count shown is the number of items done, whichever
// worker publishes last; a new phase counts from 0.
TEST(HdProgressTests, CountsFromWorkersFinishingTogetherNeverGoBack) {
    HdProgress progress;
    // A full count in another phase: were it carried over, the result would be 40 too high instead
    // of 8 x 3000 = 24000.
    progress.Set(HdPhase::Upscaling, 40, 40);
    constexpr int Threads = 8;
    constexpr std::int64_t PerThread = 3000;
    std::vector<std::thread> workers;
    for (int thread = 0; thread < Threads; ++thread) {
        workers.emplace_back([&progress] {
            for (std::int64_t i = 0; i < PerThread; ++i) {
                progress.CountOne(HdPhase::Saving, Threads * PerThread);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(progress.Snapshot(), (HdProgress::Record{HdPhase::Saving, Threads * PerThread, Threads * PerThread, ""}));
    progress.Set(HdPhase::Failed, 0, 0, "stopped");
    // Counting in a phase other than the current one starts at 1, takes the given total and clears
    // the old message.
    progress.CountOne(HdPhase::Exporting, 5);
    EXPECT_EQ(progress.Snapshot(), (HdProgress::Record{HdPhase::Exporting, 1, 5, ""}));
}

} // namespace
} // namespace Qor::Game::HdTextures
