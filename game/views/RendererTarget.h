/*
 * Binds the abstract IRenderTarget to a concrete renderer, so that a view such as RopeView can
 * depend on the interface alone. A view typically creates a buffer once, keeps the returned id and
 * names it in later update and draw calls. The target owns neither the renderer nor what is
 * created through it.
 */
#pragma once
// The level views' render interface over the real renderer: every call goes straight through.

#include "game/level/IRenderTarget.h"

namespace Qor::Engine::Render {
// A forward declaration is enough because the class holds only a reference; the source file
// includes the full type, and users of this header are spared it.
class Renderer;
}

namespace Qor::Game::Level {

// The only member is the reference, so two targets over the same renderer behave alike: a far flag
// set through one is seen through the other.
class RendererTarget final : public IRenderTarget {
public:
    // The renderer must outlive this object. The constructor is explicit so that a Renderer never
    // turns into a target unasked.
    explicit RendererTarget(Engine::Render::Renderer& renderer) : m_renderer(renderer) {}

    std::int32_t CreateIndexTexture(std::int32_t width, std::int32_t height, Formats::ByteSpan indices) override;
    void UpdateIndexTexture(std::int32_t id, std::int32_t width, std::int32_t height,
                            Formats::ByteSpan indices) override;
    std::int32_t CreatePaletteTexture(Formats::ByteSpan palette) override;
    std::int32_t UploadIndexedTexture(const Engine::Render::ReplacementImageSource& source, const std::string& name,
                                      const Formats::Texture& texture, Formats::ByteSpan palette,
                                      std::int32_t paletteId) override;
    void ApplyModImage(const Engine::Render::ReplacementImageSource& source, const std::string& name,
                       const Formats::Texture& texture, Formats::ByteSpan palette, std::int32_t textureId,
                       std::int32_t paletteId) override;
    void UploadRgbaImage(std::int32_t texture, std::int32_t palette, std::int32_t width, std::int32_t height,
                         Formats::ByteVector rgba) override;
    Engine::Render::BitmapFont CreateFont(std::shared_ptr<const Formats::Font> font, Formats::ByteSpan palette,
                                          const Engine::Render::ReplacementImageSource& source,
                                          const std::string& name) override;
    void ReserveArrayLayer(const Engine::Render::Material& material) override;
    void AddArrayImage(const Engine::Render::Material& material, std::int32_t width, std::int32_t layerHeight,
                       Formats::ByteVector rgba) override;
    std::int32_t CreateMesh(std::span<const Engine::Render::Vertex> vertices) override;
    std::int32_t CreateVertexBuffer(std::int32_t capacity) override;
    void UpdateVertices(std::int32_t id, std::span<const Engine::Render::Vertex> vertices) override;
    void Draw(std::int32_t buffer, std::int32_t first, std::int32_t count, const Engine::Render::Material& material,
              std::int32_t frame) override;
    // RopeView counts first and count in vertices, two for each segment: one rope placed after two
    // others has first 4 and count 2.
    void DrawLines(std::int32_t buffer, std::int32_t first, std::int32_t count,
                   const Engine::Render::Material& material) override;
    void DrawChunked(std::int32_t buffer, std::int32_t first, std::int32_t count,
                     const Engine::Render::Material& material, std::int32_t frame,
                     std::span<const Engine::Render::DrawChunk> chunks) override;
    void DrawTransformed(std::int32_t buffer, std::int32_t first, std::int32_t count,
                         const Engine::Render::Material& material, std::int32_t frame,
                         const Matrix4x4& model) override;
    Engine::Render::VertexAllocation AllocateVertices(std::int32_t n) override;
    bool FarLayer() const override;
    void SetFarLayer(bool far) override;
    void DrawImage(std::int32_t texture, std::int32_t palette, Vector2 textureSize, const Engine::Render::Rect& source,
                   const Engine::Render::Rect& destination, const Engine::Render::Colour& colour) override;
    void FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour) override;
    void DrawRectOutline(const Engine::Render::Rect& rect, float thickness,
                         const Engine::Render::Colour& colour) override;
    float DrawText(const Engine::Render::BitmapFont& font, std::string_view text, float x, float y, float scale,
                   float alpha) override;
    float GetAspectRatio() const override;
    Engine::Render::Rect GetCanvasRect() const override;
    Vector2 WindowToCanvas(Vector2 position) const override;
    Engine::Render::FrameStats LastFrame() const override;
    // The return type carries its namespace because the method takes the bare name StereoMode
    // within the class.
    Engine::Render::StereoMode StereoMode() const override;
    void PushOverlayLayer(const Engine::Render::View& view, const Engine::Render::Rect& rect, std::int32_t ownList,
                          std::int32_t afterOverlay) override;
    void ClearCurrentLayer() override;

private:
    // Being a reference, it cannot be pointed at another renderer later, and the class has no
    // assignment. A const method still reaches a non-const renderer through it.
    Engine::Render::Renderer& m_renderer;
};

} // namespace Qor::Game::Level
