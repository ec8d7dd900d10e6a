#include "runtime/text/NumberFormatting.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Qor {
namespace {

// Largest decimal exponent still written as plain digits.
constexpr int PlainExponentLimitSingle = 8;
constexpr int PlainExponentLimitDouble = 15;

// Long enough for a sign, 17 digits, a point, four leading zeros and an exponent of three digits.
using NumberBuffer = std::array<char, 48>;

// Below this magnitude the to-chars conversion without a format writes the shortest digits in
// whichever of the fixed and scientific forms is shorter; it picks the fixed form only for
// decimal exponents from -4 to 7 (floats) or 15 (doubles), where the fixed form is exactly the
// plain form written here. At or above it, the fixed form would write a large integer exactly
// rather than its shortest digits, so those values are converted in the scientific form.
template <typename T>
constexpr T ExactIntegerLimit = sizeof(T) == 4 ? T(16777216.0) : T(9007199254740992.0);

// The "e" of a to-chars text, or null for the fixed form. To-chars writes at least two exponent
// digits and at most three ("e-05", "e+100"), so the mark stands four or five bytes from the end.
char* FindExponentMark(char* first, char* last) {
    const std::ptrdiff_t length = last - first;
    if (length >= 4 && last[-4] == 'e') {
        return last - 4;
    }
    if (length >= 5 && last[-5] == 'e') {
        return last - 5;
    }
    return nullptr;
}

// The decimal exponent of a to-chars exponent part such as "+08", "-05" or "+100".
int ReadExponent(const char* text, const char* end) {
    const bool negative = *text == '-';
    int exponent = 0;
    for (const char* p = text + 1; p != end; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    return negative ? -exponent : exponent;
}

char* Append(char* out, const char* text, std::ptrdiff_t count) {
    std::memcpy(out, text, static_cast<std::size_t>(count));
    return out + count;
}

char* AppendZeros(char* out, int count) {
    std::memset(out, '0', static_cast<std::size_t>(count));
    return out + count;
}

// Writes the plain form of the scientific text digits d1 [. d2...dn] (the "e" part cut off) with
// decimal exponent e, which lies from -4 to the plain limit.
char* WritePlainForm(char* out, const char* scientific, const char* digitsEnd, int exponent) {
    std::array<char, 24> digits;
    int count = 0;
    for (const char* p = scientific; p != digitsEnd; ++p) {
        if (*p != '.') {
            digits[static_cast<std::size_t>(count++)] = *p;
        }
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = AppendZeros(out, -exponent - 1);
        return Append(out, digits.data(), count);
    }
    const int integerDigits = exponent + 1;
    if (integerDigits >= count) {
        out = Append(out, digits.data(), count);
        return AppendZeros(out, integerDigits - count);
    }
    out = Append(out, digits.data(), integerDigits);
    *out++ = '.';
    return Append(out, digits.data() + integerDigits, count - integerDigits);
}

// The text of a to-chars scientific form "d.ddde+XX" in the form the exponent asks for.
std::string FromScientific(NumberBuffer& text, char* end, char* exponentMark, int plainExponentLimit) {
    const int exponent = ReadExponent(exponentMark + 1, end);
    if (exponent < -4 || exponent > plainExponentLimit) {
        *exponentMark = 'E'; // to-chars already writes the sign and at least two exponent digits
        return std::string(text.data(), end);
    }
    NumberBuffer plain;
    char* out = plain.data();
    const char* digits = text.data();
    if (*digits == '-') {
        *out++ = *digits++;
    }
    out = WritePlainForm(out, digits, exponentMark, exponent);
    return std::string(plain.data(), out);
}

template <typename T>
std::string FormatShortest(T value, int plainExponentLimit) {
    NumberBuffer text;
    char* const first = text.data();
    char* const last = first + text.size();
    // Below the limit (a test that NaN and the infinities fail too) the to-chars text is either
    // the plain form already or a scientific form to rewrite.
    if (std::fabs(value) < ExactIntegerLimit<T>) [[likely]] {
        char* const end = std::to_chars(first, last, value).ptr;
        char* const exponentMark = FindExponentMark(first, end);
        if (exponentMark == nullptr) [[likely]] {
            return std::string(first, end);
        }
        return FromScientific(text, end, exponentMark, plainExponentLimit);
    }
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char* const end = std::to_chars(first, last, value, std::chars_format::scientific).ptr;
    return FromScientific(text, end, FindExponentMark(first, end), plainExponentLimit);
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
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    if (text == "-0") {
        text = "0";
    }
    return text;
}

} // namespace Qor
