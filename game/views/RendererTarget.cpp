#include "game/views/RendererTarget.h"

#include "engine/render/Renderer.h"

#include <utility>

namespace Qor::Game::Level {

using Engine::Render::Material;
using Engine::Render::Vertex;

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

void RendererTarget::ReserveArrayLayer(const Material& material) {
    m_renderer.ReserveArrayLayer(material);
}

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

bool RendererTarget::FarLayer() const {
    return m_renderer.FarLayer;
}

void RendererTarget::SetFarLayer(bool far) {
    m_renderer.FarLayer = far;
}

} // namespace Qor::Game::Level
