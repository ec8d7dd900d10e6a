#pragma once
// An image uploaded for the HUD or an overlay: its texture id, its size (drawn one canvas unit
// per pixel at scale 1) and the hot spot of a sprite-animation frame (0 for a plain texture).

#include "formats/pictures/Texture.h"
#include "game/mods/ModImages.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Hud {

struct Sprite {
    std::int32_t Texture = -1;
    float Width = 0;
    float Height = 0;
    float HotX = 0;
    float HotY = 0;
};

// The name a frame of a sprite animation is uploaded under: the animation's name, an underscore
// and the frame number ("PICKUPS_0").
std::string FrameName(std::string_view animation, std::int32_t frame);

// Uploads the texture under the name with the palette and palette texture, so that a
// replacement image of that name takes its place, and records its id, size and hot spot.
Sprite MakeSprite(Level::IRenderTarget& target, const std::shared_ptr<const Mods::ModImages>& mods,
                  const std::string& name, const Formats::Texture& texture, Formats::ByteSpan palette,
                  std::int32_t paletteTexture, float hotX = 0, float hotY = 0);

} // namespace Qor::Game::Hud
