#pragma once
// The material of one draw: which index and palette textures it samples, its tint, animation
// frames, draw kind and the per-kind extras. Materials compare field by field, floats exactly.

#include "engine/render/Colour.h"
#include "engine/render/DrawKind.h"

#include <cstdint>

namespace Qor::Engine::Render {

struct Material {
    std::int32_t Texture = -1; // index texture id, -1 for an untextured draw
    std::int32_t Palette = -1; // palette texture id
    Colour Tint;
    std::int32_t Frames = 1; // frames stacked one below the other; 0 or 1 for a still texture
    DrawKind Kind = DrawKind::Solid;
    float RowShift = 0;           // Mirror only: the panorama row shift
    std::int32_t Shading = 0;     // 0 the palette path, other values the Enhanced path
    std::int32_t Blend = 0;       // 0 alpha blending, 1 additive
    std::int32_t DepthOffset = 0; // pulls geometry towards the camera by DepthOffset / 256

    friend constexpr bool operator==(const Material&, const Material&) = default;
};

static_assert(sizeof(Material) == 48);

} // namespace Qor::Engine::Render
