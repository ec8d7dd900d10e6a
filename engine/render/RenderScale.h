#pragma once
// The size of the frame's render target: the swapchain's size scaled by the render scale, or an
// automatic scale that keeps large windows near 1920 x 1080 pixels.

#include <cstdint>

namespace Qor::Engine::Render {

inline constexpr std::int32_t MaxTargetSide = 16384;

struct TargetSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend constexpr bool operator==(const TargetSize&, const TargetSize&) = default;
};

// 100 for windows of 1920 x 1080 pixels or fewer; otherwise sqrt(1920 x 1080 / (w x h)) x 100,
// clamped to [50, 100].
std::int32_t AutoRenderScale(std::int32_t width, std::int32_t height);

// Each side x scale / 100 (an unsigned 32-bit product), kept within [1, 16384]. A scale of 0
// means AutoRenderScale.
TargetSize ScaledTargetSize(std::uint32_t width, std::uint32_t height, std::int32_t scale);

} // namespace Qor::Engine::Render
