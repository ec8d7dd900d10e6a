// The GPU layout of index textures.

#include "engine/render/IndexTexels.h"

namespace Qor::Engine::Render {

Formats::ByteVector IndexTexels(Formats::ByteSpan indices) {
    Formats::ByteVector texels(indices.size() * IndexTexelBytes);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        texels[i * IndexTexelBytes] = indices[i];
    }
    return texels;
}

} // namespace Qor::Engine::Render
