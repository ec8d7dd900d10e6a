#pragma once
// The key of one RGBA texture array: the index texture, the palette and the number of layers
// (the frames of an animated texture). Keys order by texture, then palette, then layers.

#include "engine/render/Material.h"

#include <algorithm>
#include <compare>
#include <cstdint>

namespace Qor::Engine::Render {

struct ArrayKey {
    std::int32_t Texture = 0;
    std::int32_t Palette = 0;
    std::int32_t Layers = 1;

    friend constexpr auto operator<=>(const ArrayKey&, const ArrayKey&) = default;
};

// (Texture, Palette, max(Frames, 1)) of the material.
constexpr ArrayKey KeyOf(const Material& material) {
    return {material.Texture, material.Palette, std::max(material.Frames, 1)};
}

} // namespace Qor::Engine::Render
