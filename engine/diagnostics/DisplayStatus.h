#pragma once
// The display and render state that the game reports whenever it changes: the desktop mode, the
// window, the render target and how frames are presented.

#include "engine/render/VSync.h"

#include <cstdint>
#include <string>

namespace Qor::Engine::Diagnostics {

struct DisplayStatus {
    // The desktop display mode of the window's display; 0 when unknown.
    std::int32_t DesktopWidth = 0;
    std::int32_t DesktopHeight = 0;
    float RefreshRate = 0;
    // In window units.
    std::int32_t WindowWidth = 0;
    std::int32_t WindowHeight = 0;
    // 0 windowed, 1 fullscreen, 2 exclusive fullscreen.
    std::int32_t FullscreenMode = 0;
    bool Hidden = false;
    std::int32_t TargetWidth = 0;
    std::int32_t TargetHeight = 0;
    // Texture format names without their prefix ("B8G8R8A8_UNORM", "D32_FLOAT").
    std::string SwapchainFormat;
    std::string DepthFormat;
    // Below 2: no multisampling.
    std::int32_t Samples = 0;
    Render::VSync PresentMode = Render::VSync::VSYNC;

    friend bool operator==(const DisplayStatus&, const DisplayStatus&) = default;
};

} // namespace Qor::Engine::Diagnostics
