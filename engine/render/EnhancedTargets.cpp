/*
 * Works out sizes, mip level counts and sample counts for render targets from the frame size and
 * settings.
 */
#include "engine/render/EnhancedTargets.h"

#include <algorithm>
#include <bit>

namespace Qor::Engine::Render {
namespace {

constexpr std::int32_t MaxSceneLevels = 6;

} // namespace

std::int32_t ShadowMapSize(Quality quality) {
    return quality == Quality::Mobile ? 1024 : 2048;
}

TargetSize OcclusionSize(std::int32_t width, std::int32_t height, Quality quality) {
    // Halves on Mobile, rounding up: 1921 by 1080 becomes 961 by 540.
    std::int32_t s = quality == Quality::Mobile ? 1 : 0;
    return {(width + s) >> s, (height + s) >> s};
}

std::int32_t SceneColourLevels(std::int32_t width, std::int32_t height) {
    // The shorter side decides, taken as at least 1: 20 gives 5 levels, 1080 would give 11 and is
    // cut to 6.
    auto side = static_cast<std::uint32_t>(std::max(std::min(width, height), 1));
    auto levels = static_cast<std::int32_t>(std::bit_width(side)); // floor(log2(side)) + 1
    return std::min(levels, MaxSceneLevels);
}

std::int32_t RequestedSamples(std::int32_t antialiasing) {
    switch (antialiasing) {
    case 2:
        return 4;
    case 1:
        return 2;
    default:
        return 1;
    }
}

std::int32_t ChooseSampleCount(std::int32_t antialiasing, const std::function<bool(std::int32_t)>& supported) {
    std::int32_t samples = RequestedSamples(antialiasing);
    // Falls from 4 to 2 to 1; a count of 1 is accepted without asking.
    while (samples > 1 && !supported(samples)) {
        samples /= 2;
    }
    return samples;
}

} // namespace Qor::Engine::Render
