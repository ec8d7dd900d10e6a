#pragma once
// Everything drawn over the 3D picture of a running level: the full-screen flashes, the status
// ring in the bottom right corner with the player's health in its middle, the carried items along
// the bottom, the health bar of a scripted object, and the on-screen messages; in sniper mode the
// sniper scope takes the screen, during a bomber ride the bomb sight is added. The status ring
// doubles as the countdown: a wedge of it is overwritten by the emptied ring as time runs out.
// The HUD keeps no game state beyond the blink counter, the ring's wedge and its images.

#include "engine/render/Colour.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"
#include "game/hud/BomberOverlay.h"
#include "game/hud/FrameTransform.h"
#include "game/hud/HudState.h"
#include "game/hud/Messages.h"
#include "game/hud/SniperOverlay.h"
#include "game/hud/Sprite.h"
#include "game/mods/ModImages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Hud {

class HudView {
public:
    static constexpr std::int32_t BlinkTicks = 32; // the counter runs 0 to 31
    static constexpr std::int32_t BlinkHidden = 16; // the number is hidden from this count on
    static constexpr std::int32_t BlinkHealth = 20; // health at or below this blinks
    static constexpr float OneDegree = 0.017453292f;
    static constexpr float SlotWidth = 48;
    static constexpr std::int32_t SpecialKind = 6; // shows the special count and has no box
    static constexpr float BarScale = 0.5555556f;  // 900 points are 500 units
    static constexpr std::int32_t BarLength = 500;

    // Uploads the HUD's images under their archive names with the description's palette, makes
    // the fonts from the menu's font archive, the messages and both overlays. A missing entry throws
    // the key-not-found exception from the archive.
    HudView(Level::IRenderTarget& target, Formats::Bni& archive, std::shared_ptr<const Formats::Dti> description,
            std::shared_ptr<const Formats::Fti> fontArchive, std::shared_ptr<const Mods::ModImages> mods);

    // The palette of the current arena; the HUD's palette texture follows it (nothing for the
    // palette already held).
    void SetPalette(std::shared_ptr<const Formats::Palette> palette);
    // One 1/30 s tick of the blink counter.
    void Tick();
    void Draw(const HudState& state);

    const std::shared_ptr<Messages>& GetMessages() const { return m_messages; }
    const std::shared_ptr<SniperOverlay>& Sniper() const { return m_sniper; }
    const std::shared_ptr<BomberOverlay>& Bomber() const { return m_bomber; }
    std::int32_t PaletteTexture() const { return m_paletteTexture; }
    const Sprite& Status() const { return m_status; }
    float RingAngle() const { return m_ringAngle; }
    const std::vector<std::uint8_t>& RingPixels() const { return m_ringPixels; }
    std::int32_t BlinkCounter() const { return m_blinkCounter; }

private:
    bool NumberHidden(std::int32_t health) const;
    void UpdateRing(float timeFraction);
    void RefreshRing();
    void DrawItems(const FrameTransform& canvas, const HudState& state) const;
    void DrawHealthBar(const FrameTransform& canvas, const HudState& state) const;
    const Formats::Palette& RingPalette() const;

    Level::IRenderTarget& m_target;
    std::shared_ptr<Messages> m_messages;
    std::shared_ptr<SniperOverlay> m_sniper;
    std::int32_t m_paletteTexture = 0;
    std::shared_ptr<const Formats::Dti> m_description;
    std::shared_ptr<const Formats::Palette> m_currentPalette;
    std::shared_ptr<const Mods::ModImages> m_mods;
    Sprite m_status;
    Sprite m_skull;
    Sprite m_digits;
    std::vector<Sprite> m_pickups;
    Engine::Render::Colour m_barFill;
    Engine::Render::Colour m_barFrame;
    std::int32_t m_blinkCounter = 0;
    std::shared_ptr<const Formats::Texture> m_statusTexture;
    std::shared_ptr<const Formats::Texture> m_emptyTexture;
    std::vector<std::uint8_t> m_ringPixels;
    float m_ringAngle = 0;
    std::optional<Mods::ModImage> m_statusReplacement;
    Formats::ByteVector m_replacementPixels; // RGBA, recomposed as the ring empties
    std::shared_ptr<BomberOverlay> m_bomber;
};

// The HUD's images by the names they are uploaded under: "SC_STAT", "SKULL", "SNIP_TXT", then
// every frame of "PICKUPS" as FrameName("PICKUPS", i).
NamedTextures LoadHudSprites(Formats::Bni& archive);

} // namespace Qor::Game::Hud
