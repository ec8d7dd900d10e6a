/*
 * Fills 768-byte RGB palettes with ramps, runs of entries that go from a dark to a light colour.
 * FillRamp sets the colours of a ramp and Ramp::At finds the entry for a brightness, so drawing
 * code can pick shades without knowing the colours. The level palette is laid over the system one,
 * and the arena's colours are a cut from a palette of their own.
 */
#include "tools/demo/DemoPalette.h"

#include <algorithm>
#include <cmath>

namespace Qor::Demo {
namespace {

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, float t) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

std::uint8_t Shift(std::uint8_t value, std::int32_t by) {
    return static_cast<std::uint8_t>(std::clamp(value + by, 0, 255));
}

} // namespace

// Brightness outside 0 to 1 is held at the ends. For a ramp of 192 entries from 64, 0 gives 64,
// 0.5 gives 160 and 1 gives 255.
std::uint8_t Ramp::At(float t) const {
    const float clamped = std::clamp(t, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(First + std::lround(clamped * static_cast<float>(Count - 1)));
}

// Writes in place without a bounds check, so the ramp must end within the palette. Both end
// colours are reached exactly.
void FillRamp(Bytes& rgb, Ramp ramp, Rgb dark, Rgb light) {
    for (std::size_t i = 0; i < ramp.Count; ++i) {
        // A ramp of one entry takes the light colour, which avoids dividing zero by zero.
        const float t = ramp.Count == 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(ramp.Count - 1);
        const std::size_t at = (ramp.First + i) * 3;
        rgb[at + 0] = Mix(dark.R, light.R, t);
        rgb[at + 1] = Mix(dark.G, light.G, t);
        rgb[at + 2] = Mix(dark.B, light.B, t);
    }
}

Bytes SystemPaletteRgb() {
    Bytes rgb(768, 0);
    FillRamp(rgb, Colours::Grey, {24, 24, 28}, {255, 255, 255});
    FillRamp(rgb, Colours::Gold, {60, 30, 0}, {255, 236, 140});
    FillRamp(rgb, Colours::Red, {70, 0, 0}, {255, 90, 70});
    FillRamp(rgb, Colours::Green, {0, 50, 10}, {120, 255, 120});
    FillRamp(rgb, Colours::Blue, {0, 20, 80}, {110, 180, 255});
    FillRamp(rgb, Colours::Skin, {90, 50, 30}, {250, 200, 160});
    // The rest: a night-blue backdrop ramp for pictures drawn over the system colours.
    FillRamp(rgb, {64, 192}, {4, 6, 20}, {60, 80, 150});
    return rgb;
}

Bytes ArenaColoursRgb(std::int32_t tint) {
    Bytes rgb(768, 0);
    FillRamp(rgb, Colours::Brick, {60, 18, 10}, {220, 120, 90});
    FillRamp(rgb, Colours::Tile, {30, 40, 50}, {210, 220, 225});
    FillRamp(rgb, Colours::Metal, {30, 34, 40}, {190, 200, 215});
    FillRamp(rgb, Colours::Wood, {50, 28, 10}, {210, 150, 80});
    FillRamp(rgb, Colours::Grass, {10, 40, 8}, {130, 210, 70});
    FillRamp(rgb, Colours::Water, {5, 30, 70}, {90, 180, 240});
    FillRamp(rgb, Colours::Crate, {70, 50, 10}, {240, 200, 60});
    // Keeps entries 64 to 175, so the result is 336 bytes and its first triplet is entry 64.
    Bytes arena(rgb.begin() + 64 * 3, rgb.begin() + 176 * 3);
    for (std::size_t i = 0; i < arena.size(); i += 3) {
        // A positive tint warms the colours and a negative one cools them, with green unchanged.
        // Tint 5 turns (60, 18, 10) into (80, 18, 0), the blue stopping at 0 instead of wrapping
        // round.
        arena[i] = Shift(arena[i], tint * 4);
        arena[i + 2] = Shift(arena[i + 2], -tint * 3);
    }
    return arena;
}

// The sky and cloud ramps go in after the system colours because they replace entries already
// filled there. Low positions on the sky ramp are the zenith, high ones the horizon.
Bytes LevelPaletteRgb(Rgb zenith, Rgb horizon) {
    Bytes rgb = SystemPaletteRgb();
    FillRamp(rgb, Colours::Sky, zenith, horizon);
    FillRamp(rgb, Colours::Cloud, {160, 170, 190}, {255, 255, 255});
    return rgb;
}

} // namespace Qor::Demo
