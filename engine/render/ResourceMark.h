#pragma once
// Counts of renderer textures and vertex buffers at some moment. Ids are dense and handed out in
// creation order, so everything made later lies at or above the mark.

#include <cstdint>

namespace Qor::Engine::Render {

struct ResourceMark {
    std::int32_t TextureCount = 0;
    std::int32_t BufferCount = 0;

    friend constexpr bool operator==(const ResourceMark&, const ResourceMark&) = default;
};

} // namespace Qor::Engine::Render
