#pragma once
// Writing numbers as text, independent of the locale.

#include <cstdint>
#include <string>

namespace Qor {

namespace Single {

// The shortest text that reads back to the same float: plain digits for decimal exponents from
// -4 to 8, else the form d.dddE+XX; NaN, Infinity and -Infinity for the special values.
std::string ToString(float value);

} // namespace Single

namespace Double {

// As Single::ToString, with plain digits for decimal exponents from -4 to 15.
std::string ToString(double value);
// Fixed notation with the given number of decimals, trailing zeros and a trailing "." removed;
// "-0" becomes "0".
std::string ToStringFixed(double value, std::int32_t decimals);

} // namespace Double
} // namespace Qor
