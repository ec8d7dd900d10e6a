/*
 * Checks the text that Single::ToString, Double::ToString and Double::ToStringFixed produce.
 * Tables of exact strings fix the format: where plain notation gives way to an exponent, and how
 * zeros, NaN and infinities are written. Large sweeps then test a property instead of fixed
 * strings: each finite value is formatted, parsed back through TryParse and compared bit for bit,
 * and a text with one digit fewer must not give the same value. The sweeps therefore depend on the
 * parser as much as on the formatter.
 */
#include "runtime/text/NumberFormatting.h"
#include "runtime/text/NumberParsing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Qor {
namespace {

// Holds a float so that the value reaches Single::ToString unwidened; the same 0.1f passed as a
// double prints as 0.10000000149011612.
struct FloatCase {
    float value;
    const char* expected;
};

struct DoubleCase {
    double value;
    const char* expected;
};

TEST(NumberFormattingTests, SingleToStringPicksPlainOrExponentForm) {
    const float infinity = std::numeric_limits<float>::infinity();
    // The table brackets both switches to exponent form: 0.0001 and 999999940 are plain, while
    // 0.00001 and 1e9 get an exponent of at least two digits. NaN loses its sign, but negative
    // zero keeps it.
    const std::vector<FloatCase> cases = {
        {0.1f, "0.1"},
        {100.0f, "100"},
        {0.00001f, "1E-05"},
        {0.0001f, "0.0001"},
        {0.00012345f, "0.00012345"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {1.5f, "1.5"},
        {-1.5f, "-1.5"},
        {1e8f, "100000000"},
        {123456784.0f, "123456780"}, // seven shortest digits with exponent 8
        {999999940.0f, "999999940"},
        {1e9f, "1E+09"},
        {1.5e-10f, "1.5E-10"},
        {1.25e10f, "1.25E+10"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235E+38"},
        {1.17549435e-38f, "1.1754944E-38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {0.3f, "0.3"},
        {1.0f / 3.0f, "0.33333334"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {infinity, "Infinity"},
        {-infinity, "-Infinity"},
    };
    for (const FloatCase& c : cases) {
        EXPECT_EQ(Single::ToString(c.value), c.expected) << c.expected;
    }
}

TEST(NumberFormattingTests, DoubleToStringPicksPlainOrExponentForm) {
    // The upper switch lies higher than for float: 1e15 is plain and 1e16 is not. 9007199254740993
    // is 2^53 + 1, which a double cannot hold, so the literal itself already rounds to the even
    // neighbour ending in 992.
    const std::vector<DoubleCase> cases = {
        {1e15, "1000000000000000"},
        {1e16, "1E+16"},
        {1e100, "1E+100"},
        {1e-300, "1E-300"},
        {0.1, "0.1"},
        {0.1f, "0.10000000149011612"},
        {123456789012345.6, "123456789012345.6"},
        {9007199254740993.0, "9007199254740992"},
        {0.0001, "0.0001"},
        {-0.00001, "-1E-05"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {-0.0, "-0"},
        {2.5, "2.5"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const DoubleCase& c : cases) {
        EXPECT_EQ(Double::ToString(c.value), c.expected) << c.expected;
    }
}

// Significant digits of a formatted number: the digits before any exponent without leading and
// trailing zeros (a shortest digit string never ends in zero; plain forms pad with zeros).
int SignificantDigits(const std::string& text) {
    std::string digits;
    // Without an 'E', find returns npos and substr takes the whole text. Signs and the point are
    // skipped, as are zeros before the first other digit: "0.00012345" gives 5, "100" gives 1 and
    // "0" gives 0.
    for (const char c : text.substr(0, text.find('E'))) {
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) {
            digits += c;
        }
    }
    const std::size_t last = digits.find_last_not_of('0');
    return last == std::string::npos ? 0 : static_cast<int>(last + 1);
}

// Checks that text reads back to the same bits and that no text with one digit fewer does.
template <typename T>
void ExpectShortestRoundTrip(T value, const std::string& text) {
    T parsed{};
    bool ok = false;
    if constexpr (sizeof(T) == 4) {
        ok = Single::TryParse(text, parsed);
    } else {
        ok = Double::TryParse(text, parsed);
    }
    ASSERT_TRUE(ok) << text;
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    // Bits are compared because == would accept 0 for -0.
    ASSERT_EQ(std::bit_cast<Bits>(parsed), std::bit_cast<Bits>(value)) << text;
    const int digits = SignificantDigits(text);
    if (digits > 1) {
        char shorter[64];
        // "%.*e" prints one digit before the point and the given number after it, so digits - 2
        // yields digits - 1 in total. For 0.33333334, with 8 digits, precision 6 prints
        // 3.333333e-01. Texts with one digit or none are skipped, having nothing to shorten.
        // Widening a float to double is exact, so the same value is printed.
        std::snprintf(shorter, sizeof shorter, "%.*e", digits - 2, static_cast<double>(value));
        T reread{};
        if constexpr (sizeof(T) == 4) {
            Single::TryParse(shorter, reread);
        } else {
            Double::TryParse(shorter, reread);
        }
        EXPECT_NE(reread, value) << text << " is not the shortest: " << shorter << " reads back too";
    }
}

TEST(NumberFormattingTests, SingleToStringIsTheShortestRoundTrip) {
    // Bit patterns spread over the whole float range, skipping NaNs and infinities.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isfinite(value)) {
            ExpectShortestRoundTrip(value, Single::ToString(value));
        }
    }
}

TEST(NumberFormattingTests, DoubleToStringIsTheShortestRoundTrip) {
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 bitsSource(20240607);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(bitsSource());
        if (std::isfinite(value)) {
            ExpectShortestRoundTrip(value, Double::ToString(value));
        }
    }
    // Random bit patterns mostly have extreme exponents, so this loop adds ordinary magnitudes and
    // crosses both switches between plain and exponent form.
    for (double value = 1e-5; value < 1e17; value *= 7.3) {
        ExpectShortestRoundTrip(value, Double::ToString(value));
    }
}

TEST(NumberFormattingTests, ToStringFixedDropsTrailingZerosAndNegativeZero) {
    // Zeros are dropped only after the point, so 100 keeps its own. The sign goes when rounding
    // leaves zero, as with -0.4 at no decimals, but -0.6 rounds to -1. NaN and infinities are
    // spelled in lower case here, unlike in ToString.
    const std::vector<std::tuple<double, std::int32_t, const char*>> cases = {
        {2.5, 3, "2.5"},
        {3.0, 3, "3"},
        {-0.001, 2, "0"},
        {-0.0, 2, "0"},
        {-0.0, 0, "0"},
        {-0.4, 0, "0"},
        {-0.6, 0, "-1"},
        {100.0, 0, "100"},
        {100.0, 2, "100"},
        {0.125, 2, "0.12"}, // correctly rounded: 0.125 is exact, ties to even
        {1.005, 2, "1"},    // 1.005 is just below 1.005
        {-12.3456, 2, "-12.35"},
        {1e20, 1, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
        {std::numeric_limits<double>::infinity(), 2, "inf"},
        {-std::numeric_limits<double>::infinity(), 2, "-inf"},
    };
    for (const auto& [value, decimals, expected] : cases) {
        EXPECT_EQ(Double::ToStringFixed(value, decimals), expected) << expected;
    }
}

} // namespace
} // namespace Qor
