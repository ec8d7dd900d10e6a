#pragma once
// Which vertex buffers hold opaque white vertices, as a count of leading vertices known to be
// white per buffer. A draw of white vertices without a tint may take a palette program that reads
// no vertex colour and no tint: multiplying by exact ones changes no colour.

#include "engine/render/Vertex.h"

#include <cstdint>
#include <span>
#include <unordered_map>

namespace Qor::Engine::Render {

class WhiteVertices {
public:
    // The buffer's vertices from the first on replaced by these; those after them are kept.
    void Written(std::int32_t buffer, std::span<const Vertex> vertices);
    // Buffers of this id and above released.
    void ReleaseFrom(std::int32_t buffer);
    void Clear() { Prefixes.clear(); }

    // Every vertex of [first, first + count) is known to be white.
    bool AreWhite(std::int32_t buffer, std::int32_t first, std::int32_t count) const;

private:
    std::unordered_map<std::int32_t, std::int64_t> Prefixes;
};

// The count of leading vertices whose colour is opaque white.
std::int64_t WhitePrefix(std::span<const Vertex> vertices);

} // namespace Qor::Engine::Render
