#pragma once
// The 600 x 360 virtual canvas of the menu screens placed on the renderer's 2D canvas: scaled to
// fit the window's safe area and centred in it. Menu screens draw in virtual units through it.

#include "engine/render/Colour.h"
#include "engine/render/Rect.h"
#include "game/hud/FontView.h"
#include "runtime/math/Vector2.h"

#include <optional>
#include <string_view>

namespace Qor::Engine::Render {
class Renderer;
}
namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Menu {

class ScreenView {
public:
    static constexpr float DefaultWidth = 600;
    static constexpr float DefaultHeight = 360;

    // Scale and offsets of a virtual canvas on the 2D canvas.
    struct Mapping {
        float Scale = 1.0f;
        float OffsetX = 0;
        float OffsetY = 0;
    };

    explicit ScreenView(Engine::Render::Renderer& renderer) : m_renderer(renderer) {}

    // Fits a canvas of the given size (600 x 360 without one) into the safe area made symmetric
    // (each inset the larger of its two sides), keeping its aspect ratio. With cropToFourThirds
    // and a 4:3 safe area the canvas fills the height instead and its sides are cut off.
    void Fit(bool cropToFourThirds = false, std::optional<Vector2> size = std::nullopt);
    // The arithmetic of Fit for a safe rectangle on a 2D canvas canvasWidth units wide.
    static Mapping FitInto(const Engine::Render::Rect& safe, float canvasWidth, bool cropToFourThirds,
                           Vector2 size);

    // A virtual rectangle in 2D canvas units.
    Engine::Render::Rect ToScreen(const Engine::Render::Rect& rect) const;
    // The input's pointer (window units) in virtual units.
    Vector2 WindowToVirtual(const Engine::Platform::Input& input) const;
    void FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour) const;
    // The whole 2D canvas, the bars beside the virtual canvas included.
    void FillScreen(const Engine::Render::Colour& colour) const;
    // The text with its baseline at virtual (x, y); returns the 2D canvas x after the last glyph.
    float DrawText(const Hud::FontView& font, std::string_view text, float x, float y, float scale,
                   float opacity) const;

    float Scale = 1.0f;
    float OffsetX = 0;
    float OffsetY = 0;

private:
    Engine::Render::Renderer& m_renderer;
};

} // namespace Qor::Game::Menu
