#pragma once
// The number text of the performance log and the developer overlay.

#include <string>
#include <string_view>

namespace Qor::Game::DevTools {

// The value with as many decimals as the pattern ("0", "0.0", "0.00") has after its point, rounded
// with halves away from zero: 16.6667 with "0.0" is 16.7, 0.25 with "0.0" is 0.3, 59.5 with "0" is 60.
std::string FormatFixed(double value, std::string_view pattern);

} // namespace Qor::Game::DevTools
