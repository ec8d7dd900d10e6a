#include "game/menu/ScreenView.h"

#include "engine/render/Renderer.h"

#include <algorithm>

namespace Qor::Game::Menu {

void ScreenView::Fit(float width, float height) {
    const Engine::Render::Rect canvas = m_renderer.GetCanvasRect();
    Scale = std::min(canvas.Width / width, canvas.Height / height);
    OffsetX = canvas.X + (canvas.Width - width * Scale) / 2;
    OffsetY = canvas.Y + (canvas.Height - height * Scale) / 2;
}

} // namespace Qor::Game::Menu
