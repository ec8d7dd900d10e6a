#pragma once
// The colour format of the frame's render targets. It follows the window's swapchain where that
// holds the same eight-bit channels in another order, so that the finished frame reaches the
// window in a plain copy rather than a converting blit; the values stored are the same either way.

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <span>

namespace Qor::Engine::Render {

// B8G8R8A8_UNORM for a swapchain of that format, else R8G8B8A8_UNORM.
SDL_GPUTextureFormat FrameColourFormat(SDL_GPUTextureFormat swapchain);

// Puts pixels read back from a target of the format into R, G, B, A byte order in place.
void ToRgbaOrder(SDL_GPUTextureFormat format, std::span<std::uint8_t> pixels);

} // namespace Qor::Engine::Render
