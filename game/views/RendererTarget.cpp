/*
 * Hands the level views' work to one renderer: resource calls pass images, palettes and vertices
 * on and return the renderer's ids, draw calls name those ids again, and the queries read the
 * renderer's state back. Nothing is stored or checked on the way, so an id or a range reaches the
 * renderer just as the caller gave it. Some methods are more than a call of the same name: fonts
 * are built by BitmapFont, text and layer clearing go to the renderer's Queue, and the far flag,
 * stereo mode and frame statistics are fields used directly.
 */
#include "game/views/RendererTarget.h"

#include "engine/render/Renderer.h"

#include <utility>

namespace Qor::Game::Level {

using Engine::Render::BitmapFont;
using Engine::Render::Colour;
using Engine::Render::Material;
using Engine::Render::Rect;
using Engine::Render::ReplacementImageSource;
using Engine::Render::Vertex;

// The span only borrows the caller's bytes, so they must stay in place until the call returns.
std::int32_t RendererTarget::CreateIndexTexture(std::int32_t width, std::int32_t height, Formats::ByteSpan indices) {
    return m_renderer.CreateIndexTexture(width, height, indices);
}

void RendererTarget::UpdateIndexTexture(std::int32_t id, std::int32_t width, std::int32_t height,
                                        Formats::ByteSpan indices) {
    m_renderer.UpdateIndexTexture(id, width, height, indices);
}

std::int32_t RendererTarget::CreatePaletteTexture(Formats::ByteSpan palette) {
    return m_renderer.CreatePaletteTexture(palette);
}

std::int32_t RendererTarget::UploadIndexedTexture(const ReplacementImageSource& source, const std::string& name,
                                                 const Formats::Texture& texture, Formats::ByteSpan palette,
                                                 std::int32_t paletteId) {
    return m_renderer.UploadIndexedTexture(source, name, texture, palette, paletteId);
}

void RendererTarget::ApplyModImage(const ReplacementImageSource& source, const std::string& name,
                                   const Formats::Texture& texture, Formats::ByteSpan palette, std::int32_t textureId,
                                   std::int32_t paletteId) {
    m_renderer.ApplyModImage(source, name, texture, palette, textureId, paletteId);
}

// The pixels arrive by value and are moved on, so a caller that moves its buffer in pays for no
// copy of the image. The parameter must not be read after the move.
void RendererTarget::UploadRgbaImage(std::int32_t texture, std::int32_t palette, std::int32_t width,
                                     std::int32_t height, Formats::ByteVector rgba) {
    m_renderer.UploadRgbaImage(texture, palette, width, height, std::move(rgba));
}

// BitmapFont::Create does the work and is given the concrete renderer, not this interface. The
// shared pointer is moved on, which keeps the caller's reference without counting another one.
BitmapFont RendererTarget::CreateFont(std::shared_ptr<const Formats::Font> font, Formats::ByteSpan palette,
                                      const ReplacementImageSource& source, const std::string& name) {
    return BitmapFont::Create(m_renderer, std::move(font), palette, source, name);
}

void RendererTarget::ReserveArrayLayer(const Material& material) {
    m_renderer.ReserveArrayLayer(material);
}

// The image is moved on as in UploadRgbaImage.
void RendererTarget::AddArrayImage(const Material& material, std::int32_t width, std::int32_t layerHeight,
                                   Formats::ByteVector rgba) {
    m_renderer.AddArrayImage(material, width, layerHeight, std::move(rgba));
}

std::int32_t RendererTarget::CreateMesh(std::span<const Vertex> vertices) {
    return m_renderer.CreateMesh(vertices);
}

std::int32_t RendererTarget::CreateVertexBuffer(std::int32_t capacity) {
    return m_renderer.CreateVertexBuffer(capacity);
}

// No length check is made here: the caller keeps its list within the capacity it asked of
// CreateVertexBuffer. RopeView, for one, asks for 4,096 vertices and leaves out an object's ropes
// when they would go past that.
void RendererTarget::UpdateVertices(std::int32_t id, std::span<const Vertex> vertices) {
    m_renderer.UpdateVertices(id, vertices);
}

void RendererTarget::Draw(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                          std::int32_t frame) {
    m_renderer.Draw(buffer, first, count, material, frame);
}

void RendererTarget::DrawLines(std::int32_t buffer, std::int32_t first, std::int32_t count,
                               const Material& material) {
    m_renderer.DrawLines(buffer, first, count, material);
}

void RendererTarget::DrawChunked(std::int32_t buffer, std::int32_t first, std::int32_t count,
                                 const Material& material, std::int32_t frame,
                                 std::span<const Engine::Render::DrawChunk> chunks) {
    m_renderer.DrawChunked(buffer, first, count, material, frame, chunks);
}

void RendererTarget::DrawTransformed(std::int32_t buffer, std::int32_t first, std::int32_t count,
                                     const Material& material, std::int32_t frame, const Matrix4x4& model) {
    m_renderer.DrawTransformed(buffer, first, count, material, frame, model);
}

Engine::Render::VertexAllocation RendererTarget::AllocateVertices(std::int32_t n) {
    return m_renderer.AllocateVertices(n);
}

bool RendererTarget::FarLayer() const {
    return m_renderer.FarLayer;
}

// A plain assignment with no memory of the earlier value, so the flag stays until the next call.
// RopeView::Draw sets it before each of its items and puts it back to false at the end; other
// callers need the same care.
void RendererTarget::SetFarLayer(bool far) {
    m_renderer.FarLayer = far;
}

void RendererTarget::DrawImage(std::int32_t texture, std::int32_t palette, Vector2 textureSize, const Rect& source,
                               const Rect& destination, const Colour& colour) {
    m_renderer.DrawImage(texture, palette, textureSize, source, destination, colour);
}

void RendererTarget::FillRect(const Rect& rect, const Colour& colour) {
    m_renderer.FillRect(rect, colour);
}

void RendererTarget::DrawRectOutline(const Rect& rect, float thickness, const Colour& colour) {
    m_renderer.DrawRectOutline(rect, thickness, colour);
}

// The font adds the text to the renderer's Queue itself, and the result of QueueText is returned
// unchanged.
float RendererTarget::DrawText(const BitmapFont& font, std::string_view text, float x, float y, float scale,
                               float alpha) {
    return font.QueueText(m_renderer.Queue, text, x, y, scale, alpha);
}

float RendererTarget::GetAspectRatio() const {
    return m_renderer.GetAspectRatio();
}

Rect RendererTarget::GetCanvasRect() const {
    return m_renderer.GetCanvasRect();
}

Vector2 RendererTarget::WindowToCanvas(Vector2 position) const {
    return m_renderer.WindowToCanvas(position);
}

// The braces fill FrameStats by position, so these three values must stay in the order in which
// that type takes them.
Engine::Render::FrameStats RendererTarget::LastFrame() const {
    return {m_renderer.LastDrawCalls, m_renderer.LastTriangles, m_renderer.LastWaitMs};
}

Engine::Render::StereoMode RendererTarget::StereoMode() const {
    return m_renderer.StereoMode;
}

void RendererTarget::PushOverlayLayer(const Engine::Render::View& view, const Rect& rect, std::int32_t ownList,
                                      std::int32_t afterOverlay) {
    m_renderer.PushOverlayLayer(view, rect, ownList, afterOverlay);
}

// Acts on the Queue that DrawText also adds to, so its place among the other calls matters.
void RendererTarget::ClearCurrentLayer() {
    m_renderer.Queue.ClearCurrentLayer();
}

} // namespace Qor::Game::Level
