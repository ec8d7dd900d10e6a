#pragma once
// One queued draw: a vertex range of a buffer, its material, animation frame, model matrix and
// primitive, whether it was queued in the far half of the depth range, and optionally the
// chunks that split its range (held by whoever queued it, for the frame).

#include "engine/render/DrawChunk.h"
#include "engine/render/Material.h"
#include "runtime/math/Matrix4x4.h"

#include <cstdint>

namespace Qor::Engine::Render {

enum class Primitive : std::int32_t {
    TriangleList = 0,
    LineList = 1,
};

struct DrawItem {
    std::int32_t Buffer = 0;
    std::int32_t First = 0;
    std::int32_t Count = 0;
    Render::Material Material;
    std::int32_t Frame = 0;
    Matrix4x4 Model = Matrix4x4::Identity(); // for 2D items the canvas projection
    Render::Primitive Primitive = Primitive::TriangleList;
    bool Far = false;
    const DrawChunk* Chunks = nullptr; // none: the range is drawn whole
    std::int32_t ChunkCount = 0;

    friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

} // namespace Qor::Engine::Render
