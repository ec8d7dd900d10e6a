/*
 * Tests a bounded store of log lines and the writer that feeds it. The writer passes text through
 * to an inner writer and cuts it into lines, which go to the ring; the ring keeps the newest ones
 * and also appends them to a file while one is open. Opening a file first writes the lines the
 * ring holds at that moment, so the file's content depends on the order of adding and opening. The
 * last test runs all of this from several threads at once.
 */
#include "engine/diagnostics/LogRing.h"
#include "engine/diagnostics/LogWriter.h"
#include "runtime/core/Exceptions.h"

#include "fixtures/RecordingWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Qor::Engine::Diagnostics {
namespace {

using Qor::Tests::RecordingWriter;
using Qor::Tests::TempFolder;

// Opened as binary so that a carriage return left in the file would show up in the comparison. A
// last line without a line feed looks the same here as a complete one; FileText shows the
// difference.
std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Both ends are included: Numbered(2, 5) gives four lines.
std::vector<std::string> Numbered(int first, int last) {
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) {
        lines.push_back(fmt::format("line {}", i));
    }
    return lines;
}

void AddNumbered(LogRing& ring, int first, int last) {
    for (const std::string& line : Numbered(first, last)) {
        ring.Add(line);
    }
}

TEST(LogRingTests, KeepsTheNewestLinesUpToItsCapacity) {
    LogRing ring(500);
    AddNumbered(ring, 1, 500);
    // Asking for more lines than the ring holds gives those it has.
    EXPECT_EQ(ring.Tail(1000), Numbered(1, 500));
    ring.Add("line 501");
    // One line over the capacity pushes out exactly the oldest.
    EXPECT_EQ(ring.Tail(1000), Numbered(2, 501));
}

TEST(LogRingTests, WriterForwardsTextAndSplitsLinesAtLineFeeds) {
    RecordingWriter inner;
    LogRing ring(500);
    LogWriter writer(inner, ring);

    writer.Write("a\r\nb");
    EXPECT_EQ(inner.Text, "a\r\nb");
    // The inner writer gets the text unchanged, while the ring's line loses the carriage return
    // before its line feed. The b has no line feed yet and stays pending in the writer.
    EXPECT_EQ(ring.Tail(10), std::vector<std::string>{"a"});

    writer.Flush();
    EXPECT_EQ(ring.Tail(10), std::vector<std::string>{"a"}) << "a flush completes no line";
    writer.Write("c\n\nd\ne");
    // An empty WriteLine is just a line feed here, which completes the pending e instead of adding
    // an empty line.
    writer.WriteLine("");
    EXPECT_EQ(inner.Text, "a\r\nbc\n\nd\ne\n");
    // The pending b was joined with the c of the next write, and the two line feeds in a row gave
    // an empty line.
    EXPECT_EQ(ring.Tail(10), (std::vector<std::string>{"a", "bc", "", "d", "e"}));
}

TEST(LogRingTests, PendingTextAndFlushAddNothing) {
    RecordingWriter inner;
    LogRing ring(500);
    LogWriter writer(inner, ring);
    writer.Write("no line feed");
    writer.Flush();
    EXPECT_TRUE(ring.Tail(10).empty());
    EXPECT_EQ(inner.Text, "no line feed");
}

TEST(LogRingTests, FileStartsWithTheRingsLinesAndContinuesLineByLine) {
    TempFolder folder;
    const std::string path = folder / "qor.log";
    LogRing ring(500);
    AddNumbered(ring, 1, 700);
    ring.OpenFile(path);
    // Of 700 lines the ring still holds the last 500, from 201 on.
    EXPECT_EQ(FileLines(path), Numbered(201, 700));

    ring.Add("line 701");
    // Each of the two lines has 9 characters with its line feed, so the last 18 are compared. The
    // file is read while still open, so an added line may not wait in a buffer.
    EXPECT_EQ(FileText(path).substr(FileText(path).size() - 18), "line 700\nline 701\n")
        << "each line reaches the file as it is added";
    ring.CloseFile();
    ring.Add("line 702");
    EXPECT_EQ(FileLines(path), Numbered(201, 701));
}

TEST(LogRingTests, OpeningAnExistingFileEmptiesIt) {
    TempFolder folder;
    const std::string path = folder / "qor.log";
    std::ofstream(path) << "an older run's log\n";
    LogRing ring(500);
    ring.Add("only");
    ring.OpenFile(path);
    // A new file replaces the old log instead of being appended to it.
    EXPECT_EQ(FileText(path), "only\n");
}

TEST(LogRingTests, SecondFileClosesTheFirstAndStartsAgainWithTheRingsLines) {
    TempFolder folder;
    LogRing ring(3);
    AddNumbered(ring, 1, 4);
    ring.OpenFile(folder / "first.log");
    ring.Add("line 5");
    ring.OpenFile(folder / "second.log");
    ring.Add("line 6");
    // With room for three lines, the first file starts with 2 to 4 and gets 5. The second starts
    // with 3 to 5, which the ring holds by then, and gets 6.
    EXPECT_EQ(FileLines(folder / "first.log"), Numbered(2, 5));
    EXPECT_EQ(FileLines(folder / "second.log"), Numbered(3, 6));
}

TEST(LogRingTests, FileThatCannotBeCreatedThrowsAndChangesNothing) {
    TempFolder folder;
    const std::string open = folder / "open.log";
    const std::string missing = folder / "missing/qor.log";
    LogRing ring(500);
    ring.OpenFile(open);
    ring.Add("before");
    try {
        // The new file has to be opened before the old one is given up, or this failure would end
        // the logging.
        ring.OpenFile(missing);
        FAIL() << "no exception";
    } catch (const IOException& error) {
        EXPECT_EQ(std::string(error.what()), "Could not open " + missing);
    }
    ring.Add("after");
    EXPECT_EQ(ring.Tail(10), (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(FileLines(open), (std::vector<std::string>{"before", "after"})) << "the open file stays";
}

TEST(LogRingTests, TailIntoGivesTheLastLinesOldestFirstIntoTheCallersList) {
    LogRing ring(500);
    AddNumbered(ring, 1, 5);
    // Longer than any expected result, so an entry left over from the caller's list would be
    // noticed.
    std::vector<std::string> lines{"old", "entries", "of", "an", "earlier", "call", "stay", "nowhere"};
    struct Case {
        std::int32_t Count;
        std::vector<std::string> Expected;
    };
    // A count above the number of lines is cut to it; zero and negative counts give an empty list.
    for (const Case& c : {Case{18, Numbered(1, 5)}, Case{5, Numbered(1, 5)}, Case{2, Numbered(4, 5)},
                          Case{0, {}}, Case{-3, {}}}) {
        ring.TailInto(c.Count, lines);
        EXPECT_EQ(lines, c.Expected) << "count " << c.Count;
        EXPECT_EQ(ring.Tail(c.Count), c.Expected) << "count " << c.Count;
    }
}

TEST(LogRingTests, ClearEmptiesTheRingButNotTheFile) {
    TempFolder folder;
    const std::string path = folder / "qor.log";
    LogRing ring(500);
    ring.OpenFile(path);
    AddNumbered(ring, 1, 3);
    ring.Clear();
    EXPECT_TRUE(ring.Tail(10).empty());
    ring.Add("line 4");
    EXPECT_EQ(ring.Tail(10), std::vector<std::string>{"line 4"});
    EXPECT_EQ(FileLines(path), Numbered(1, 4));
}

// Eight threads print at once through the two writers (four each) into one ring with a file: no
// line is lost, torn or mixed with another, and each thread's lines keep their order.
TEST(LogRingTests, ConcurrentWritersKeepEveryLineWhole) {
    constexpr int Threads = 8;
    constexpr int LinesPerThread = 10000;
    TempFolder folder;
    const std::string path = folder / "qor.log";
    LogRing ring(500);
    RecordingWriter outInner;
    RecordingWriter errorInner;
    LogWriter out(outInner, ring);
    LogWriter error(errorInner, ring);
    ring.OpenFile(path);

    auto lineOf = [](int thread, int i) { return fmt::format("thread {} line {} of the concurrent writers", thread, i); };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is captured by value, since the loop goes on changing it while the
        // threads run.
        threads.emplace_back([&, t] {
            LogWriter& writer = t % 2 == 0 ? out : error;
            for (int i = 0; i < LinesPerThread; ++i) {
                writer.WriteLine(lineOf(t, i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Done after the joins, so no thread can add a line once the file is closed.
    ring.CloseFile();

    const std::vector<std::string> lines = FileLines(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Threads * LinesPerThread));
    // Holds the line number expected next from each thread. Threads may interleave freely, but the
    // lines of one thread must come in order without a gap.
    std::vector<int> next(Threads, 0);
    for (const std::string& line : lines) {
        int thread = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &thread, &i), 2) << line;
        // Checked before the number is used as an index below.
        ASSERT_TRUE(thread >= 0 && thread < Threads) << line;
        // The whole line is built again and compared, as sscanf would accept a line whose end is
        // torn.
        ASSERT_EQ(line, lineOf(thread, next[static_cast<std::size_t>(thread)])) << "torn or out of order";
        ++next[static_cast<std::size_t>(thread)];
    }
    const std::vector<std::string> kept = ring.Tail(1000);
    ASSERT_EQ(kept.size(), 500u);
    // The file and the ring must have taken the lines in the same order. The size check above
    // makes sure there are 500 lines to step back over.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), lines.end() - 500)) << "the ring holds the file's last lines";
    // Half of the threads print through this writer: 4 times 10000 line feeds.
    EXPECT_EQ(std::count(outInner.Text.begin(), outInner.Text.end(), '\n'), Threads / 2 * LinesPerThread);
}

} // namespace
} // namespace Qor::Engine::Diagnostics
