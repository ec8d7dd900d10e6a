/*
 * Picks the colour format of the frame's targets from the swapchain's, and undoes that choice for
 * pixels read back.
 */
#include "engine/render/ColourFormat.h"

#include <cstddef>
#include <utility>

namespace Qor::Engine::Render {

SDL_GPUTextureFormat FrameColourFormat(SDL_GPUTextureFormat swapchain) {
    return swapchain == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM ? SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM
                                                             : SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
}

void ToRgbaOrder(SDL_GPUTextureFormat format, std::span<std::uint8_t> pixels) {
    if (format != SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM) {
        return;
    }
    // Swaps blue and red in each four-byte pixel; leftover bytes at the end stay untouched.
    for (std::size_t p = 0; p + 3 < pixels.size(); p += 4) {
        std::swap(pixels[p], pixels[p + 2]);
    }
}

} // namespace Qor::Engine::Render
