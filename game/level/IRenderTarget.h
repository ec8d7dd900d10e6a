#pragma once
// The part of the renderer that the level's views and the HUD use: textures and palettes for the
// materials, named images that replacement images may take the place of, static and dynamic
// vertex buffers, the per-frame draw queue with its 2D canvas and the other-arena flag. The views
// draw through this narrow interface, so that they can be tested against a recording double
// without a GPU; RendererTarget hands every call to the real renderer.

#include "engine/render/BitmapFont.h"
#include "engine/render/Colour.h"
#include "engine/render/DrawChunk.h"
#include "engine/render/DrawQueue.h"
#include "engine/render/FrameStats.h"
#include "engine/render/Material.h"
#include "engine/render/Rect.h"
#include "engine/render/ReplacementImages.h"
#include "engine/render/StereoMode.h"
#include "engine/render/Vertex.h"
#include "engine/render/View.h"
#include "formats/pictures/Font.h"
#include "formats/pictures/Texture.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector2.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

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
    // An index texture uploaded under a name: a replacement image of that name, if the source has
    // one, is drawn in its place with the palette texture.
    virtual std::int32_t UploadIndexedTexture(const Engine::Render::ReplacementImageSource& source,
                                              const std::string& name, const Formats::Texture& texture,
                                              Formats::ByteSpan palette, std::int32_t paletteId) = 0;
    // Puts the replacement image of that name, if any, in the place of an uploaded texture.
    virtual void ApplyModImage(const Engine::Render::ReplacementImageSource& source, const std::string& name,
                               const Formats::Texture& texture, Formats::ByteSpan palette, std::int32_t textureId,
                               std::int32_t paletteId) = 0;
    // An RGBA picture drawn in the place of the texture; a later call replaces it.
    virtual void UploadRgbaImage(std::int32_t texture, std::int32_t palette, std::int32_t width, std::int32_t height,
                                 Formats::ByteVector rgba) = 0;
    // A bitmap font's atlas and palette uploaded, the atlas under the name.
    virtual Engine::Render::BitmapFont CreateFont(std::shared_ptr<const Formats::Font> font, Formats::ByteSpan palette,
                                                  const Engine::Render::ReplacementImageSource& source,
                                                  const std::string& name) = 0;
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
    // A draw of static triangles split into chunks (which stay alive until the frame is
    // rendered), of which a renderer may leave out those wholly off screen; by default the whole
    // range is drawn.
    virtual void DrawChunked(std::int32_t buffer, std::int32_t first, std::int32_t count,
                             const Engine::Render::Material& material, std::int32_t frame,
                             std::span<const Engine::Render::DrawChunk> chunks) {
        (void)chunks;
        Draw(buffer, first, count, material, frame);
    }
    // A draw of vertices in model space, placed by the model matrix.
    virtual void DrawTransformed(std::int32_t buffer, std::int32_t first, std::int32_t count,
                                 const Engine::Render::Material& material, std::int32_t frame,
                                 const Matrix4x4& model) = 0;
    // n vertices of this frame's shared vertex list; an empty span when the list is full.
    virtual Engine::Render::VertexAllocation AllocateVertices(std::int32_t n) = 0;
    // Draws queued while set go to the far half of the depth range (things of other arenas).
    virtual bool FarLayer() const = 0;
    virtual void SetFarLayer(bool far) = 0;

    // This frame's 2D draws on the canvas (360 units high, aspect ratio x 360 wide, y down).
    virtual void DrawImage(std::int32_t texture, std::int32_t palette, Vector2 textureSize,
                           const Engine::Render::Rect& source, const Engine::Render::Rect& destination,
                           const Engine::Render::Colour& colour) = 0;
    virtual void FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour) = 0;
    virtual void DrawRectOutline(const Engine::Render::Rect& rect, float thickness,
                                 const Engine::Render::Colour& colour) = 0;
    // The text with its baseline at y; returns the x after the last glyph.
    virtual float DrawText(const Engine::Render::BitmapFont& font, std::string_view text, float x, float y,
                           float scale, float alpha) = 0;
    // Render-target width over height.
    virtual float GetAspectRatio() const = 0;
    // The canvas shrunk to the window's safe area, in canvas units.
    virtual Engine::Render::Rect GetCanvasRect() const = 0;
    // Window pixels to canvas units.
    virtual Vector2 WindowToCanvas(Vector2 position) const = 0;
    // The renderer's counters of its last frame.
    virtual Engine::Render::FrameStats LastFrame() const = 0;
    // The stereo mode the frame is drawn in.
    virtual Engine::Render::StereoMode StereoMode() const = 0;

    // Starts a layer of its own view over a canvas rectangle: later 3D draws land in it until the
    // current layer is cleared. ownList 1 draws only the layer's own draws, 0 the main picture
    // again; afterOverlay 1 draws it over the 2D overlay.
    virtual void PushOverlayLayer(const Engine::Render::View& view, const Engine::Render::Rect& rect,
                                  std::int32_t ownList, std::int32_t afterOverlay) = 0;
    virtual void ClearCurrentLayer() = 0;
};

} // namespace Qor::Game::Level
