// Which index textures hold no transparent texel.

#include "engine/render/OpaqueTextures.h"

#include <algorithm>

namespace Qor::Engine::Render {

// An empty span counts as opaque, since the search finds no 0 in it.
bool HasNoTransparentIndex(Formats::ByteSpan indices) {
    return std::find(indices.begin(), indices.end(), std::uint8_t{0}) == indices.end();
}

void OpaqueTextures::Written(std::int32_t id, std::int32_t width, std::int32_t height, Formats::ByteSpan indices) {
    // Replaces whatever was recorded under this id, so a reused id starts afresh.
    Textures[id] = {width, height, HasNoTransparentIndex(indices)};
}

void OpaqueTextures::Updated(std::int32_t id, std::int32_t width, std::int32_t height, Formats::ByteSpan indices) {
    auto found = Textures.find(id);
    // An id that was not recorded stays unknown, and IsOpaque answers no for it.
    if (found == Textures.end()) {
        return;
    }
    Entry& entry = found->second;
    const bool whole = width >= entry.Width && height >= entry.Height;
    const bool opaque = HasNoTransparentIndex(indices);
    // An 8 x 8 update without a 0 leaves a non-opaque 16 x 16 texture non-opaque; one with a 0
    // clears the flag of an opaque texture.
    entry.Opaque = whole ? opaque : entry.Opaque && opaque;
}

void OpaqueTextures::ReleaseFrom(std::int32_t id) {
    std::erase_if(Textures, [id](const auto& entry) { return entry.first >= id; });
}

bool OpaqueTextures::IsOpaque(std::int32_t id) const {
    auto found = Textures.find(id);
    return found != Textures.end() && found->second.Opaque;
}

} // namespace Qor::Engine::Render
