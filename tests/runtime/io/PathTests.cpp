/*
 * Pins down the text rules of Path: joining, splitting, full paths and conversion to and from
 * native paths. The cases are worked on as text, so the paths named need not exist; the current
 * directory matters only for relative full paths.
 */
#include "runtime/io/Path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace Qor {
namespace {

struct JoinCase {
    const char* a;
    const char* b;
    const char* expected;
};

TEST(PathTests, CombineFollowsTheJoinRule) {
    // The second part replaces the first when it starts with a separator or a drive such as "C:",
    // though a bare "C" is an ordinary name. A "/" is added only if the first part does not
    // already end in either separator, and dots and backslashes stay as they are.
    const JoinCase cases[] = {
        {"", "b", "b"},       {"a", "", "a"},       {"a", "/b", "/b"},   {"a", "\\b", "\\b"},
        {"a", "C:x", "C:x"},  {"a/", "b", "a/b"},   {"a\\", "b", "a\\b"}, {"a", "b", "a/b"},
        {"a", "C", "a/C"},    {"a", "./b", "a/./b"}, {"a\\x", "..\\y", "a\\x/..\\y"}, {"", "", ""},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(Path::Combine(c.a, c.b), c.expected) << c.a << " + " << c.b;
    }
    EXPECT_EQ(Path::Combine("a", "b", "c"), "a/b/c");
    EXPECT_EQ(Path::Combine("a", "/b", "c"), "/b/c");
}

TEST(PathTests, NamePartsSplitAtEitherSeparator) {
    EXPECT_EQ(Path::GetFileName("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(Path::GetFileName("a/b/"), "");
    EXPECT_EQ(Path::GetFileName("abc"), "abc");

    EXPECT_EQ(Path::GetFileNameWithoutExtension("x/a.b.c"), "a.b");
    // The last dot starts the extension even at the front of the name, so nothing is left of
    // ".cfg".
    EXPECT_EQ(Path::GetFileNameWithoutExtension(".cfg"), "");
    EXPECT_EQ(Path::GetFileNameWithoutExtension("abc"), "abc");
    EXPECT_EQ(Path::GetFileNameWithoutExtension("x.y/abc"), "abc");

    EXPECT_EQ(Path::GetDirectoryName("a/b/c"), "a/b");
    EXPECT_EQ(Path::GetDirectoryName("a\\b"), "a");
    // The root keeps its slash as a folder, but has no parent itself.
    EXPECT_EQ(Path::GetDirectoryName("/x"), "/");
    EXPECT_EQ(Path::GetDirectoryName("\\x"), "/");
    EXPECT_EQ(Path::GetDirectoryName("/"), "");
    EXPECT_EQ(Path::GetDirectoryName("abc"), "");
}

TEST(PathTests, FullPathIsAbsoluteAndLexicallyNormalised) {
    EXPECT_EQ(Path::GetFullPath("/a/./b//c/../d"), "/a/b/d");
    EXPECT_EQ(Path::GetFullPath("\\a\\b\\..\\c"), "/a/c");
    EXPECT_EQ(Path::GetFullPath("/.."), "/");
    // A trailing separator survives, while a trailing "." goes together with the separator before
    // it.
    EXPECT_EQ(Path::GetFullPath("/a/b/"), "/a/b/");
    EXPECT_EQ(Path::GetFullPath("/a/b/."), "/a/b");

    char current[4096];
    ASSERT_NE(::getcwd(current, sizeof(current)), nullptr);
    // In the root folder, plain joining would give "//x".
    const std::string expected = std::string(current) == "/" ? "/x" : std::string(current) + "/x";
    EXPECT_EQ(Path::GetFullPath("y/../x"), expected);
    EXPECT_EQ(Path::GetFullPath(""), "");
}

TEST(PathTests, TempPathIsAbsoluteWithTrailingSeparator) {
    const std::string temp = Path::GetTempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.front(), '/');
    EXPECT_EQ(temp.back(), '/');
}

TEST(PathTests, NativeConversionTurnsBackslashesAndRejectsInvalidUtf8) {
    EXPECT_EQ(Path::ToNative("a\\b/c").native(), "a/b/c");
    // The length of 3 ends just before the second accented letter, so only the first three bytes
    // are checked and converted.
    EXPECT_EQ(Path::ToNative("\xC3\xA9t\xC3\xA9", 3).native(), "\xC3\xA9t");
    EXPECT_EQ(Path::FromNative(NativePath("a\\b")), "a/b");
    // The cases cover an impossible byte, a sequence cut short, an overlong form, a surrogate, a
    // value above U+10FFFF and a stray continuation byte.
    for (const char* bad : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"}) {
        EXPECT_THROW(Path::ToNative(bad), std::runtime_error) << bad;
        EXPECT_THROW(Path::FromNative(NativePath(bad)), std::runtime_error) << bad;
    }
    EXPECT_NO_THROW(Path::ToNative("\xF0\x9F\x98\x80\xE2\x82\xAC"));
}

} // namespace
} // namespace Qor
