#include "engine/upscale/OutputTail.h"
#include "engine/upscale/RealEsrgan.h"
#include "engine/upscale/StandInTool.h"
#include "fixtures/TempFolder.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/text/NumberParsing.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace Qor::Engine::Upscale::Tests {
namespace {

using Qor::Tests::TempFolder;
using Clock = std::chrono::steady_clock;

// True while the process exists and has not ended (a zombie waiting to be reaped counts as ended).
bool IsAlive(pid_t pid) {
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string text;
    if (!std::getline(stat, text)) {
        return false;
    }
    // The line reads like "12 (name) S 1", and the name itself may contain blanks and brackets.
    // The search therefore starts from the end: in "12 (a) b) S 1" the last bracket is followed by
    // a blank and then the state S.
    const char state = text[text.rfind(')') + 2];
    return state != 'Z' && state != 'X';
}

// Polls until the condition holds or the limit passes.
template <typename Condition> bool WaitUntil(Condition condition, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit is.
    while (!condition()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The process id of the first record of a kind ("start" or "grandchild"), or 0.
pid_t RecordedId(const std::string& toolFolder, const std::string& kind) {
    for (const std::string& line : Starts(toolFolder)) {
        std::istringstream words(line);
        std::string word;
        pid_t pid = 0;
        // A line counts only if a word and a number can both be read from it; others are skipped.
        // Text after the number, such as the arguments, is ignored.
        if (words >> word >> pid && word == kind) {
            return pid;
        }
    }
    // No child process has the id 0, so it can stand for "not recorded yet" while a test is
    // polling.
    return 0;
}

// A tool folder with the stand-in, and an input folder of three small pictures.
class RealEsrganRunTests : public testing::Test {
protected:
    void SetUp() override {
        PlaceStandIn(m_tools.Path());
        Directory::CreateDirectory(InFolder());
        for (int i = 0; i < 3; ++i) {
            // The pictures are 3, 4 and 5 pixels wide, so a mixed-up output shows in its size.
            WritePicture(Path::Combine(InFolder(), fmt::format("p{}.png", i)), Picture(3 + i, 2, static_cast<std::uint8_t>(i)));
        }
        // Not a picture: neither counted nor enlarged.
        File::WriteAllText(Path::Combine(InFolder(), "notes.txt"), "x");
    }

    std::string InFolder() const { return m_work / "in"; }
    std::string OutFolder() const { return m_work / "out"; }
    RealEsrgan Tool() const { return RealEsrgan(RealEsrgan::ExePath(m_tools.Path())); }

    // The message of the InvalidOperationException a run with the mode throws.
    std::string FailureOf(const std::string& mode) {
        // Replaces the mode of an earlier call, so each call has to name every setting it needs.
        WriteMode(m_tools.Path(), mode);
        try {
            Tool().Run(InFolder(), OutFolder(), UpscaleModel::General, 4, {}, {});
        } catch (const InvalidOperationException& error) {
            return error.what();
        }
        ADD_FAILURE() << "the run did not fail";
        return {};
    }

    TempFolder m_tools;
    TempFolder m_work;
};

TEST(OutputTailTests, KeepsTheLastTwentyLinesOldestFirst) {
    OutputTail tail;
    EXPECT_EQ(tail.Text(), "");
    for (int i = 1; i <= 25; ++i) {
        tail.Add(fmt::format("line {}", i));
    }
    tail.Add(std::nullopt);
    std::vector<std::string> expected;
    // Of 25 lines the last 20 remain, which are 6 to 25.
    for (int i = 6; i <= 25; ++i) {
        expected.push_back(fmt::format("line {}", i));
    }
    EXPECT_EQ(tail.Text(), String::Join("\n", expected));
}

TEST_F(RealEsrganRunTests, EnlargesEveryPictureAndCountsUp) {
    WriteMode(m_tools.Path(), "delay=300\n");
    std::vector<std::int32_t> counts;
    Tool().Run(InFolder(), OutFolder(), UpscaleModel::General, RealEsrgan::ToolScale(UpscaleModel::General, 2),
               [&](std::int32_t images) { counts.push_back(images); }, {});

    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 3);
    // Equal neighbours are allowed: a count may be reported twice, but it must not fall.
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_GT(counts.size(), 2u) << "no progress while the tool ran";
    for (int i = 0; i < 3; ++i) {
        const std::string name = fmt::format("p{}.png", i);
        const Formats::Png::Image before = ReadPicture(Path::Combine(InFolder(), name));
        const Formats::Png::Image after = ReadPicture(Path::Combine(OutFolder(), name));
        // Asserted, not just expected, because the pixel reads below compute their offsets from
        // these sizes.
        ASSERT_EQ(after.Width, before.Width * 4);
        ASSERT_EQ(after.Height, before.Height * 4);
        // Nearest neighbour: the pixel at (x, y) is the input's at (x / 4, y / 4).
        const auto pixel = [](const Formats::Png::Image& image, int x, int y) {
            // A pixel takes four bytes and rows follow each other without padding, so it starts at
            // (y * width + x) * 4.
            return std::vector<std::uint8_t>(image.Pixels.begin() + (y * image.Width + x) * 4,
                                             image.Pixels.begin() + (y * image.Width + x) * 4 + 4);
        };
        EXPECT_EQ(pixel(after, after.Width - 1, after.Height - 1), pixel(before, before.Width - 1, before.Height - 1));
        // Whole-number division by 4 takes (5, 6) to (1, 1), a point inside the picture that would
        // show swapped or shifted rows.
        EXPECT_EQ(pixel(after, 5, 6), pixel(before, 1, 1));
    }
    // The text file in the input folder has produced no output.
    EXPECT_EQ(Directory::GetFiles(OutFolder()).size(), 3u);
    const std::vector<std::string> starts = Starts(m_tools.Path());
    // One process handles the whole folder, not one for each picture.
    ASSERT_EQ(starts.size(), 1u);
    // Only the end is compared, because the record begins with its kind and a process id that
    // changes from run to run.
    EXPECT_TRUE(String::EndsWith(starts[0], fmt::format(" -i {} -o {} -n realesrgan-x4plus -s 4 -f png", InFolder(),
                                                        OutFolder())))
        << starts[0];
}

TEST_F(RealEsrganRunTests, PassesTheModelAndScale) {
    struct Row {
        UpscaleModel model;
        const char* arguments;
        std::int32_t factor;
    };
    for (const Row& row : {Row{UpscaleModel::Anime, "-n realesr-animevideov3 -s 2 -f png", 2},
                           Row{UpscaleModel::General, "-n realesrgan-x4plus -s 4 -f png", 4}}) {
        // Both are removed so that the second row sees only its own pictures and its own single
        // start record.
        Directory::Delete(OutFolder(), true);
        File::Delete(Path::Combine(m_tools.Path(), StartsFile));
        Tool().Run(InFolder(), OutFolder(), row.model, RealEsrgan::ToolScale(row.model, 2), {}, {});
        ASSERT_EQ(Starts(m_tools.Path()).size(), 1u);
        EXPECT_TRUE(String::EndsWith(Starts(m_tools.Path())[0], row.arguments)) << Starts(m_tools.Path())[0];
        // The first picture is 3 pixels wide, so the rows expect 6 and 12.
        EXPECT_EQ(ReadPicture(Path::Combine(OutFolder(), "p0.png")).Width, 3 * row.factor);
    }
}

TEST_F(RealEsrganRunTests, PictureSizesAreLeftToTheCaller) {
    // The run counts pictures only; a picture of the wrong size is for its caller to find.
    WriteMode(m_tools.Path(), "wrongsize=1\n");
    Tool().Run(InFolder(), OutFolder(), UpscaleModel::Anime, 2, {}, {});
    // The first picture comes out at three times its width, 9 instead of 6, and the run still
    // returns normally. The second keeps the requested factor: 4 * 2 = 8.
    EXPECT_EQ(ReadPicture(Path::Combine(OutFolder(), "p0.png")).Width, 3 * 3);
    EXPECT_EQ(ReadPicture(Path::Combine(OutFolder(), "p1.png")).Width, 4 * 2);
}

TEST_F(RealEsrganRunTests, FailureCarriesTheLastTwentyLines) {
    std::vector<std::string> last;
    for (int i = 10; i <= 29; ++i) {
        last.push_back(fmt::format("line {}", i));
    }
    // All three pictures were written, so the exit code alone makes this a failure. With one
    // stream the order of the lines is fixed, which allows an exact comparison: 20 of 29 lines are
    // numbers 10 to 29.
    EXPECT_EQ(FailureOf("lines=29\nstream=out\nexit=3\n"),
              "realesrgan-ncnn-vulkan failed (exit 3, 3 of 3 images; a Vulkan GPU is needed):\n" +
                  String::Join("\n", last));
}

TEST_F(RealEsrganRunTests, TailTakesBothStreamsInArrivalOrder) {
    // Odd lines on standard output, even ones on standard error: which stream's line arrives first
    // is up to the readers, but each stream keeps its own order and both last lines are kept.
    const std::string message = FailureOf("lines=29\nexit=1\n");
    const std::string head = "realesrgan-ncnn-vulkan failed (exit 1, 3 of 3 images; a Vulkan GPU is needed):\n";
    ASSERT_TRUE(String::StartsWith(message, head)) << message;
    const std::vector<std::string> lines = String::Split(message.substr(head.size()), '\n');
    ASSERT_EQ(lines.size(), 20u) << message;
    // Zero lies below every line number, so the first line of each stream passes the comparison.
    int lastOdd = 0;
    int lastEven = 0;
    for (const std::string& line : lines) {
        std::int32_t number = 0;
        ASSERT_TRUE(String::StartsWith(line, "line ") && Int32::TryParse(line.substr(5), number)) << line;
        // A reference, so that the assignment below updates the counter of the stream this line
        // came from.
        int& previous = number % 2 == 1 ? lastOdd : lastEven;
        EXPECT_GT(number, previous) << message;
        previous = number;
    }
    EXPECT_EQ(lastOdd, 29);
    EXPECT_EQ(lastEven, 28);
}

TEST_F(RealEsrganRunTests, FailsOnAMissingPictureOrExitCode) {
    EXPECT_EQ(FailureOf("missing=1\n"),
              "realesrgan-ncnn-vulkan failed (exit 0, 2 of 3 images; a Vulkan GPU is needed):\n");
    // Removes the first run's pictures, so the 3 of 3 below comes from the second run alone.
    Directory::Delete(OutFolder(), true);
    EXPECT_EQ(FailureOf("exit=7\nlines=1\nstream=err\n"),
              "realesrgan-ncnn-vulkan failed (exit 7, 3 of 3 images; a Vulkan GPU is needed):\nline 1");
}

TEST_F(RealEsrganRunTests, MissingExecutableDoesNotStart) {
    // The fixture creates no tools folder under m_work, so this path leads to no program.
    const RealEsrgan missing(RealEsrgan::ExePath(m_work / "tools"));
    try {
        missing.Run(InFolder(), OutFolder(), UpscaleModel::General, 4, {}, {});
        FAIL() << "started";
    } catch (const InvalidOperationException& error) {
        EXPECT_EQ(std::string(error.what()), fmt::format("{} didn't start", missing.ExecutablePath()));
    }
}

TEST_F(RealEsrganRunTests, CancelKillsTheToolAndWhatItStarted) {
    WriteMode(m_tools.Path(), "sleep=60\ngrandchild=1\n");
    const CancellationToken cancel = CancellationToken::Create();
    std::atomic<Clock::rep> cancelledAt{0};
    std::thread canceller([&] {
        // Cancelled once the stand-in has started its grandchild and sleeps.
        WaitUntil([&] { return RecordedId(m_tools.Path(), "grandchild") != 0; }, std::chrono::seconds(30));
        // Stored before the cancel, so the delay measured below covers all of it and cannot be
        // negative.
        cancelledAt = Clock::now().time_since_epoch().count();
        cancel.Cancel();
    });
    std::string message;
    try {
        Tool().Run(InFolder(), OutFolder(), UpscaleModel::General, 4, {}, cancel);
    } catch (const OperationCanceledException& error) {
        message = error.what();
    }
    // Taken before the join, so that waiting for the other thread is not counted in the delay.
    const auto thrownAt = Clock::now();
    canceller.join();
    EXPECT_EQ(message, "The operation was canceled.");
    const auto delay = thrownAt - Clock::time_point(Clock::duration(cancelledAt.load()));
    EXPECT_LT(delay, std::chrono::seconds(5)) << "the cancel was not seen at the next 200 ms test";

    const pid_t tool = RecordedId(m_tools.Path(), "start");
    const pid_t grandchild = RecordedId(m_tools.Path(), "grandchild");
    ASSERT_NE(tool, 0);
    ASSERT_NE(grandchild, 0);
    // Killing only the direct child would leave the grandchild running. The end is polled for,
    // because a killed process can remain visible for a moment.
    EXPECT_TRUE(WaitUntil([&] { return !IsAlive(tool) && !IsAlive(grandchild); }, std::chrono::seconds(20)));
}

TEST_F(RealEsrganRunTests, AFailingProgressCallableStopsTheTool) {
    WriteMode(m_tools.Path(), "sleep=60\n");
    const auto start = Clock::now();
    // The exception thrown in the callable has to leave Run with its own type, and Run must not
    // wait for the tool's sleep of 60: the 30 second limit below tells the two apart.
    EXPECT_THROW(Tool().Run(InFolder(), OutFolder(), UpscaleModel::General, 4,
                            [](std::int32_t) { throw std::runtime_error("the page went away"); }, {}),
                 std::runtime_error);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    const pid_t tool = RecordedId(m_tools.Path(), "start");
    // The tool may be stopped before it has written its start record. There is then no id to look
    // up, and that counts as a pass.
    EXPECT_TRUE(tool == 0 || WaitUntil([&] { return !IsAlive(tool); }, std::chrono::seconds(20)));
}

TEST_F(RealEsrganRunTests, RelativeFoldersAreTakenFromTheCallersFolder) {
    // With a null buffer the C library allocates the string itself, which is why it is released
    // with free below.
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(m_work.Path().c_str()), 0);
    // The working folder belongs to the whole process, so an exception is caught here to make sure
    // that it is restored before the next test.
    try {
        Tool().Run("in", "out/hd", UpscaleModel::Anime, 2, {}, {});
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    EXPECT_EQ(::chdir(previous), 0);
    std::free(previous);
    // Looks under the fixture's own path after the working folder is restored, so the pictures
    // must have gone where the caller's relative path pointed.
    EXPECT_EQ(Directory::GetFiles(m_work / "out/hd", "*.png").size(), 3u);
}

} // namespace
} // namespace Qor::Engine::Upscale::Tests
