#pragma once
// The one-line descriptions of the build, the GPU, the display, the screen layout and the look that
// the game prints, so that a log tells on what machine and in what mode a run happened. None of
// them prints by itself.

#include "engine/diagnostics/BuildInfo.h"
#include "engine/diagnostics/DisplayStatus.h"
#include "engine/platform/TouchControls.h"
#include "engine/render/Quality.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Engine::Diagnostics::SystemReport {

// "QOR SDL 2.0.0 | gcc 12.2.0 | SDL 3.2.10".
std::string Banner(const BuildInfo& build);
// "GPU: NAME (BACKEND via SDL_GPU)", with ", driver TEXT" when the driver is known.
std::string GpuLine(const Render::DeviceInfo& gpu);
std::string DisplayLine(const DisplayStatus& status);
// The window's density and safe area (window units), the render scale (0: automatic for the
// window's size) and the quality.
std::string LayoutLine(float unitsPerMillimetre, const Platform::TouchRect& safeArea, std::int32_t renderScale,
                       std::int32_t windowWidth, std::int32_t windowHeight, Render::Quality quality);
// The look (0 Original, 1 Enhanced) and the keys of the enabled mods.
std::string LookLine(std::int32_t look, const std::vector<std::string>& mods);
// The developer overlay's two status lines.
std::vector<std::string> StatusLine(const Render::DeviceInfo& gpu, const DisplayStatus& status);

} // namespace Qor::Engine::Diagnostics::SystemReport
