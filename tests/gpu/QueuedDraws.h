#pragma once
// What a frame queued on the real renderer, read back without presenting it: the 2D quads of
// the overlay batches and the 3D draw items. Taking them empties the frame's queues.

#include "engine/render/Colour.h"
#include "engine/render/DrawItem.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <vector>

namespace Qor::Tests {

// One 2D quad of the frame: its texture, canvas rectangle, texture corners, tint and blending
// (1 additive).
struct CanvasQuad {
    std::int32_t Texture = -1;
    std::int32_t Palette = -1;
    float X = 0, Y = 0, Width = 0, Height = 0;
    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
    Engine::Render::Colour Tint;
    std::int32_t Blend = 0;
};

// The 2D quads queued so far, in order.
inline std::vector<CanvasQuad> TakeCanvasQuads(Engine::Render::Renderer& renderer) {
    std::vector<CanvasQuad> quads;
    const auto& vertices = renderer.Queue.Overlay();
    for (const Engine::Render::OverlayBatch& batch : renderer.Queue.Batches()) {
        for (std::int32_t i = batch.FirstVertex; i < batch.FirstVertex + batch.VertexCount; i += 6) {
            const Engine::Render::Vertex& a = vertices[static_cast<std::size_t>(i)];
            const Engine::Render::Vertex& c = vertices[static_cast<std::size_t>(i) + 2];
            quads.push_back({batch.Material.Texture, batch.Material.Palette, a.X, a.Y, c.X - a.X, c.Y - a.Y, a.U, a.V,
                             c.U, c.V, batch.Material.Tint, batch.Material.Blend});
        }
    }
    renderer.Queue.Discard();
    return quads;
}

// The 3D draws queued so far.
inline std::vector<Engine::Render::DrawItem> TakeDrawItems(Engine::Render::Renderer& renderer) {
    std::vector<Engine::Render::DrawItem> draws = renderer.Queue.MainList();
    renderer.Queue.Discard();
    return draws;
}

} // namespace Qor::Tests
