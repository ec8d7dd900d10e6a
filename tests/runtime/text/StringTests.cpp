/*
 * Pins down the byte-level results of the String helpers and of Convert::ToHexString by comparing
 * literal inputs with literal outputs. The tests share no state, so they can run in any order.
 * Text counts as plain bytes throughout: case and white space rules cover ASCII only, and
 * positions and lengths are in bytes. The two option-heavy Split overloads are driven by tables of
 * cases, where a new rule needs only a new row.
 */
#include "runtime/core/Exceptions.h"
#include "runtime/text/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor {
namespace {

using Pieces = std::vector<std::string>;

TEST(StringTests, CaseFoldingChangesOnlyAsciiLetters) {
    // "é" is C3 A9, "É" is C3 89: other bytes never change case.
    EXPECT_EQ(String::ToUpperInvariant("Level1 az@[`{ \xC3\xA9"), "LEVEL1 AZ@[`{ \xC3\xA9");
    // The bytes @ [ ` { lie directly outside the two letter ranges, so a range check that is off
    // by one would change them.
    EXPECT_EQ(String::ToLowerInvariant("Level1 AZ@[`{ \xC3\x89"), "level1 az@[`{ \xC3\x89");
    EXPECT_TRUE(String::EqualsIgnoreCase("Level1", "LEVEL1"));
    // A9 and 89 differ by 32, the same distance as between ASCII cases, so folding that merely
    // flips that bit would make these equal.
    EXPECT_FALSE(String::EqualsIgnoreCase("\xC3\xA9", "\xC3\x89"));
    EXPECT_TRUE(String::EqualsIgnoreCase("", ""));
    // An equal common part is not enough; the lengths must match too.
    EXPECT_FALSE(String::EqualsIgnoreCase("ab", "abc"));
    // "@" (64) and "`" (96) sit next to the letters and must not fold onto them.
    EXPECT_FALSE(String::EqualsIgnoreCase("@", "`"));
}

TEST(StringTests, CompareIgnoreCaseOrdersByFoldedUnsignedBytesThenLength) {
    // The first two bytes fold to the same values, then C (67) against D (68) decides.
    EXPECT_LT(String::CompareIgnoreCase("abc", "ABD"), 0);
    EXPECT_EQ(String::CompareIgnoreCase("ab", "AB"), 0);
    // When one text is the start of the other, the result is the difference of the lengths: 2 - 3
    // = -1 here and 4 - 2 = 2 on the next line.
    EXPECT_EQ(String::CompareIgnoreCase("ab", "abc"), -1);
    EXPECT_EQ(String::CompareIgnoreCase("abcd", "ab"), 2);
    // Upper-cased before comparing: "_" (95) sorts after "A" (65) even against "a".
    EXPECT_GT(String::CompareIgnoreCase("_", "a"), 0);
    // Bytes above 127 are compared unsigned.
    EXPECT_EQ(String::CompareIgnoreCase("\xC3", "A"), 0xC3 - 'A');
}

TEST(StringTests, AffixAndContainmentTests) {
    EXPECT_TRUE(String::StartsWith("abc", ""));
    EXPECT_TRUE(String::StartsWith("abc", "ab"));
    EXPECT_FALSE(String::StartsWith("abc", "AB"));
    // A prefix longer than the text must give false without reading past the end.
    EXPECT_FALSE(String::StartsWith("ab", "abc"));
    EXPECT_TRUE(String::EndsWith("abc", "bc"));
    EXPECT_FALSE(String::EndsWith("bc", "abc"));
    EXPECT_TRUE(String::StartsWithIgnoreCase("Textures/A.png", "TEXTURES"));
    EXPECT_TRUE(String::EndsWithIgnoreCase("mod.ZIP", ".zip"));
    // The suffix is longer than the text, so the start position would be 3 - 4 = -1; the length
    // has to be checked first.
    EXPECT_FALSE(String::EndsWithIgnoreCase("zip", ".zip"));
    EXPECT_TRUE(String::EndsWithIgnoreCase("x", ""));
    EXPECT_TRUE(String::Contains("abc", ""));
    EXPECT_TRUE(String::Contains("abc", "bc"));
    EXPECT_FALSE(String::Contains("abc", "BC"));
    EXPECT_TRUE(String::ContainsIgnoreCase("abc", "BC"));
    EXPECT_FALSE(String::ContainsIgnoreCase("abc", "abcd"));
}

TEST(StringTests, IndexOfAndLastIndexOf) {
    EXPECT_EQ(String::IndexOf("a=b=c", '='), 1);
    EXPECT_EQ(String::IndexOf("a=b=c", '=', 2), 3);
    // Index 4 is the final "c", so the search still looks at one byte and finds nothing.
    EXPECT_EQ(String::IndexOf("a=b=c", '=', 4), -1);
    // A start at or past the end is allowed and finds nothing; only a negative start throws.
    EXPECT_EQ(String::IndexOf("a=b=c", '=', 5), -1);
    EXPECT_EQ(String::IndexOf("a=b=c", '=', 100), -1);
    EXPECT_EQ(String::IndexOf("", 'a'), -1);
    EXPECT_THROW(String::IndexOf("abc", 'a', -1), std::out_of_range);
    EXPECT_EQ(String::LastIndexOf("a=b=c", '='), 3);
    EXPECT_EQ(String::LastIndexOf("abc", '='), -1);
}

TEST(StringTests, TrimRemovesOnlyAsciiWhiteSpace) {
    EXPECT_EQ(String::Trim("\t  \t "), "");
    // All six ASCII white space bytes go from the ends, while the space between "a" and "b" stays.
    EXPECT_EQ(String::Trim(" \t\n\v\f\r a b \r\n"), "a b");
    // A no-break space (byte 160) and the zero byte are not white space.
    EXPECT_EQ(String::Trim("\xA0x\xA0"), "\xA0x\xA0");
    // The explicit length is needed: built from the literal alone, both strings would stop at the
    // zero byte and compare as empty.
    EXPECT_EQ(String::Trim(std::string("\0x", 2)), std::string("\0x", 2));
    EXPECT_EQ(String::TrimEnd("  a  "), "  a");
    EXPECT_EQ(String::TrimEnd(""), "");
}

TEST(StringTests, ReplaceScansLeftToRightWithoutRescanning) {
    // The match at 0 becomes "b" and the scan goes on at 2, where a single "a" is left. A scan
    // from the right would give "ab".
    EXPECT_EQ(String::Replace("aaa", "aa", "b"), "ba");
    // An empty search text matches nowhere, so the input comes back unchanged.
    EXPECT_EQ(String::Replace("aaa", "", "b"), "aaa");
    EXPECT_EQ(String::Replace("a.b.c", ".", "::"), "a::b::c");
    // The inserted "aa" is not searched again; otherwise this replacement would never end.
    EXPECT_EQ(String::Replace("aa", "a", "aa"), "aaaa");
    EXPECT_EQ(String::Replace("abc", "x", "y"), "abc");
    EXPECT_EQ(String::Replace("abc", "abc", ""), "");
}

struct SplitCase {
    std::string text;
    StringSplitOptions options;
    Pieces expected;
};

// Trimming comes before the removal of empty pieces: in "a, ,b" the middle piece " " is dropped
// only when both options are set. With removal alone it is not empty and stays.
TEST(StringTests, SplitAtOneByteAppliesTheOptionsToEveryPiece) {
    const std::vector<SplitCase> cases = {
        {"a,,b", StringSplitOptions::None, {"a", "", "b"}},
        {"a,,b", StringSplitOptions::RemoveEmptyEntries, {"a", "b"}},
        {" a , b ", StringSplitOptions::TrimEntries, {"a", "b"}},
        {" a , b ", StringSplitOptions::None, {" a ", " b "}},
        {"a, ,b", StringSplitOptions::TrimEntries, {"a", "", "b"}},
        {"a, ,b", StringSplitOptions::RemoveEmptyEntries | StringSplitOptions::TrimEntries, {"a", "b"}},
        {"a, ,b", StringSplitOptions::RemoveEmptyEntries, {"a", " ", "b"}},
        {"", StringSplitOptions::None, {""}},
        {"", StringSplitOptions::RemoveEmptyEntries, {}},
        {"a,", StringSplitOptions::None, {"a", ""}},
        {",", StringSplitOptions::None, {"", ""}},
        // A value other than 1, 2 or 3 splits as None.
        {" a,,b", static_cast<StringSplitOptions>(7), {" a", "", "b"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(String::Split(c.text, ',', c.options), c.expected) << "'" << c.text << "' " << static_cast<int>(c.options);
    }
}

TEST(StringTests, SplitAtAnyByteOfASet) {
    EXPECT_EQ(String::Split("a b\tc", " \t"), (Pieces{"a", "b", "c"}));
    // Each byte of the set separates on its own, so two in a row enclose an empty piece.
    EXPECT_EQ(String::Split("a \tc", " \t"), (Pieces{"a", "", "c"}));
    EXPECT_EQ(String::Split("a \tc", " \t", StringSplitOptions::RemoveEmptyEntries), (Pieces{"a", "c"}));
    // An empty set has no separators, so the text stays one piece.
    EXPECT_EQ(String::Split("abc", ""), (Pieces{"abc"}));
}

// The count is the largest number of pieces; the last one keeps any further separators.
struct CountedSplitCase {
    std::string text;
    std::int32_t count;
    StringSplitOptions options;
    Pieces expected;
};

// A count below 1 acts like 1. For " key = a = b " with count 2 the cut is at the first "=", and
// trimming then affects only the ends of " a = b ", not its inside.
TEST(StringTests, SplitWithCountKeepsTheRestWhole) {
    const std::vector<CountedSplitCase> cases = {
        {"a=b=c", 2, StringSplitOptions::None, {"a", "b=c"}},
        {"a=b=c", 1, StringSplitOptions::None, {"a=b=c"}},
        {"a=b=c", 0, StringSplitOptions::None, {"a=b=c"}},
        {"a=b=c", -5, StringSplitOptions::None, {"a=b=c"}},
        {"a=b=c", 3, StringSplitOptions::None, {"a", "b", "c"}},
        {"a=b=c", 10, StringSplitOptions::None, {"a", "b", "c"}},
        // A dropped empty piece does not use up the count.
        {"=a=b", 2, StringSplitOptions::RemoveEmptyEntries, {"a", "b"}},
        {"=a=b", 2, StringSplitOptions::None, {"", "a=b"}},
        {" key = a = b ", 2, StringSplitOptions::TrimEntries, {"key", "a = b"}},
        {"key=", 2, StringSplitOptions::RemoveEmptyEntries, {"key"}},
        {"", 1, StringSplitOptions::RemoveEmptyEntries, {}},
    };
    for (const CountedSplitCase& c : cases) {
        EXPECT_EQ(String::Split(c.text, '=', c.count, c.options), c.expected) << "'" << c.text << "' count " << c.count;
    }
}

TEST(StringTests, JoinPutsTheSeparatorBetweenItems) {
    EXPECT_EQ(String::Join(", ", Pieces{}), "");
    EXPECT_EQ(String::Join(", ", Pieces{"a"}), "a");
    // An empty item still gets its separators, so the number of separators is one less than the
    // number of items.
    EXPECT_EQ(String::Join(", ", Pieces{"a", "", "b"}), "a, , b");
    EXPECT_EQ(String::Join("", Pieces{"a", "b"}), "ab");
}

TEST(StringTests, ToHexStringWritesTwoLowerCaseDigitsPerByte) {
    // 0 and 0x0F check that the leading zero digit is kept; 171 is 0xAB and shows the lower case.
    const std::vector<std::uint8_t> bytes = {0, 171, 255, 0x0F, 0xF0};
    EXPECT_EQ(Convert::ToHexString(bytes), "00abff0ff0");
    EXPECT_EQ(Convert::ToHexString({}), "");
}

} // namespace
} // namespace Qor
