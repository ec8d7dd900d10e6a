/*
 * Checks the replaceable console writers and the exception types that callers catch. The installed
 * output and error writers are state shared by the whole process, so a test that installs its own
 * local writer puts the default back with a null pointer before that writer is destroyed.
 * Exception relations are tested by really throwing and catching, through CaughtBy.
 */
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor {
namespace {

// Stores each Write as its own element, so a test can count the calls as well as read the text.
// The text is copied because a string_view does not keep its characters alive.
class RecordingWriter final : public TextWriter {
public:
    void Write(std::string_view text) override { writes.emplace_back(text); }
    void Flush() override { ++flushes; }
    std::vector<std::string> writes;
    int flushes = 0;
};

TEST(ConsoleTests, InstalledWriterReceivesLinesAndEmptyPointerRestoresDefault) {
    RecordingWriter writer;
    Console::SetOut(&writer);
    Console::WriteLine("hello");
    EXPECT_EQ(&Console::Out(), &writer);
    Console::SetOut(nullptr);
    EXPECT_NE(&Console::Out(), &writer);
    ASSERT_EQ(writer.writes.size(), 1u);
    EXPECT_EQ(writer.writes[0], "hello\n");

    testing::internal::CaptureStdout();
    Console::WriteLine("to stdout");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
}

TEST(ConsoleTests, WriteLineIsOneWriteWithOneLineFeed) {
    RecordingWriter writer;
    writer.WriteLine("");
    // A line feed already in the text is not merged with the added one, so "a\n" is written as
    // "a\n\n" in a single call.
    writer.WriteLine("a\n");
    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(writer.writes[0], "\n");
    EXPECT_EQ(writer.writes[1], "a\n\n");
}

TEST(ConsoleTests, ErrorWriterIsSeparate) {
    RecordingWriter writer;
    Console::SetError(&writer);
    Console::Error().WriteLine("bad");
    Console::SetError(nullptr);
    EXPECT_EQ(writer.writes, std::vector<std::string>{"bad\n"});
    testing::internal::CaptureStderr();
    Console::Error().WriteLine("err");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "err\n");
}

// Returns whether a handler for Handler catches a Thrown; the catch-all turns a mismatch into
// false instead of an escaping exception. Calls inside the EXPECT macros need extra parentheses,
// because the preprocessor would split the template arguments at their comma.
template <typename Thrown, typename Handler>
bool CaughtBy() {
    try {
        throw Thrown("m");
    } catch (const Handler&) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(ExceptionTests, HierarchyMatchesHandlers) {
    // A handler for IOException does not cover a missing file or directory. Code that wants both
    // must name these types or catch a common base such as std::runtime_error.
    EXPECT_FALSE((CaughtBy<FileNotFoundException, IOException>()));
    EXPECT_FALSE((CaughtBy<DirectoryNotFoundException, IOException>()));
    EXPECT_TRUE((CaughtBy<FileNotFoundException, std::runtime_error>()));
    EXPECT_TRUE((CaughtBy<IOException, std::runtime_error>()));
    // InvalidOperationException and ArgumentException sit on the std::logic_error side, so a
    // handler for std::runtime_error lets them pass.
    EXPECT_TRUE((CaughtBy<InvalidOperationException, std::logic_error>()));
    EXPECT_FALSE((CaughtBy<InvalidOperationException, std::runtime_error>()));
    EXPECT_TRUE((CaughtBy<ArgumentException, std::invalid_argument>()));
    EXPECT_TRUE((CaughtBy<ArgumentException, std::logic_error>()));
    EXPECT_FALSE((CaughtBy<ArgumentException, std::runtime_error>()));
    EXPECT_TRUE((CaughtBy<OperationCanceledException, std::runtime_error>()));
}

TEST(ExceptionTests, MessageIsKeptExactly) {
    EXPECT_STREQ(FormatException("Not an integer: 'x'").what(), "Not an integer: 'x'");
    EXPECT_STREQ(OperationCanceledException().what(), "The operation was canceled.");
    try {
        ThrowOutOfRange();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Specified argument was out of the range of valid values.");
    }
}

} // namespace
} // namespace Qor
