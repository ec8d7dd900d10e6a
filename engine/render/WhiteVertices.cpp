// Which vertex buffers hold opaque white vertices.

#include "engine/render/WhiteVertices.h"

#include <algorithm>

namespace Qor::Engine::Render {

// The search stops at the first vertex that is not opaque white, and its index is the count; an
// empty span gives 0.
std::int64_t WhitePrefix(std::span<const Vertex> vertices) {
    const auto notWhite = std::find_if(vertices.begin(), vertices.end(), [](const Vertex& v) {
        return v.R != 255 || v.G != 255 || v.B != 255 || v.A != 255;
    });
    return notWhite - vertices.begin();
}

void WhiteVertices::Written(std::int32_t buffer, std::span<const Vertex> vertices) {
    const std::int64_t white = WhitePrefix(vertices);
    // A buffer not seen before starts at 0. With an old prefix of 10, writing 4 white vertices
    // keeps 10, while a coloured third vertex cuts it to 2.
    std::int64_t& prefix = Prefixes[buffer];
    const auto written = static_cast<std::int64_t>(vertices.size());
    // White throughout, the new vertices join the old white run that reached past them.
    prefix = white == written ? std::max(prefix, written) : white;
}

void WhiteVertices::ReleaseFrom(std::int32_t buffer) {
    std::erase_if(Prefixes, [buffer](const auto& entry) { return entry.first >= buffer; });
}

bool WhiteVertices::AreWhite(std::int32_t buffer, std::int32_t first, std::int32_t count) const {
    const auto found = Prefixes.find(buffer);
    if (found == Prefixes.end() || first < 0 || count < 0) {
        return false;
    }
    // Adding in 64 bits keeps a large first and count from overflowing. Unknown buffers were
    // already answered with false.
    return static_cast<std::int64_t>(first) + count <= found->second;
}

} // namespace Qor::Engine::Render
