/*
 * Checks which texts the integer, hexadecimal, float and double parsers accept and what value each
 * gives. Tables pair a text with an optional result, where an empty one means that parsing must
 * fail. For doubles, a second test compares TryParse with ParseWithStrtod, a small reference built
 * on the C library, so awkward inputs need no expected values written by hand. The remaining tests
 * cover the exception texts of Parse, NaN, and rounding to float.
 */
#include "runtime/core/Exceptions.h"
#include "runtime/text/NumberParsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

namespace Qor {
namespace {

struct IntCase {
    std::string text;
    std::optional<std::int32_t> expected; // empty: the parse fails
};

// Taking the parser as a function pointer lets the decimal and hexadecimal tables share one loop.
void ExpectIntCases(const std::vector<IntCase>& cases, bool (*parse)(std::string_view, std::int32_t&)) {
    for (const IntCase& c : cases) {
        // No table expects 12345, so a parser that reports success without writing a result fails
        // the comparison.
        std::int32_t value = 12345;
        const bool parsed = parse(c.text, value);
        EXPECT_EQ(parsed, c.expected.has_value()) << "'" << c.text << "'";
        // The optional is read only when it holds a value; a mismatch has already been reported
        // above.
        if (parsed && c.expected) {
            EXPECT_EQ(value, *c.expected) << "'" << c.text << "'";
        }
    }
}

TEST(NumberParsingTests, Int32TryParseReadsDecimalWithOptionalSigns) {
    // Surrounding ASCII whitespace is trimmed, and a "+" may precede a "-", but not the reverse.
    // Leading zeros do not count towards overflow, so long texts can still fit. The no-break space
    // is not trimmed; its literal is split because "\xA05" would be read as one escape. The
    // explicit length of 2 keeps the zero byte in the last text, which must make it fail.
    ExpectIntCases(
        {
            {" 42 ", 42},
            {"\t\r\n42\v\f", 42},
            {"+7", 7},
            {"-2147483648", INT32_MIN},
            {"2147483647", INT32_MAX},
            {"+2147483647", INT32_MAX},
            {"-0", 0},
            {"0000000000000000000012", 12},
            {"-00000000002147483648", INT32_MIN},
            {"+-5", -5},
            {"2147483648", std::nullopt},
            {"-2147483649", std::nullopt},
            {"99999999999999999999", std::nullopt},
            {"4x", std::nullopt},
            {"", std::nullopt},
            {"   ", std::nullopt},
            {"+", std::nullopt},
            {"-", std::nullopt},
            {"+-", std::nullopt},
            {"++5", std::nullopt},
            {"--5", std::nullopt},
            {"-+5", std::nullopt},
            {"+ 5", std::nullopt},
            {"0x10", std::nullopt},
            {"1e3", std::nullopt},
            {"4 2", std::nullopt},
            {"1.0", std::nullopt},
            {"\xC2\xA0" "5", std::nullopt},
            {std::string("5\0", 2), std::nullopt},
        },
        Int32::TryParse);
}

TEST(NumberParsingTests, Int32TryParseHexKeepsTheBitPattern) {
    // Eight significant digits fill the 32 bits, and the top bit becomes the sign: 80000000 is
    // INT32_MIN and FFFFFFFF is -1. Leading zeros are free, so fourteen digits ending in ff give
    // 255, while 100000000 needs a ninth digit and fails. Signs and the 0x prefix are refused.
    ExpectIntCases(
        {
            {"00", 0},
            {"0", 0},
            {" 0000 ", 0},
            {"7fffffff", INT32_MAX},
            {"80000000", INT32_MIN},
            {"FFFFFFFF", -1},
            {"fFfFfFfE", -2},
            {"000000000000ff", 255},
            {" aB\t", 0xAB},
            {"100000000", std::nullopt},
            {"0x10", std::nullopt},
            {"-1", std::nullopt},
            {"+1", std::nullopt},
            {"", std::nullopt},
            {" ", std::nullopt},
            {"12g", std::nullopt},
            {"00g", std::nullopt},
            {"1 2", std::nullopt},
        },
        Int32::TryParseHex);
}

TEST(NumberParsingTests, ParseThrowsFormatExceptionWithTheTextAsGiven) {
    EXPECT_EQ(Int32::Parse(" -12 "), -12);
    EXPECT_EQ(Single::Parse(" 2.5 "), 2.5f);
    try {
        // The surrounding spaces must appear in the message, so the exception has to quote the
        // original text and not the trimmed one.
        Int32::Parse(" 4x ");
        FAIL() << "no exception";
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Not an integer: ' 4x '");
    }
    try {
        Single::Parse(" 1,5");
        FAIL() << "no exception";
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Not a number: ' 1,5'");
    }
}

struct DoubleCase {
    std::string text;
    std::optional<double> expected; // empty: the parse fails
};

TEST(NumberParsingTests, DoubleTryParseAcceptsWhatTheCConversionReadsWhole) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Overflow counts as success, so 1e400 gives infinity. The bytes E2 88 9E are the infinity
    // sign in UTF-8, accepted alone or after "-", but not after "+". Hexadecimal floats are read
    // too: 0x1.8p1 is 1.5 times 2, or 3.
    const std::vector<DoubleCase> cases = {
        {"INFINITY", infinity},
        {"Infinity", infinity},
        {"-infinity", -infinity},
        {"+Infinity", infinity},
        {"inf", infinity},
        {"-INF", -infinity},
        {"\xE2\x88\x9E", infinity},
        {"-\xE2\x88\x9E", -infinity},
        {" \xE2\x88\x9E ", infinity},
        {"1.5e3", 1500.0},
        {"  -1.25  ", -1.25},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"1E-2", 0.01},
        {"0x10", 16.0},
        {"0x1.8p1", 3.0},
        {"1e400", infinity},
        {"-0", -0.0},
        {"0.1", 0.1},
        {"+ 5", std::nullopt},
        {"1,5", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        // One "+" is skipped, then the C conversion reads its own optional sign.
        {"++5", 5.0},
        {"+-5", -5.0},
        {"+++5", std::nullopt},
        {"-+5", std::nullopt},
        {"- 5", std::nullopt},
        {"5 5", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {".", std::nullopt},
        {"\xE2\x88\x9E\xE2\x88\x9E", std::nullopt},
        {"+\xE2\x88\x9E", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
        // Longer than the conversion's stack copy.
        {std::string(200, '0') + "1.5", 1.5},
        {std::string(200, '0') + "1.5x", std::nullopt},
    };
    for (const DoubleCase& c : cases) {
        double value = 12345.0;
        const bool parsed = Double::TryParse(c.text, value);
        EXPECT_EQ(parsed, c.expected.has_value()) << "'" << c.text << "'";
        if (parsed && c.expected) {
            EXPECT_EQ(value, *c.expected) << "'" << c.text << "'";
            // -0.0 == 0.0 is true, so only the sign bit shows whether "-0" kept its sign.
            EXPECT_EQ(std::signbit(value), std::signbit(*c.expected)) << "'" << c.text << "'";
        }
    }
}

// The parse rule written out with the C library's conversion itself, as the reference: trim, skip
// one "+", refuse a space after it, and let strtod_l in the "C" locale read the whole rest.
std::optional<double> ParseWithStrtod(std::string_view text) {
    // Created once, on the first call, and reused. Naming the "C" locale keeps the decimal point a
    // '.' whatever locale the process has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    // Empty and all-blank texts leave here, so the trimming below has a last character to find and
    // front has one to read.
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // Both ends are inclusive, hence the + 1: for " 7 " first and last are both 1 and the length
    // is 1. The copy also supplies the terminating zero that strtod_l needs.
    std::string rest(text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1));
    if (rest.front() == '+') {
        rest.erase(0, 1);
    }
    // A lone "+" is empty by now. The space has to be refused here because strtod_l would skip it
    // and accept "+ 5". Only ' ' is checked, so a tab after the "+" is skipped by the conversion
    // and "+\t5" reads as 5.
    if (rest.empty() || rest.front() == ' ') {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = strtod_l(rest.c_str(), &end, cLocale);
    // strtod_l stops at the first character it cannot use, so "1e" ends after the 1 and is
    // refused. When nothing converts, end stays at the start, which fails as well. Overflow is not
    // checked, so it yields infinity.
    if (end != rest.c_str() + rest.size()) {
        return std::nullopt;
    }
    return value;
}

TEST(NumberParsingTests, DoubleTryParseAgreesWithTheCConversion) {
    // Several texts sit at rounding limits. 2.4703282292062327e-324 is just under half the
    // smallest double and becomes 0, while the one ending in 328 is just over and becomes that
    // double. 0x1.fffffffffffff8p1023 lies halfway between the largest double and 2^1024 and
    // becomes infinity. Others stop partway through an exponent, a hexadecimal prefix or a NaN
    // payload.
    const char* texts[] = {
        "+\t5", "+\n-5", "+\t+5", "+\t-5", "+\t\t", "++-5", "+-+5", "--5", "-", "-.", "-e1",
        "0X1P-2", "-0x.8", "0x", "-0x", "0x1p", "0xg", "0x-1", "0x+1", "0x.p1", "0x1.8", "0xFFp0", "0x0",
        "nan(abc)", "-nan(1)", "nan(", "nan()", "inFinITy", "infinit", "-inf", "+inf", "INFx",
        "1e-400", "-1e-400", "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "1e308", "1.8e308",
        "-1.8e308", "0x1.fffffffffffff8p1023", "0x1p-1075", "00012", "3.14159265358979323846264338327950288419716939937510",
        "1e+", ".e1", "1_000", "1e5x", "0.000000000000000000000000000000000000000000001", "9007199254740993",
        "123456789012345678901234567890", "1.00000000000000011102230246251565404236316680908203125", "5e-1", "-0.0",
        "1.5E+03", "1.5e-03", " 7 ", "\v8\f",
    };
    for (const char* text : texts) {
        double value = 12345.0;
        const bool parsed = Double::TryParse(text, value);
        const std::optional<double> expected = ParseWithStrtod(text);
        // Ending the test on a mismatch makes the dereferences below valid: once parsed is true,
        // expected holds a value.
        ASSERT_EQ(parsed, expected.has_value()) << "'" << text << "'";
        // NaN differs from itself, so it needs its own branch; EXPECT_EQ would fail even when both
        // sides agree.
        if (parsed && !std::isnan(*expected)) {
            EXPECT_EQ(value, *expected) << "'" << text << "'";
            EXPECT_EQ(std::signbit(value), std::signbit(*expected)) << "'" << text << "'";
        } else if (parsed) {
            EXPECT_TRUE(std::isnan(value)) << "'" << text << "'";
        }
    }
}

TEST(NumberParsingTests, DoubleTryParseReadsNaNInAnyCase) {
    for (const char* text : {"nan", "NaN", "NAN", " nan ", "+nan", "-nan"}) {
        double value = 0.0;
        EXPECT_TRUE(Double::TryParse(text, value)) << text;
        EXPECT_TRUE(std::isnan(value)) << text;
    }
    double value = 0.0;
    // The whole text has to be used, so a valid "nan" followed by another letter is refused.
    EXPECT_FALSE(Double::TryParse("nanx", value));
}

TEST(NumberParsingTests, SingleTryParseRoundsToTheNearestFloat) {
    float value = 0.0f;
    ASSERT_TRUE(Single::TryParse("0.1", value));
    EXPECT_EQ(value, 0.1f);
    // Too large for a float but not an error: the parse succeeds and the value becomes infinity
    // with the sign kept.
    ASSERT_TRUE(Single::TryParse("1e39", value));
    EXPECT_EQ(value, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(Single::TryParse("-1e39", value));
    EXPECT_EQ(value, -std::numeric_limits<float>::infinity());
    // Just above the largest float still rounds to it; halfway to 2^128 rounds to infinity.
    ASSERT_TRUE(Single::TryParse("3.4028235e38", value));
    EXPECT_EQ(value, std::numeric_limits<float>::max());
    ASSERT_TRUE(Single::TryParse("0x1.fffffefp127", value));
    // The largest float is 0x1.fffffep127 and the halfway point to 2^128 is 0x1.ffffffp127. This
    // text lies below that point, so it rounds down; the next one is exactly on it and goes to
    // infinity.
    EXPECT_EQ(value, std::numeric_limits<float>::max());
    ASSERT_TRUE(Single::TryParse("-0x1.ffffffp127", value));
    EXPECT_EQ(value, -std::numeric_limits<float>::infinity());
    ASSERT_TRUE(Single::TryParse("1e-50", value));
    // 1e-50 is under half the smallest float, so it rounds to zero and still counts as parsed.
    EXPECT_EQ(value, 0.0f);
    ASSERT_TRUE(Single::TryParse("1.4e-45", value));
    EXPECT_EQ(value, std::numeric_limits<float>::denorm_min());

    // A failed parse must leave the caller's value alone, so the 7 set here has to survive.
    value = 7.0f;
    EXPECT_FALSE(Single::TryParse("seven", value));
    EXPECT_EQ(value, 7.0f);
}

} // namespace
} // namespace Qor
