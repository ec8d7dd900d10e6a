/*
 * Converts colours between linear and sRGB with a plain power curve.
 */
#include "game/mods/ColorSpace.h"

#include <cmath>

namespace Qor::Game::Mods {

namespace {

constexpr float ToLinearExponent = 2.2f;
constexpr float ToSrgbExponent = 1.0f / 2.2f;

// 0 and 1 map to themselves; a negative component becomes not-a-number.
Rgba RaiseColour(const Rgba& color, float exponent) {
    return {std::pow(color[0], exponent), std::pow(color[1], exponent), std::pow(color[2], exponent), color[3]};
}

} // namespace

// 0.5 becomes about 0.73.
Rgba LinearToSrgb(const Rgba& color) {
    return RaiseColour(color, ToSrgbExponent);
}

Rgba SrgbToLinear(const Rgba& color) {
    return RaiseColour(color, ToLinearExponent);
}

} // namespace Qor::Game::Mods
