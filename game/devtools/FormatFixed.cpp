/*
 * Rounds halves away from zero before fmt prints the number, because fmt alone would turn an exact
 * half such as 0.25 into 0.2.
 */
#include "game/devtools/FormatFixed.h"

#include <fmt/format.h>

#include <cmath>

namespace Qor::Game::DevTools {

std::string FormatFixed(double value, std::string_view pattern) {
    const std::size_t point = pattern.find('.');
    // For "0.00" this is 4 - 1 - 1 = 2 decimals.
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(pattern.size() - point - 1);
    const double factor = std::pow(10.0, decimals);
    return fmt::format("{:.{}f}", std::round(value * factor) / factor, decimals);
}

} // namespace Qor::Game::DevTools
