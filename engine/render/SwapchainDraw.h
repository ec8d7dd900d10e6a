#pragma once
// How a frame shown in a window reaches its swapchain image. Drawing straight into the image
// spares the full-frame copy at the end; it needs the image to take the passes' output as it is.

#include <cstdint>

namespace Qor::Engine::Render {

enum class SwapchainDraw : std::int32_t {
    Copy = 0,  // drawn off-screen, then copied or blitted into the image
    Gamma = 1, // drawn off-screen; the gamma pass writes its result into the image
    Scene = 2, // every pass draws into the image
};

// What decides it about the frame.
struct SwapchainFit {
    bool SameSize = false;          // the render target at the image's own size
    bool SameFormat = false;        // the targets' colour format is the image's
    bool SameCommandBuffer = false; // the passes are recorded where the image was acquired
    bool Screenshot = false;        // the finished frame is read back from its target
    bool GammaPass = false;         // the gamma pass reads the drawn frame as a texture
    bool KeepsBackground = false;   // the frame draws over the previous frame's contents

    friend constexpr bool operator==(const SwapchainFit&, const SwapchainFit&) = default;
};

// Scene when nothing needs an off-screen target; Gamma when only the gamma pass's source does
// (a kept background stays in that target); else Copy.
SwapchainDraw ChooseSwapchainDraw(const SwapchainFit& fit);

} // namespace Qor::Engine::Render
