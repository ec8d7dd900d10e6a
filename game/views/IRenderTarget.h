#pragma once
// The part of the renderer that the level's views use: textures and palettes for the materials,
// static and dynamic vertex buffers, the per-frame draw queue and the other-arena flag. The views
// draw through this narrow interface, so that they can be tested against a recording double
// without a GPU; RendererTarget hands every call to the real renderer.

#include "engine/render/Material.h"
#include "engine/render/Vertex.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <span>

namespace Qor::Game::Level {

class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;

    // Resources, ids as the renderer gives them.
    virtual std::int32_t CreateIndexTexture(std::int32_t width, std::int32_t height, Formats::ByteSpan indices) = 0;
    virtual void UpdateIndexTexture(std::int32_t id, std::int32_t width, std::int32_t height,
                                    Formats::ByteSpan indices) = 0;
    // A 256 x 1 palette texture from 1,024 RGBA bytes.
    virtual std::int32_t CreatePaletteTexture(Formats::ByteSpan palette) = 0;
    // Registers a textured material with the Enhanced look's texture arrays.
    virtual void ReserveArrayLayer(const Engine::Render::Material& material) = 0;
    // An RGBA image drawn instead of the material's indexed texture in the Enhanced look.
    virtual void AddArrayImage(const Engine::Render::Material& material, std::int32_t width, std::int32_t layerHeight,
                               Formats::ByteVector rgba) = 0;
    // A static buffer holding these vertices.
    virtual std::int32_t CreateMesh(std::span<const Engine::Render::Vertex> vertices) = 0;
    // A dynamic buffer for that many vertices, filled with UpdateVertices.
    virtual std::int32_t CreateVertexBuffer(std::int32_t capacity) = 0;
    virtual void UpdateVertices(std::int32_t id, std::span<const Engine::Render::Vertex> vertices) = 0;

    // This frame's draws; each copies the current other-arena flag.
    virtual void Draw(std::int32_t buffer, std::int32_t first, std::int32_t count,
                      const Engine::Render::Material& material, std::int32_t frame) = 0;
    virtual void DrawLines(std::int32_t buffer, std::int32_t first, std::int32_t count,
                           const Engine::Render::Material& material) = 0;
    // Draws queued while set go to the far half of the depth range (things of other arenas).
    virtual bool FarLayer() const = 0;
    virtual void SetFarLayer(bool far) = 0;
};

} // namespace Qor::Game::Level
