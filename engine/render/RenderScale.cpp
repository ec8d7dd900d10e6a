/*
 * Turns a window size and a scale in percent into a target size, dropping fractions at each step.
 */
#include "engine/render/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace Qor::Engine::Render {
namespace {

constexpr float FullHdPixels = 2073600.0f; // 1920 x 1080

std::int32_t ScaleSide(std::uint32_t side, std::uint32_t scale) {
    // Multiplying before dividing keeps the precision: 1279 x 75 / 100 gives 959. A side of 0 is
    // raised to 1 below.
    std::uint32_t scaled = side * scale / 100u;
    return static_cast<std::int32_t>(std::clamp<std::uint32_t>(scaled, 1u, MaxTargetSide));
}

} // namespace

std::int32_t AutoRenderScale(std::int32_t width, std::int32_t height) {
    float pixels = static_cast<float>(width) * static_cast<float>(height);
    // A zero side stops here, before the division.
    if (!(pixels > 0.0f)) {
        return 100;
    }
    float x = std::sqrt(FullHdPixels / pixels) * 100.0f;
    if (x >= 2147483648.0f) {
        return 100;
    }
    // 2560 x 1440 gives sqrt(0.5625) x 100 = 75; 3840 x 2160 gives 50, the lower limit.
    return std::clamp(static_cast<std::int32_t>(x), 50, 100);
}

TargetSize ScaledTargetSize(std::uint32_t width, std::uint32_t height, std::int32_t scale) {
    if (scale == 0) {
        scale = AutoRenderScale(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    }
    auto s = static_cast<std::uint32_t>(scale);
    return {ScaleSide(width, s), ScaleSide(height, s)};
}

} // namespace Qor::Engine::Render
