/*
 * Converts frame rectangles to canvas rectangles and hands them to the render target. The sprite
 * and number methods meet in DrawSpritePart, which, like the two rectangle methods, applies
 * ToCanvas once, so callers must pass frame units and not converted ones.
 */
#include "game/hud/FrameTransform.h"

#include "game/level/IRenderTarget.h"

#include <algorithm>
#include <string>

namespace Qor::Game::Hud {

using Engine::Render::Colour;
using Engine::Render::Rect;

Rect FrameTransform::ToCanvas(const Rect& rect) const {
    // The offset shifts X alone. With scale 0.75 and offset 80, frame point (100, 40) becomes
    // (155, 30).
    return {OffsetX + rect.X * Scale, rect.Y * Scale, rect.Width * Scale, rect.Height * Scale};
}

void FrameTransform::DrawSprite(const Sprite& sprite, float x, float y, const Colour& colour) const {
    DrawSpritePart(sprite, {0, 0, sprite.Width, sprite.Height},
                   {x - sprite.HotX, y - sprite.HotY, sprite.Width, sprite.Height}, colour);
}

void FrameTransform::DrawSpritePart(const Sprite& sprite, const Rect& source, const Rect& destination,
                                    const Colour& colour) const {
    // The source stays in the texture's own units; just the destination is converted.
    Target->DrawImage(sprite.Texture, PaletteTexture, {sprite.Width, sprite.Height}, source, ToCanvas(destination),
                      colour);
}

void FrameTransform::FillRect(const Rect& rect, const Colour& colour) const {
    Target->FillRect(ToCanvas(rect), colour);
}

void FrameTransform::DrawRectOutline(const Rect& rect, float thickness, const Colour& colour) const {
    Target->DrawRectOutline(ToCanvas(rect), thickness * Scale, colour);
}

void FrameTransform::DrawNumber(const Sprite& digits, std::int32_t value, float centreX, float topY) const {
    const std::string text = std::to_string(std::clamp(value, 0, LargestNumber));
    // Half a digit's width, 4, for each digit: "42" starts 8 left of the centre, and its "4" is
    // cut from column 32.
    float x = centreX - DigitWidth / 2 * static_cast<float>(text.size());
    for (char c : text) {
        const float column = DigitWidth * static_cast<float>(c - '0');
        DrawSpritePart(digits, {column, 0, DigitWidth, digits.Height}, {x, topY, DigitWidth, digits.Height});
        x += DigitWidth;
    }
}

} // namespace Qor::Game::Hud
