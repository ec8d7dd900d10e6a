/*
 * Collects a frame's draws until the renderer takes them. 3D draws become items in the current
 * layer's list or the main one, while 2D quads are written as vertices and gathered in batches.
 * FlushOverlay then turns the batches into main-list items, which places them after the 3D draws
 * already queued there. Layers move between the active list and a pool, so their storage serves
 * again in later frames.
 */
#include "engine/render/DrawQueue.h"

namespace Qor::Engine::Render {
namespace {

Material OverlayMaterial(std::int32_t texture, std::int32_t palette, const Colour& colour, std::int32_t blend) {
    Material material;
    material.Texture = texture;
    material.Palette = palette;
    material.Tint = colour;
    material.Frames = 1;
    material.Kind = DrawKind::Overlay;
    material.Blend = blend;
    return material;
}

} // namespace

DrawQueue::DrawQueue() {
    // AllocateVertices never goes past this capacity, so growing the list within a frame does not
    // reallocate it.
    FrameVertices.reserve(FrameCapacity);
}

void DrawQueue::Queue(const DrawItem& item) {
    if (CurrentLayer) {
        CurrentLayer->DrawList.push_back(item);
    } else {
        DrawList.push_back(item);
    }
}

void DrawQueue::Draw(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                     std::int32_t frame, bool far) {
    DrawTransformed(buffer, first, count, material, frame, Matrix4x4::Identity(), far);
}

void DrawQueue::DrawTransformed(std::int32_t buffer, std::int32_t first, std::int32_t count,
                                const Material& material, std::int32_t frame, const Matrix4x4& model, bool far) {
    Queue({buffer, first, count, material, frame, model, Primitive::TriangleList, far});
}

void DrawQueue::DrawLines(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                          bool far) {
    Queue({buffer, first, count, material, 0, Matrix4x4::Identity(), Primitive::LineList, far});
}

void DrawQueue::DrawChunked(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                            std::int32_t frame, std::span<const DrawChunk> chunks, bool far) {
    // The item keeps only the pointer and count of the chunks, not the chunks themselves.
    Queue({buffer, first, count, material, frame, Matrix4x4::Identity(), Primitive::TriangleList, far, chunks.data(),
           static_cast<std::int32_t>(chunks.size())});
}

VertexAllocation DrawQueue::AllocateVertices(std::int32_t n) {
    auto first = static_cast<std::int32_t>(FrameVertices.size());
    // The sum is taken in 64 bits so that a huge n cannot wrap round and pass. A refused request
    // leaves the list unchanged.
    if (n < 0 || static_cast<std::int64_t>(first) + n > FrameCapacity) {
        return {{}, FrameBuffer, first};
    }
    FrameVertices.resize(FrameVertices.size() + static_cast<std::size_t>(n));
    return {std::span<Vertex>(FrameVertices).subspan(static_cast<std::size_t>(first)), FrameBuffer, first};
}

void DrawQueue::AddQuad(const Rect& d, Vector2 c1, Vector2 c2, const Material& material) {
    auto before = static_cast<std::int32_t>(OverlayVertices.size());
    // The capacity of 24576 vertices holds 4096 quads; a quad goes in whole or not at all.
    if (before + QuadVertices > OverlayCapacity) {
        return;
    }
    auto vertex = [](float x, float y, float s, float t) { return Vertex{x, y, 0, s, t, 255, 255, 255, 255}; };
    float right = d.X + d.Width;
    float bottom = d.Y + d.Height;
    // Two triangles share the diagonal from top left to bottom right, with c1 at the first corner
    // and c2 at the second.
    OverlayVertices.push_back(vertex(d.X, d.Y, c1.X, c1.Y));
    OverlayVertices.push_back(vertex(right, d.Y, c2.X, c1.Y));
    OverlayVertices.push_back(vertex(right, bottom, c2.X, c2.Y));
    OverlayVertices.push_back(vertex(d.X, d.Y, c1.X, c1.Y));
    OverlayVertices.push_back(vertex(right, bottom, c2.X, c2.Y));
    OverlayVertices.push_back(vertex(d.X, bottom, c1.X, c2.Y));
    // Only the last batch is compared: joining an earlier one would break its contiguous vertex
    // range and change the order in which overlapping quads are drawn.
    if (!OverlayBatches.empty() && OverlayBatches.back().Material == material) {
        OverlayBatches.back().VertexCount += QuadVertices;
    } else {
        OverlayBatches.push_back({before, QuadVertices, material});
    }
}

void DrawQueue::DrawImage(std::int32_t texture, std::int32_t palette, Vector2 size, const Rect& s, const Rect& d,
                          const Colour& colour) {
    // Turns the source rectangle from texels into fractions of the texture: X 64 and width 32 in a
    // 256 wide texture run from 0.25 to 0.375. Both sizes must be non-zero.
    AddQuad(d, {s.X / size.X, s.Y / size.Y}, {(s.X + s.Width) / size.X, (s.Y + s.Height) / size.Y},
            OverlayMaterial(texture, palette, colour, 0));
}

void DrawQueue::FillRect(const Rect& rect, const Colour& colour) {
    AddQuad(rect, {0, 0}, {0, 0}, OverlayMaterial(-1, -1, colour, 0));
}

void DrawQueue::FillRectAdditive(const Rect& rect, const Colour& colour) {
    AddQuad(rect, {0, 0}, {0, 0}, OverlayMaterial(-1, -1, colour, 1));
}

void DrawQueue::DrawRectOutline(const Rect& r, float t, const Colour& colour) {
    FillRect({r.X, r.Y, r.Width, t}, colour);
    FillRect({r.X, r.Y + r.Height - t, r.Width, t}, colour);
    // The side strips stop short of the top and bottom ones, so a translucent colour is not laid
    // twice on the corners. A 100 by 50 outline of thickness 2 has sides 46 high.
    FillRect({r.X, r.Y + t, t, r.Height - 2 * t}, colour);
    FillRect({r.X + r.Width - t, r.Y + t, t, r.Height - 2 * t}, colour);
}

void DrawQueue::PushOverlayLayer(const View& view, const Rect& rect, std::int32_t ownList,
                                 std::int32_t afterOverlay) {
    std::unique_ptr<OverlayLayer> layer;
    if (LayerPool.empty()) {
        layer = std::make_unique<OverlayLayer>();
    } else {
        layer = std::move(LayerPool.back());
        LayerPool.pop_back();
    }
    layer->View = view;
    layer->Rect = rect;
    layer->OwnList = ownList;
    layer->AfterOverlay = afterOverlay;
    // A layer from the pool still holds its old items; clearing them keeps the list's memory.
    layer->DrawList.clear();
    // The pointer stays good after the move below, which hands over ownership without moving the
    // layer itself.
    CurrentLayer = layer.get();
    OverlayLayers.push_back(std::move(layer));
}

void DrawQueue::ResetOverlayLayers() {
    for (auto& layer : OverlayLayers) {
        LayerPool.push_back(std::move(layer));
    }
    OverlayLayers.clear();
    // Without this, later draws would land in a pooled layer and be lost when it is reused.
    CurrentLayer = nullptr;
}

void DrawQueue::FlushOverlay(const Matrix4x4& canvasProjection) {
    for (const OverlayBatch& batch : OverlayBatches) {
        // Goes straight to the main list rather than through Queue, so 2D batches land there even
        // while a layer is current.
        DrawList.push_back({OverlayBuffer, batch.FirstVertex, batch.VertexCount, batch.Material, 0, canvasProjection,
                            Primitive::TriangleList, false});
    }
    // The new items hold only vertex ranges, so the vertices have to be taken from Overlay()
    // before this call.
    OverlayVertices.clear();
    OverlayBatches.clear();
}

void DrawQueue::Discard() {
    DrawList.clear();
    FrameVertices.clear();
    OverlayVertices.clear();
    OverlayBatches.clear();
    ResetOverlayLayers();
}

} // namespace Qor::Engine::Render
