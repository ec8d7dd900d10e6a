/*
 * Places a virtual canvas on the renderer's 2D canvas by one scale and two offsets, and converts
 * everything drawn or pointed at through them. Fitting computes the three values from the current
 * safe area and aspect ratio; rectangles, text and pointer positions use them until the next fit,
 * so a fit has to come first whenever the window may have changed.
 */
#include "game/menu/ScreenView.h"

#include "engine/platform/Input.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Menu {

namespace {

constexpr float FourThirds = 4.0f / 3.0f;
constexpr float AspectTolerance = 0.01f;

} // namespace

void ScreenView::Fit(bool cropToFourThirds, std::optional<Vector2> size) {
    const Mapping mapping =
        FitInto(m_renderer.GetCanvasRect(), m_renderer.GetAspectRatio() * Engine::Render::Canvas::Height,
                cropToFourThirds, size.value_or(Vector2{DefaultWidth, DefaultHeight}));
    Scale = mapping.Scale;
    OffsetX = mapping.OffsetX;
    OffsetY = mapping.OffsetY;
}

ScreenView::Mapping ScreenView::FitInto(const Engine::Render::Rect& safe, float canvasWidth, bool cropToFourThirds,
                                        Vector2 size) {
    const float canvasHeight = Engine::Render::Canvas::Height;
    // Taking the larger inset for both sides keeps the centre of the area on the centre of the
    // canvas: 20 on the left and 50 on the right become 50 each.
    const float insetX = std::max(safe.X, canvasWidth - (safe.X + safe.Width));
    const float insetY = std::max(safe.Y, canvasHeight - (safe.Y + safe.Height));
    const float safeWidth = canvasWidth - 2 * insetX;
    const float safeHeight = canvasHeight - 2 * insetY;
    Mapping mapping;
    // For a 480 x 360 safe area and a 600 x 360 canvas, cropping gives scale 1 and moves the left
    // edge 60 units outside the area; without it the scale is 0.8, with 36 units free above and
    // below.
    if (cropToFourThirds && std::fabs(safeWidth / safeHeight - FourThirds) < AspectTolerance) {
        mapping.Scale = safeHeight / size.Y;
    } else {
        mapping.Scale = std::min(safeWidth / size.X, safeHeight / size.Y);
    }
    mapping.OffsetX = insetX + (safeWidth - size.X * mapping.Scale) * 0.5f;
    mapping.OffsetY = insetY + (safeHeight - size.Y * mapping.Scale) * 0.5f;
    return mapping;
}

Engine::Render::Rect ScreenView::ToScreen(const Engine::Render::Rect& rect) const {
    return {rect.X * Scale + OffsetX, rect.Y * Scale + OffsetY, rect.Width * Scale, rect.Height * Scale};
}

Vector2 ScreenView::WindowToVirtual(const Engine::Platform::Input& input) const {
    const Vector2 canvas = m_renderer.WindowToCanvas({input.PointerX, input.PointerY});
    // The inverse of ToScreen for a point, which needs a scale other than zero.
    return {(canvas.X - OffsetX) / Scale, (canvas.Y - OffsetY) / Scale};
}

void ScreenView::FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour) const {
    m_renderer.FillRect(ToScreen(rect), colour);
}

void ScreenView::FillScreen(const Engine::Render::Colour& colour) const {
    const float height = Engine::Render::Canvas::Height;
    m_renderer.FillRect({0, 0, m_renderer.GetAspectRatio() * height, height}, colour);
}

float ScreenView::DrawText(const Hud::FontView& font, std::string_view text, float x, float y, float scale,
                           float opacity) const {
    return font.DrawText(text, x * Scale + OffsetX, y * Scale + OffsetY, scale * Scale, opacity);
}

} // namespace Qor::Game::Menu
