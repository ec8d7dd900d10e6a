#pragma once
// The sniper scope drawn over the whole canvas while the player is in sniper mode: the 640 x 480
// frame picture (in frame units, scaled onto the 360-unit-high canvas) with its 600 x 360 window,
// the round-view boxes along the top of the window, the cross-hair, the zoom number and range bar,
// the panel of special rounds with the selected one marked, the player's health, and, while the
// air-strike round is selected, a red-tinted aperture that closes on a valid target and pulses.
// The sniper view hands it a scope snapshot every frame; it is active while it holds one.

#include "engine/render/Colour.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Texture.h"
#include "game/hud/FrameTransform.h"
#include "game/hud/Sprite.h"
#include "game/mods/ModImages.h"
#include "game/scripts/behaviours/SniperRounds.h"
#include "runtime/math/Vector2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Hud {

// One of the sniper view's round views: the rounds' own record; the overlay reads its mode and
// its time (the animation counter of an ended round).
using RoundView = Scripts::SniperRounds::RoundView;

// The scope as the sniper view blends it for one frame.
struct ScopeSnapshot {
    // Air-strike answers.
    static constexpr std::int32_t NoStrike = 0;
    static constexpr std::int32_t NoTarget = 1;
    static constexpr std::int32_t ValidTarget = 2;

    float Zoom = 1; // 1 at rest, down to 0.25 zoomed in
    std::array<std::int32_t, 5> Ammo{}; // special rounds 1 to 5
    std::int32_t Selected = 0;          // round slot 0 to 5, 0 the ordinary round
    std::vector<RoundView> Views;
    std::int32_t Strike = NoStrike;
};

using NamedTextures = std::vector<std::pair<std::string, std::shared_ptr<const Formats::Texture>>>;

class SniperOverlay {
public:
    static constexpr float FrameScale = 0.75f;
    static constexpr float FrameWidthOnCanvas = 480; // 640 x 0.75
    static constexpr std::int32_t RoundSlots = 6;
    static constexpr std::int32_t StrikeSlot = 5;
    static constexpr std::int32_t RangeBarHeight = 88;
    static constexpr std::int32_t RangeBarStep = 3; // pixels per frame
    static constexpr float RangeCurve = 1.05194f;

    SniperOverlay(Level::IRenderTarget& target, Formats::Bni& archive, std::shared_ptr<const Formats::Dti> description,
                  std::int32_t paletteTexture, std::shared_ptr<const Mods::ModImages> mods);

    // The scope's images by the names they are uploaded under, in upload order.
    static NamedTextures LoadTextures(Formats::Bni& archive);

    void Update(float dt, const std::optional<ScopeSnapshot>& snapshot);
    // Draws the scope on a canvas W units wide; the status corner and size place the health number
    // where the middle of the HUD's status ring would be.
    void Draw(float canvasWidth, std::int32_t health, bool blink, Vector2 statusCorner, Vector2 statusSize) const;

    // The frame's placement on a canvas W units wide: scale 0.75, centred.
    FrameTransform MakeTransform(float canvasWidth) const;
    Engine::Render::Colour PaletteColour(std::int32_t index) const;

    bool Active() const { return m_scope.has_value(); }
    std::int32_t RangeMeter() const { return m_rangeMeter; }
    float Aperture() const { return m_aperture; }
    float Pulse() const { return m_pulse; }
    bool Locked() const { return m_locked; }

    // min(1, (1 - zoom)^2 x 1.05194): the part of the zoom range in use; 0 for NaN.
    static float ZoomFraction(float zoom);

private:
    void DrawFrame(const FrameTransform& frame) const;
    void DrawRoundViews(const FrameTransform& frame) const;
    void DrawAperture(const FrameTransform& frame) const;
    void DrawRoundPanel(const FrameTransform& frame) const;

    Level::IRenderTarget& m_target;
    std::int32_t m_paletteTexture;
    std::shared_ptr<const Formats::Dti> m_description;
    std::shared_ptr<const Mods::ModImages> m_mods;
    Sprite m_frame;
    Sprite m_window;
    Sprite m_cross;
    Sprite m_rangeBar;
    Sprite m_roundPanel;
    Sprite m_digits;
    std::vector<Sprite> m_roundIcons;
    std::vector<Sprite> m_roundMarkers;
    std::vector<Sprite> m_strikeFrames;
    std::optional<ScopeSnapshot> m_scope;
    std::int32_t m_rangeMeter = 0;
    float m_aperture = 1;
    float m_pulse = 1;
    bool m_locked = false;
};

// Frame 0 of the named sprite animation; an animation without frames throws the out-of-range
// exception, a missing one the key-not-found exception.
const Formats::SpriteFrame& FirstFrame(Formats::Bni& archive, const std::string& animation);

} // namespace Qor::Game::Hud
