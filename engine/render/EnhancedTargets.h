#pragma once
// Sizes of the Enhanced passes' off-screen targets, and the choice of the anti-aliasing
// sample count from the setting and what the device supports.

#include "engine/render/Quality.h"
#include "engine/render/RenderScale.h"

#include <cstdint>
#include <functional>

namespace Qor::Engine::Render {

// The square shadow map's side: 1024 at Mobile quality, else 2048.
std::int32_t ShadowMapSize(Quality quality);
// The occlusion target: half the render target rounded up at Mobile quality, else its size.
TargetSize OcclusionSize(std::int32_t width, std::int32_t height, Quality quality);
// Mip levels of the lit pass's colour: floor(log2(min side)) + 1, at most 6.
std::int32_t SceneColourLevels(std::int32_t width, std::int32_t height);

// Samples the anti-aliasing setting asks for: 2 gives 4, 1 gives 2, anything else 1.
std::int32_t RequestedSamples(std::int32_t antialiasing);
// The asked count, halved while supported(count) says no; 2 unsupported gives 1.
std::int32_t ChooseSampleCount(std::int32_t antialiasing, const std::function<bool(std::int32_t)>& supported);

} // namespace Qor::Engine::Render
