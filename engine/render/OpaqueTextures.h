#pragma once
// Which index textures hold no transparent texel (index 0). Their still draws take a palette
// program without the discard, whose colours are the same. A texture counts as opaque only while
// every texel written to it is known: an update of part of it can add transparent texels but
// never proves the rest opaque.

#include "runtime/io/Bytes.h"

#include <cstdint>
#include <unordered_map>

namespace Qor::Engine::Render {

class OpaqueTextures {
public:
    // The whole texture written (on creation), or the region from its top left corner (an update).
    void Written(std::int32_t id, std::int32_t width, std::int32_t height, Formats::ByteSpan indices);
    void Updated(std::int32_t id, std::int32_t width, std::int32_t height, Formats::ByteSpan indices);
    // Textures of this id and above released.
    void ReleaseFrom(std::int32_t id);
    void Clear() { Textures.clear(); }

    bool IsOpaque(std::int32_t id) const;

private:
    struct Entry {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        bool Opaque = false;
    };
    std::unordered_map<std::int32_t, Entry> Textures;
};

// No texel of the indices is 0.
bool HasNoTransparentIndex(Formats::ByteSpan indices);

} // namespace Qor::Engine::Render
