/*
 * Turns floating-point numbers into text. Both ToString methods share FormatShortest, which deals
 * with NaN, infinity and the sign, splits the magnitude into its shortest round-trip digits and an
 * exponent, and lays them out as plain or exponent form. ToStringFixed goes its own way through
 * fmt and trims the result.
 */
#include "runtime/NumberFormatting.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Qor {
namespace {

// Largest decimal exponent still written as plain digits.
constexpr int PlainExponentLimitSingle = 8;
// 1e15 is written as 1000000000000000, 1e16 as 1E+16.
constexpr int PlainExponentLimitDouble = 15;

// Long enough for a sign, 17 digits, a point, four leading zeros and an exponent of three digits.
using NumberBuffer = std::array<char, 48>;

// The shortest round-trip digits d1 d2 ... dn and the exponent e with value = d1.d2...dn x 10^e.
struct ShortestDigits {
    std::array<char, 24> digits;
    int count = 0;
    int exponent = 0;
};

// Takes only finite values without a sign: a minus would be stored as a digit, and the loop relies
// on finding an 'e'. 1234.5 gives 1.2345e+03, so digits 12345, count 5 and exponent 3.
template <typename T>
ShortestDigits ToShortestDigits(T magnitude) {
    // The scientific form without a precision is the shortest round trip: d[.ddd]e(+|-)XX.
    std::array<char, 40> scientific;
    const auto result = std::to_chars(scientific.data(), scientific.data() + scientific.size(), magnitude,
                                      std::chars_format::scientific);
    ShortestDigits shortest;
    const char* p = scientific.data();
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            shortest.digits[shortest.count++] = *p;
        }
    }
    ++p; // 'e'
    const bool negativeExponent = *p == '-';
    ++p; // exponent sign
    // The sign is skipped by hand because from_chars does not accept a plus.
    std::from_chars(p, result.ptr, shortest.exponent);
    if (negativeExponent) {
        shortest.exponent = -shortest.exponent;
    }
    return shortest;
}

char* Append(char* out, const char* text, int count) {
    std::memcpy(out, text, static_cast<std::size_t>(count));
    return out + count;
}

char* AppendRepeated(char* out, char c, int count) {
    std::memset(out, c, static_cast<std::size_t>(count));
    return out + count;
}

char* WriteExponentForm(char* out, const ShortestDigits& d) {
    *out++ = d.digits[0];
    if (d.count > 1) {
        *out++ = '.';
        out = Append(out, d.digits.data() + 1, d.count - 1);
    }
    *out++ = 'E';
    *out++ = d.exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(d.exponent);
    // Pads the exponent to two digits: 1.5E-07, but 1E+100.
    if (magnitude < 10) {
        *out++ = '0';
    }
    return std::to_chars(out, out + 4, magnitude).ptr;
}

char* WritePlainForm(char* out, const ShortestDigits& d) {
    if (d.exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        // 0.0015 has digits 15 and exponent -3, so two zeros follow the point.
        out = AppendRepeated(out, '0', -d.exponent - 1);
        return Append(out, d.digits.data(), d.count);
    }
    const int integerDigits = d.exponent + 1;
    // 1200 has digits 12 and four integer digits, so two zeros are added.
    if (integerDigits >= d.count) {
        out = Append(out, d.digits.data(), d.count);
        return AppendRepeated(out, '0', integerDigits - d.count);
    }
    out = Append(out, d.digits.data(), integerDigits);
    *out++ = '.';
    return Append(out, d.digits.data() + integerDigits, d.count - integerDigits);
}

template <typename T>
std::string FormatShortest(T value, int plainExponentLimit) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    NumberBuffer buffer;
    char* out = buffer.data();
    // Reads the sign bit instead of comparing with zero, so negative zero becomes "-0".
    if (std::signbit(value)) {
        *out++ = '-';
    }
    const ShortestDigits digits = ToShortestDigits(std::fabs(value));
    const bool plain = digits.exponent >= -4 && digits.exponent <= plainExponentLimit;
    out = plain ? WritePlainForm(out, digits) : WriteExponentForm(out, digits);
    return std::string(buffer.data(), out);
}

} // namespace

std::string Single::ToString(float value) {
    return FormatShortest(value, PlainExponentLimitSingle);
}

std::string Double::ToString(double value) {
    return FormatShortest(value, PlainExponentLimitDouble);
}

std::string Double::ToStringFixed(double value, std::int32_t decimals) {
    std::string text = fmt::format("{:.{}f}", value, decimals);
    // Without a point the zeros are significant: 100 with no decimals must not shrink to 1. With
    // one, 2.50 becomes 2.5 and 3.00 becomes 3.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // -0.001 with two decimals is trimmed from -0.00 to -0, then loses its sign.
    if (text == "-0") {
        text = "0";
    }
    return text;
}

} // namespace Qor
