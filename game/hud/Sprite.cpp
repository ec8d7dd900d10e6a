/*
 * Turns a decoded picture into a record the overlays can draw, uploading it through the render
 * target and keeping the returned id together with the drawing size and hot spot.
 */
#include "game/hud/Sprite.h"

#include "game/level/IRenderTarget.h"

#include <fmt/format.h>

namespace Qor::Game::Hud {

std::string FrameName(std::string_view animation, std::int32_t frame) {
    return fmt::format("{}_{}", animation, frame);
}

Sprite MakeSprite(Level::IRenderTarget& target, const std::shared_ptr<const Mods::ModImages>& mods,
                  const std::string& name, const Formats::Texture& texture, Formats::ByteSpan palette,
                  std::int32_t paletteTexture, float hotX, float hotY) {
    Sprite sprite;
    sprite.Texture = target.UploadIndexedTexture(mods, name, texture, palette, paletteTexture);
    // The size is read from the texture passed in, not from a replacement image.
    sprite.Width = static_cast<float>(texture.Width);
    sprite.Height = static_cast<float>(texture.Height);
    sprite.HotX = hotX;
    sprite.HotY = hotY;
    return sprite;
}

} // namespace Qor::Game::Hud
