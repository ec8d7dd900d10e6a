/*
 * Uploads two sprites at construction, then draws them together with the bomb count. Draw turns
 * positions in the 600-unit frame into canvas positions by adding the frame's left edge, and
 * DrawSprite passes them on through an identity FrameTransform. The render target is held by
 * reference and must outlive the overlay.
 */
#include "game/hud/BomberOverlay.h"

#include "game/hud/FrameTransform.h"
#include "game/hud/HudNames.h"
#include "game/level/IRenderTarget.h"

#include <cmath>

namespace Qor::Game::Hud {

BomberOverlay::BomberOverlay(Level::IRenderTarget& target, Formats::Bni& archive, std::int32_t paletteTexture,
                             std::shared_ptr<const FontView> font, std::optional<Formats::ByteSpan> palette,
                             const std::shared_ptr<const Mods::ModImages>& mods)
    : m_target(target), m_paletteTexture(paletteTexture), m_font(std::move(font)) {
    m_targetSprite = MakeSprite(archive, std::string(HudNames::BomberTarget), palette, mods);
    m_cross = MakeSprite(archive, std::string(HudNames::Cross), palette, mods);
}

NamedTextures BomberOverlay::LoadTextures(Formats::Bni& archive) {
    NamedTextures textures;
    for (std::string_view animation : {HudNames::BomberTarget, HudNames::Cross}) {
        textures.emplace_back(FrameName(animation, 0), FirstFrame(archive, std::string(animation)).Texture);
    }
    return textures;
}

Sprite BomberOverlay::MakeSprite(Formats::Bni& archive, const std::string& animation,
                                 std::optional<Formats::ByteSpan> palette,
                                 const std::shared_ptr<const Mods::ModImages>& mods) {
    const Formats::SpriteFrame& frame = FirstFrame(archive, animation);
    const Formats::Texture& texture = *frame.Texture;
    Sprite sprite;
    // The index texture is made first because the replacement call below needs its handle.
    sprite.Texture = m_target.CreateIndexTexture(texture.Width, texture.Height, texture.Pixels);
    if (palette) {
        m_target.ApplyModImage(mods, FrameName(animation, 0), texture, *palette, sprite.Texture, m_paletteTexture);
    }
    sprite.Width = static_cast<float>(texture.Width);
    sprite.Height = static_cast<float>(texture.Height);
    sprite.HotX = static_cast<float>(frame.OffsetX);
    sprite.HotY = static_cast<float>(frame.OffsetY);
    return sprite;
}

void BomberOverlay::DrawSprite(const Sprite& sprite, float x, float y) const {
    FrameTransform(m_target, m_paletteTexture, 1, 0).DrawSprite(sprite, x, y);
}

void BomberOverlay::Draw(float canvasWidth, const BomberMark& mark) const {
    // The frame's left edge. On a canvas 640 wide it is 320 - 300 = 20, so a mark at X 300 lands
    // on 320, the middle.
    const float x0 = canvasWidth * 0.5f - FrameWidth / 2;
    DrawSprite(m_targetSprite, x0 + FrameWidth / 2, 180);
    // The aim is rounded to whole units; in the default rounding mode a tie goes to the even one,
    // so 100.5 gives 100.
    DrawSprite(m_cross, x0 + std::nearbyint(mark.X), std::nearbyint(mark.Y));
    const std::string bombs = std::to_string(mark.Bombs);
    const auto width = static_cast<float>(m_font->MeasureText(bombs));
    // The text is measured first so that its right end stays put as digits come and go: with x0 at
    // 20 and a width of 14 it starts at 478 and ends at 492.
    m_target.DrawText(*m_font, bombs, x0 + BombsRight - width, BombsBaseline, 1, 1);
}

} // namespace Qor::Game::Hud
