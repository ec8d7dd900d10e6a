#include "engine/render/SwapchainDraw.h"

namespace Qor::Engine::Render {

SwapchainDraw ChooseSwapchainDraw(const SwapchainFit& fit) {
    // A screenshot reads its target back, which the swapchain image does not allow.
    if (!fit.SameSize || !fit.SameFormat || !fit.SameCommandBuffer || fit.Screenshot) {
        return SwapchainDraw::Copy;
    }
    if (fit.GammaPass) {
        return SwapchainDraw::Gamma;
    }
    // The swapchain's images take turns: the one acquired does not hold the previous frame.
    return fit.KeepsBackground ? SwapchainDraw::Copy : SwapchainDraw::Scene;
}

} // namespace Qor::Engine::Render
