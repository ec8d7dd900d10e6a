#pragma once
// Reading numbers from text, independent of the locale: "." is always the decimal point and
// white space around the number is ignored.

#include <cstdint>
#include <string_view>

namespace Qor {

namespace Int32 {

// An optional single "+", then an optional "-" and decimal digits that fit 32 bits.
bool TryParse(std::string_view text, std::int32_t& value);
// Hexadecimal digits without sign or prefix, up to FFFFFFFF, kept as their bit pattern.
bool TryParseHex(std::string_view text, std::int32_t& value);
// As TryParse; a failure throws FormatException "Not an integer: '{}'" with the text as given.
std::int32_t Parse(std::string_view text);

} // namespace Int32

namespace Double {

// The words NaN, Infinity and -Infinity (any case) and the infinity sign, or what the C
// library's decimal conversion in the "C" locale reads when it reads the whole text.
bool TryParse(std::string_view text, double& value);

} // namespace Double

namespace Single {

// Double::TryParse, then rounded to the nearest float (so values beyond the range read as infinity).
bool TryParse(std::string_view text, float& value);
// As TryParse; a failure throws FormatException "Not a number: '{}'" with the text as given.
float Parse(std::string_view text);

} // namespace Single
} // namespace Qor
