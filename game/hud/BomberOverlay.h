#pragma once
// The bomb sight drawn over the HUD during a bomber ride: a target marker fixed at the middle of a
// 600 x 360 frame centred on the canvas, the cross-hair at the ride's aim and the bombs in hand,
// right-aligned at the frame's x 472.

#include "formats/pictures/Bni.h"
#include "game/hud/BomberMark.h"
#include "game/hud/FontView.h"
#include "game/hud/SniperOverlay.h"
#include "game/hud/Sprite.h"
#include "game/mods/ModImages.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Hud {

class BomberOverlay {
public:
    static constexpr float FrameWidth = 600;
    static constexpr float BombsRight = 472; // frame x where the bomb count ends
    static constexpr float BombsBaseline = 56;

    // The palette block, when given, is the one replacement images are matched with; without one
    // no replacement is looked for.
    BomberOverlay(Level::IRenderTarget& target, Formats::Bni& archive, std::int32_t paletteTexture,
                  std::shared_ptr<const FontView> font, std::optional<Formats::ByteSpan> palette,
                  const std::shared_ptr<const Mods::ModImages>& mods);

    // Frame 0 of "BOMBTARG" and of "CROSS", under the names they are uploaded by.
    static NamedTextures LoadTextures(Formats::Bni& archive);

    void Draw(float canvasWidth, const BomberMark& mark) const;
    // The sprite whole with its hot spot at the canvas point, white.
    void DrawSprite(const Sprite& sprite, float x, float y) const;

    const Sprite& Target() const { return m_targetSprite; }
    const Sprite& Cross() const { return m_cross; }

private:
    Sprite MakeSprite(Formats::Bni& archive, const std::string& animation, std::optional<Formats::ByteSpan> palette,
                      const std::shared_ptr<const Mods::ModImages>& mods);

    Level::IRenderTarget& m_target;
    std::int32_t m_paletteTexture;
    std::shared_ptr<const FontView> m_font;
    Sprite m_targetSprite;
    Sprite m_cross;
};

} // namespace Qor::Game::Hud
