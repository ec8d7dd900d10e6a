/*
 * Keeps an untouched source palette and a working copy that Update rewrites from it. Brightness
 * and red are first rounded to whole steps, and those steps are the state that Tint uses later, so
 * loose colours follow the last Update.
 */
#include "game/fall/FallPalette.h"

#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Fall {
namespace {

constexpr float ByteScale = 255.0f;
constexpr std::int32_t LastEntry = 255;
constexpr std::int32_t LastReddened = 254;

// value x scale rounded to the nearest int (ties to even), for a value clamped to 0 ... 1; a NaN
// counts as 0.
std::int32_t Step(float value, float scale) {
    const float clamped = value >= 0 ? std::min(value, 1.0f) : 0.0f;
    return static_cast<std::int32_t>(std::nearbyint(clamped * scale));
}

// 255 + floor(e (x - 255) / 256): e = 256 keeps the channel, e = 0 makes it 255.
std::uint8_t Wash(std::int32_t channel, std::int32_t brightness) {
    const std::int32_t towardsWhite = brightness * (channel - LastEntry);
    // Channel 55 at brightness 128 gives -25600 / 256 = -100, so 155. Flooring matters for
    // negative fractions: channel 254 gives -0.5, floored to -1, and stays 254.
    const double step = static_cast<double>(towardsWhite) / FallPalette::FullBrightness;
    const auto floored = static_cast<std::int32_t>(std::floor(step));
    return static_cast<std::uint8_t>(LastEntry + floored);
}

} // namespace

FallPalette::FallPalette(Formats::ByteSpan colours) {
    if (colours.size() < Formats::Palette::ByteCount) {
        ThrowOutOfRange();
    }
    std::copy_n(colours.begin(), Formats::Palette::ByteCount, m_source.begin());
    m_working = m_source;
}

bool FallPalette::Update(float brightness, float red, bool keepColourZero) {
    const std::int32_t e = Step(brightness, FullBrightness);
    const std::int32_t g = Step(red, FullRed);
    if (e == m_brightness && g == m_red && keepColourZero == m_keepColourZero) {
        return false;
    }
    m_brightness = e;
    m_red = g;
    m_keepColourZero = keepColourZero;
    // Starting from the source keeps successive washes from adding up, and restores colour 0 when
    // the loop skips it.
    m_working = m_source;
    for (std::int32_t i = keepColourZero ? 1 : 0; i <= LastEntry; ++i) {
        std::uint8_t* colour = &m_working[static_cast<std::size_t>(i) * 4];
        if (i >= 1 && i <= LastReddened) {
            // The sum is an int and is capped before narrowing: 200 + 100 becomes 255 instead of
            // wrapping to 44.
            colour[0] = static_cast<std::uint8_t>(std::min(colour[0] + g, LastEntry));
        }
        for (std::size_t c = 0; c < 3; ++c) {
            colour[c] = Wash(colour[c], e);
        }
    }
    return true;
}

Engine::Render::Colour FallPalette::Tint(const Engine::Render::Colour& colour) const {
    const float s = static_cast<float>(m_brightness) / FullBrightness;
    const float red = std::min(colour.R + static_cast<float>(m_red) / ByteScale, 1.0f);
    return {red * s + (1 - s), colour.G * s + (1 - s), colour.B * s + (1 - s), colour.A};
}

Engine::Render::Colour FallPalette::ColourOf(std::int32_t entry) const {
    // An entry outside the palette takes the nearest end, 0 or 255.
    const std::size_t at = static_cast<std::size_t>(std::clamp(entry, 0, LastEntry)) * 4;
    return {m_working[at] / ByteScale, m_working[at + 1] / ByteScale, m_working[at + 2] / ByteScale, 1.0f};
}

} // namespace Qor::Game::Fall
