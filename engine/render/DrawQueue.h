#pragma once
// The renderer's per-frame queues: the main draw list, the overlay layers with their own lists,
// the frame's shared vertex list and the 2D quads batched by material. Nothing queued survives
// the frame; the renderer drains these queues in its frame and empties them.

#include "engine/render/DrawItem.h"
#include "engine/render/OverlayLayer.h"
#include "engine/render/Rect.h"
#include "engine/render/Vertex.h"
#include "engine/render/View.h"
#include "runtime/math/Vector2.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Qor::Engine::Render {

// A run of 2D quads that share a material.
struct OverlayBatch {
    std::int32_t FirstVertex = 0;
    std::int32_t VertexCount = 0;
    Render::Material Material;
};

// Room in the frame's shared vertex list; an empty span when the list is full.
struct VertexAllocation {
    std::span<Vertex> Vertices;
    std::int32_t Buffer = 0;
    std::int32_t First = 0;
};

class DrawQueue {
public:
    static constexpr std::int32_t OverlayBuffer = 0; // the 2D overlay vertex buffer
    static constexpr std::int32_t FrameBuffer = 1;   // the frame's shared vertex buffer
    static constexpr std::int32_t OverlayCapacity = 24576;
    static constexpr std::int32_t FrameCapacity = 262144;
    static constexpr std::int32_t QuadVertices = 6;

    DrawQueue();

    // 3D draws go to the current layer's list when a layer is current, else to the main list.
    void Draw(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
              std::int32_t frame, bool far);
    void DrawTransformed(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                         std::int32_t frame, const Matrix4x4& model, bool far);
    void DrawLines(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material, bool far);
    // A draw whose range the chunks split; they must stay alive until the frame is rendered.
    void DrawChunked(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                     std::int32_t frame, std::span<const DrawChunk> chunks, bool far);

    // n vertices of this frame's shared list, valid until the next allocation.
    VertexAllocation AllocateVertices(std::int32_t n);

    // One 2D quad; dropped when the overlay buffer cannot take its six vertices. It joins the
    // previous quad's batch when the materials are equal.
    void AddQuad(const Rect& destination, Vector2 corner1, Vector2 corner2, const Material& material);
    void DrawImage(std::int32_t texture, std::int32_t palette, Vector2 textureSize, const Rect& source,
                   const Rect& destination, const Colour& colour);
    void FillRect(const Rect& rect, const Colour& colour);
    void FillRectAdditive(const Rect& rect, const Colour& colour);
    // Four quads along the inside of the rectangle's edges.
    void DrawRectOutline(const Rect& rect, float thickness, const Colour& colour);

    // Starts an overlay layer (reusing a spare one) and makes it current.
    void PushOverlayLayer(const View& view, const Rect& rect, std::int32_t ownList, std::int32_t afterOverlay);
    void ClearCurrentLayer() { CurrentLayer = nullptr; }
    OverlayLayer* Current() const { return CurrentLayer; }
    // Every layer goes back to the pool; no layer is current.
    void ResetOverlayLayers();

    // Appends one main-list item per 2D batch, in order, with the canvas projection as model
    // matrix, and empties the 2D quads.
    void FlushOverlay(const Matrix4x4& canvasProjection);

    // Drops everything queued for the frame (a frame without a swapchain image).
    void Discard();

    const std::vector<DrawItem>& MainList() const { return DrawList; }
    void ClearMainList() { DrawList.clear(); }
    const std::vector<std::unique_ptr<OverlayLayer>>& Layers() const { return OverlayLayers; }
    const std::vector<Vertex>& Overlay() const { return OverlayVertices; }
    const std::vector<OverlayBatch>& Batches() const { return OverlayBatches; }
    const std::vector<Vertex>& Frame() const { return FrameVertices; }
    void ClearFrameVertices() { FrameVertices.clear(); }

private:
    void Queue(const DrawItem& item);

    std::vector<DrawItem> DrawList;
    std::vector<Vertex> FrameVertices;
    std::vector<Vertex> OverlayVertices;
    std::vector<OverlayBatch> OverlayBatches;
    std::vector<std::unique_ptr<OverlayLayer>> OverlayLayers;
    std::vector<std::unique_ptr<OverlayLayer>> LayerPool;
    OverlayLayer* CurrentLayer = nullptr;
};

} // namespace Qor::Engine::Render
