#pragma once
// The 600 x 360 virtual canvas of the menu screens placed on the renderer's 2D canvas: scaled to
// fit and centred.

namespace Qor::Engine::Render {
class Renderer;
}

namespace Qor::Game::Menu {

class ScreenView {
public:
    static constexpr float DefaultWidth = 600;
    static constexpr float DefaultHeight = 360;

    explicit ScreenView(Engine::Render::Renderer& renderer) : m_renderer(renderer) {}

    // Fits a canvas of that size into the renderer's 2D canvas, keeping its aspect ratio.
    void Fit(float width = DefaultWidth, float height = DefaultHeight);

    float Scale = 1.0f;
    float OffsetX = 0;
    float OffsetY = 0;

private:
    Engine::Render::Renderer& m_renderer;
};

} // namespace Qor::Game::Menu
