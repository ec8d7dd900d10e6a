#pragma once
// Drawing in the units of a fixed frame placed on the canvas: frame point (X, Y) is canvas
// (offset + scale X, scale Y), and frame sizes are multiplied by the scale. The HUD draws with the
// identity transform; the sniper scope's 640 x 480 frame is scaled by 0.75 onto the 360-unit-high
// canvas and centred.

#include "engine/render/Colour.h"
#include "engine/render/Rect.h"
#include "game/hud/Sprite.h"

#include <cstdint>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Hud {

class FrameTransform {
public:
    // Width of each digit of a digit strip, "0" first.
    static constexpr float DigitWidth = 8;
    // Largest number a digit strip shows.
    static constexpr std::int32_t LargestNumber = 999;

    FrameTransform(Level::IRenderTarget& target, std::int32_t paletteTexture, float scale, float offsetX)
        : Target(&target), PaletteTexture(paletteTexture), Scale(scale), OffsetX(offsetX) {}

    // The sprite whole with its hot spot at the frame point.
    void DrawSprite(const Sprite& sprite, float x, float y, const Engine::Render::Colour& colour = {}) const;
    // A source rectangle of the sprite's texture onto a frame rectangle.
    void DrawSpritePart(const Sprite& sprite, const Engine::Render::Rect& source,
                        const Engine::Render::Rect& destination, const Engine::Render::Colour& colour = {}) const;
    void FillRect(const Engine::Render::Rect& rect, const Engine::Render::Colour& colour) const;
    void DrawRectOutline(const Engine::Render::Rect& rect, float thickness,
                         const Engine::Render::Colour& colour) const;
    // The value, clamped to 0 ... 999, in digits of the strip, centred on centreX with its top at y.
    void DrawNumber(const Sprite& digits, std::int32_t value, float centreX, float topY) const;

    Engine::Render::Rect ToCanvas(const Engine::Render::Rect& rect) const;

    Level::IRenderTarget* Target;
    std::int32_t PaletteTexture;
    float Scale;
    float OffsetX;
};

} // namespace Qor::Game::Hud
