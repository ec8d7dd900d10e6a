#pragma once
// The 600 x 360 virtual canvas of the menu screens placed on the renderer's 2D canvas: scaled to
// fit and centred.

#include "engine/render/BitmapFont.h"
#include "engine/render/Colour.h"
#include "engine/render/Rect.h"

#include <string_view>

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
    // Fits the default canvas into the safe area made symmetric (each inset the larger of its
    // two sides); when that area is 4:3 the canvas fills its height and its sides are cut off.
    void FitCropped();

    // A virtual rectangle in 2D canvas units.
    Engine::Render::Rect ToScreen(const Engine::Render::Rect& rect) const;
    void FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour) const;
    // The text with its baseline at virtual (x, y); returns the canvas x after the last glyph.
    float DrawText(const Engine::Render::BitmapFont& font, std::string_view text, float x, float y, float scale,
                   float opacity) const;

    float Scale = 1.0f;
    float OffsetX = 0;
    float OffsetY = 0;

private:
    Engine::Render::Renderer& m_renderer;
};

} // namespace Qor::Game::Menu
