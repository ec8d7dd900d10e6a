#include "runtime/text/NumberParsing.h"

#include "runtime/core/Exceptions.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace Qor {
namespace {

std::string_view SkipOnePlus(std::string_view text) {
    return (!text.empty() && text.front() == '+') ? text.substr(1) : text;
}

// The "C" locale for the C library's conversion, made once and kept for the process (the C
// library holds "C" built in, so making it cannot fail).
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// strtod_l over a text that is not terminated: true when the conversion reads all of it.
bool ConvertWholeWithStrtod(std::string_view text, double& value) {
    std::array<char, 128> shortCopy;
    std::string longCopy;
    char* terminated = shortCopy.data();
    if (text.size() < shortCopy.size()) {
        std::memcpy(shortCopy.data(), text.data(), text.size());
        shortCopy[text.size()] = '\0';
    } else {
        longCopy.assign(text);
        terminated = longCopy.data();
    }
    char* end = nullptr;
    const double converted = strtod_l(terminated, &end, CLocale());
    if (end != terminated + text.size()) {
        return false;
    }
    value = converted;
    return true;
}

// The white space that strtod skips before a number in the "C" locale.
bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool StartsWithHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// What strtod_l in the "C" locale reads from the whole text, through the standard from-chars
// conversion, which reads the same numbers with the same rounding without needing a terminated
// copy: strtod's leading white space and "+" sign and its "0x" prefix of hexadecimal constants
// are taken off first. Values beyond the range of a double, which from-chars refuses while strtod
// gives infinity or the nearest denormal, go to strtod itself.
bool ConvertWhole(std::string_view text, double& value) {
    const char* const end = text.data() + text.size();
    // The usual text: a plain decimal number, read at once. A "0" may begin a hexadecimal
    // constant, which is left to the full path below.
    const std::size_t digit = text.front() == '-' ? 1 : 0;
    const bool plain = digit < text.size() && ((text[digit] >= '1' && text[digit] <= '9') || text[digit] == '.' ||
                                               (text[digit] == '0' && !StartsWithHexPrefix(text.substr(digit))));
    if (plain) [[likely]] {
        const std::from_chars_result result = std::from_chars(text.data(), end, value);
        if (result.ec == std::errc() && result.ptr == end) [[likely]] {
            return true;
        }
    }
    std::string_view rest = text;
    while (!rest.empty() && IsCSpace(rest.front())) {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // One sign only: from-chars would read a further "-", strtod reads none.
    if (rest.empty() || rest.front() == '+' || rest.front() == '-') {
        return false;
    }
    std::chars_format format = std::chars_format::general;
    if (StartsWithHexPrefix(rest)) {
        rest.remove_prefix(2);
        format = std::chars_format::hex;
        if (rest.empty() || rest.front() == '+' || rest.front() == '-') {
            return false; // strtod reads the "0" alone and stops at the "x"
        }
    }
    double converted = 0.0;
    const std::from_chars_result result = std::from_chars(rest.data(), end, converted, format);
    if (result.ec == std::errc::result_out_of_range) {
        return ConvertWholeWithStrtod(text, value);
    }
    if (result.ec != std::errc() || result.ptr != end) {
        return false;
    }
    value = negative ? -converted : converted;
    return true;
}

// The words that name the special values, compared ignoring ASCII case.
bool TryParseSpecialWord(std::string_view text, double& value) {
    static constexpr std::string_view InfinitySign = "\xE2\x88\x9E";
    // Every special word is 3, 4, 8 or 9 bytes long and starts with a letter, "-" or the sign's
    // first byte; numbers mostly do not, so they are let through at once.
    if (text.empty() || (text.front() >= '0' && text.front() <= '9') || text.front() == '.') {
        return false;
    }
    if (String::EqualsIgnoreCase(text, "NaN")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (String::EqualsIgnoreCase(text, "Infinity") || text == InfinitySign) {
        value = std::numeric_limits<double>::infinity();
    } else if (String::EqualsIgnoreCase(text, "-Infinity") || (text.size() == 4 && text.front() == '-' && text.substr(1) == InfinitySign)) {
        value = -std::numeric_limits<double>::infinity();
    } else {
        return false;
    }
    return true;
}

// The float nearest to value, with values beyond the float range rounding to the largest float
// or to infinity as IEEE rounding to nearest does (a plain conversion of them is undefined).
float RoundToFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    constexpr double firstToInfinity = 0x1.ffffffp127; // halfway between the largest float and 2^128
    const double magnitude = std::fabs(value);
    if (magnitude <= largest || std::isnan(value)) {
        return static_cast<float>(value);
    }
    const float rounded = magnitude >= firstToInfinity ? std::numeric_limits<float>::infinity()
                                                       : std::numeric_limits<float>::max();
    return std::signbit(value) ? -rounded : rounded;
}

// Double::TryParse, where Single::TryParse can have it inlined.
inline bool TryParseDouble(std::string_view text, double& value) {
    // Most texts have no white space around them: the trim is skipped for them.
    const bool untrimmed = !text.empty() && String::IsWhiteSpace(text.front()) | String::IsWhiteSpace(text.back());
    const std::string_view trimmed = untrimmed ? String::TrimView(text) : text;
    if (TryParseSpecialWord(trimmed, value)) {
        return true;
    }
    const std::string_view number = SkipOnePlus(trimmed);
    if (number.empty() || number.front() == ' ') {
        return false;
    }
    return ConvertWhole(number, value);
}

} // namespace

bool Int32::TryParse(std::string_view text, std::int32_t& value) {
    std::string_view digits = SkipOnePlus(String::TrimView(text));
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return false;
    }
    // Accumulates the magnitude; the limit is one more for negative values.
    const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
    std::int64_t magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            return false;
        }
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool Int32::TryParseHex(std::string_view text, std::int32_t& value) {
    std::string_view digits = String::TrimView(text);
    if (digits.empty()) {
        return false;
    }
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string_view::npos) {
        value = 0;
        return true;
    }
    digits.remove_prefix(firstNonZero);
    if (digits.size() > 8) {
        return false;
    }
    std::uint32_t bits = 0;
    for (const char c : digits) {
        const int digit = String::HexDigitValue(c);
        if (digit < 0) {
            return false;
        }
        bits = (bits << 4) | static_cast<std::uint32_t>(digit);
    }
    value = static_cast<std::int32_t>(bits);
    return true;
}

std::int32_t Int32::Parse(std::string_view text) {
    std::int32_t value = 0;
    if (!TryParse(text, value)) {
        throw FormatException(fmt::format("Not an integer: '{}'", text));
    }
    return value;
}

bool Double::TryParse(std::string_view text, double& value) {
    return TryParseDouble(text, value);
}

bool Single::TryParse(std::string_view text, float& value) {
    double wide = 0.0;
    if (!TryParseDouble(text, wide)) {
        return false;
    }
    value = RoundToFloat(wide);
    return true;
}

float Single::Parse(std::string_view text) {
    float value = 0.0f;
    if (!TryParse(text, value)) {
        throw FormatException(fmt::format("Not a number: '{}'", text));
    }
    return value;
}

} // namespace Qor
