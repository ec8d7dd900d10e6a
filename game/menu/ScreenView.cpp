#include "game/menu/ScreenView.h"

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Menu {

void ScreenView::Fit(float width, float height) {
    const Engine::Render::Rect canvas = m_renderer.GetCanvasRect();
    Scale = std::min(canvas.Width / width, canvas.Height / height);
    OffsetX = canvas.X + (canvas.Width - width * Scale) / 2;
    OffsetY = canvas.Y + (canvas.Height - height * Scale) / 2;
}

void ScreenView::FitCropped() {
    constexpr float FourThirds = 4.0f / 3.0f;
    constexpr float AspectTolerance = 0.01f;
    const Engine::Render::Rect canvas = m_renderer.GetCanvasRect();
    const float canvasWidth = m_renderer.GetAspectRatio() * DefaultHeight;
    const float insetX = std::max(canvas.X, canvasWidth - (canvas.X + canvas.Width));
    const float insetY = std::max(canvas.Y, DefaultHeight - (canvas.Y + canvas.Height));
    const float safeWidth = canvasWidth - 2 * insetX;
    const float safeHeight = DefaultHeight - 2 * insetY;
    if (std::fabs(safeWidth / safeHeight - FourThirds) < AspectTolerance) {
        Scale = safeHeight / DefaultHeight;
    } else {
        Scale = std::min(safeWidth / DefaultWidth, safeHeight / DefaultHeight);
    }
    OffsetX = insetX + (safeWidth - DefaultWidth * Scale) * 0.5f;
    OffsetY = insetY + (safeHeight - DefaultHeight * Scale) * 0.5f;
}

Engine::Render::Rect ScreenView::ToScreen(const Engine::Render::Rect& rect) const {
    return {rect.X * Scale + OffsetX, rect.Y * Scale + OffsetY, rect.Width * Scale, rect.Height * Scale};
}

void ScreenView::FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour) const {
    m_renderer.FillRect(ToScreen(rect), colour);
}

float ScreenView::DrawText(const Engine::Render::BitmapFont& font, std::string_view text, float x, float y,
                           float scale, float opacity) const {
    return font.DrawText(text, x * Scale + OffsetX, y * Scale + OffsetY, scale * Scale, opacity);
}

} // namespace Qor::Game::Menu
