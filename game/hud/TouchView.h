#pragma once
// The on-screen touch controls drawn over the game while touch input is in use: every button of
// the touch layout as a translucent rounded panel with its label (held buttons brighter), and the
// move stick as a ring with a knob under the finger. All shapes are nine-slice cuts of two 65 x 65
// masks, a filled disc and a thin ring, so one small texture gives rounded rectangles of any size.
// The touch-layout editor draws its picture with the control, label and frame calls.

#include "engine/render/Colour.h"
#include "engine/render/Rect.h"
#include "game/hud/FontView.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Qor::Engine::Platform {
class TouchControls;
class Window;
} // namespace Qor::Engine::Platform

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Hud {

class TouchView {
public:
    static constexpr std::int32_t MaskSize = 65;

    // Control types: a held button (or the editor's selected control), the editor's two marked
    // kinds, and a free button (any other value).
    static constexpr std::int32_t Free = 0;
    static constexpr std::int32_t Held = 1;

    TouchView(Level::IRenderTarget& renderer, std::shared_ptr<const FontView> font);

    // The per-frame drawing: nothing without active touch controls or in the vr stereo mode.
    void Draw(Engine::Platform::Window& window);
    // The controls of a window of that size (window pixels); nothing in the vr stereo mode.
    void DrawControls(Engine::Platform::TouchControls& controls, float width, float height);

    // One control over a window rectangle; with a size the rounding and the label keep to a
    // square of that side.
    void DrawControl(const Engine::Render::Rect& rectangle, const std::string& label, std::int32_t type,
                     std::optional<float> size = {});
    // A label filling a window rectangle.
    void DrawLabelBox(const Engine::Render::Rect& rectangle, const std::string& label);
    // A panel with the largest rounding.
    void DrawFrame(const Engine::Render::Rect& rectangle);

    // A mask cut into nine cells over a canvas rectangle, corners of the given radius.
    void RoundedRect(std::int32_t texture, const Engine::Render::Rect& rectangle, float radius,
                     const Engine::Render::Colour& colour);
    // The text centred in a canvas rectangle, at most 30 % of the hint high and 70 % of the
    // rectangle wide.
    void DrawLabel(const std::string& text, const Engine::Render::Rect& rectangle, float heightHint);
    // The label as the font can show it: every byte of 128 or more becomes "?".
    const std::string& LabelText(const std::string& label);

    // The masks, 65 x 65 bytes of 1 inside and 0 outside.
    static Formats::ByteVector DiscMask();
    static Formats::ByteVector RingMask();

    // The touch controls' opacity at the last Draw; multiplies every alpha.
    float Opacity = 1.0f;
    std::int32_t DiscTexture = -1;
    std::int32_t RingTexture = -1;
    std::int32_t WhitePalette = -1;

private:
    // A window rectangle in canvas units, through both corners.
    Engine::Render::Rect ToCanvas(const Engine::Render::Rect& rectangle) const;
    void DrawStick(const Engine::Platform::TouchControls& controls, float height);

    Level::IRenderTarget& m_renderer;
    std::shared_ptr<const FontView> m_font;
    std::unordered_map<std::string, std::string> m_labels;
};

} // namespace Qor::Game::Hud
