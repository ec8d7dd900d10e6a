#pragma once
// The level views' render interface over the real renderer: every call goes straight through.

#include "game/views/IRenderTarget.h"

namespace Qor::Engine::Render {
class Renderer;
}

namespace Qor::Game::Level {

class RendererTarget final : public IRenderTarget {
public:
    explicit RendererTarget(Engine::Render::Renderer& renderer) : m_renderer(renderer) {}

    std::int32_t CreateIndexTexture(std::int32_t width, std::int32_t height, Formats::ByteSpan indices) override;
    void UpdateIndexTexture(std::int32_t id, std::int32_t width, std::int32_t height,
                            Formats::ByteSpan indices) override;
    std::int32_t CreatePaletteTexture(Formats::ByteSpan palette) override;
    void ReserveArrayLayer(const Engine::Render::Material& material) override;
    void AddArrayImage(const Engine::Render::Material& material, std::int32_t width, std::int32_t layerHeight,
                       Formats::ByteVector rgba) override;
    std::int32_t CreateMesh(std::span<const Engine::Render::Vertex> vertices) override;
    std::int32_t CreateVertexBuffer(std::int32_t capacity) override;
    void UpdateVertices(std::int32_t id, std::span<const Engine::Render::Vertex> vertices) override;
    void Draw(std::int32_t buffer, std::int32_t first, std::int32_t count, const Engine::Render::Material& material,
              std::int32_t frame) override;
    void DrawLines(std::int32_t buffer, std::int32_t first, std::int32_t count,
                   const Engine::Render::Material& material) override;
    bool FarLayer() const override;
    void SetFarLayer(bool far) override;

private:
    Engine::Render::Renderer& m_renderer;
};

} // namespace Qor::Game::Level
