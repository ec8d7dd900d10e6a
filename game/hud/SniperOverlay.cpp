/*
 * Draws the scope screen and runs its small animations. The constructor uploads the textures in
 * the order LoadTextures gives them and hands them to the sprite members by index. Update stores
 * the current snapshot and moves the aperture, its pulse and the range meter; Draw then paints
 * back to front from that state without changing it, through a transform from 640 x 480 frame
 * units to the canvas. Without a stored snapshot Draw paints nothing, so Update has to come first.
 */
#include "game/hud/SniperOverlay.h"

#include "game/hud/HudNames.h"
#include "game/hud/ScopeImages.h"
#include "game/level/IRenderTarget.h"
#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace Qor::Game::Hud {
namespace {

using Engine::Render::Colour;
using Engine::Render::Rect;

constexpr Colour Black{0, 0, 0, 1};
constexpr float BoxWidth = 140;
constexpr float BoxHeight = 70;
constexpr std::array<Vector2, 3> BoxPositions{{{92, 70}, {248, 60}, {404, 70}}};
// Round-view kinds and the palette entries of their boxes.
constexpr std::int32_t LiveView = 1;
constexpr std::int32_t FirstColourView = 2;
constexpr std::int32_t SecondColourView = 3;
constexpr std::int32_t StrikeView = 4;
constexpr std::int32_t FirstBoxColour = 60;
constexpr std::int32_t SecondBoxColour = 244;
constexpr std::int32_t OtherBoxColour = 0;

// The aperture: a red tint outside a circle about frame (320, 280), rows 80 to 359 of the window.
constexpr float ApertureCentreX = 320;
constexpr std::int32_t ApertureFirstRow = 80;
constexpr std::int32_t ApertureLastRow = 359;
constexpr std::int32_t ApertureCentreRow = 220;
constexpr float ApertureHalfWidth = 192;
constexpr float ApertureRadius = 384;
// The two radii bound the pulse's bright band. Both are scaled by the squared pulse, so the band
// is 16 wide at the start and 4 wide (98 to 94) at a pulse of 0.5.
constexpr float PulseOuterRadius = 392;
constexpr float PulseInnerRadius = 376;
constexpr Colour Tint{200 / 255.0f, 0, 0, 96 / 255.0f};
constexpr Colour PulseRing{200 / 255.0f, 0, 0, 196 / 255.0f};
// Alpha 0 tells DrawAperture to leave a stretch unpainted.
constexpr Colour Clear{0, 0, 0, 0};

// Round icons of slots 1 to 5 and the markers' places of slots 0 to 5, in frame units.
constexpr std::array<Vector2, 5> IconPositions{{{20, 340}, {20, 360}, {24, 380}, {36, 396}, {52, 404}}};
constexpr std::array<Vector2, 6> MarkerPositions{{{32, 328}, {32, 348}, {32, 368}, {40, 380}, {44, 388}, {56, 396}}};

// Index order of the scope's textures in LoadTextures.
constexpr std::size_t FrameIndex = 0;
constexpr std::size_t WindowIndex = 1;
constexpr std::size_t CrossIndex = 2;
constexpr std::size_t RangeBarIndex = 3;
constexpr std::size_t RoundPanelIndex = 4;
constexpr std::size_t DigitsIndex = 5;
constexpr std::size_t FirstRoundIndex = 6;

} // namespace

const Formats::SpriteFrame& FirstFrame(Formats::Bni& archive, const std::string& animation) {
    std::shared_ptr<const Formats::SpriteAnimation> frames = archive.GetSpriteAnimation(animation);
    // The cross needs a frame, so an empty animation is an error here, whereas the strike
    // animation may be empty and DrawRoundViews copes with that.
    if (frames->FrameCount() == 0) {
        ThrowOutOfRange();
    }
    return frames->GetFrame(0);
}

NamedTextures SniperOverlay::LoadTextures(Formats::Bni& archive) {
    NamedTextures textures;
    std::shared_ptr<const Formats::Texture> window = ReadScopeWindow(archive);
    // The cut needs the decoded window as well, so the window is read first. The frame is uploaded
    // already cut.
    textures.emplace_back(std::string(HudNames::ScopeFrame), CutScopeWindow(*ReadScopeFrame(archive), *window));
    textures.emplace_back(std::string(HudNames::ScopeWindow), window);
    textures.emplace_back(FrameName(HudNames::Cross, 0), FirstFrame(archive, std::string(HudNames::Cross)).Texture);
    for (std::string_view name : {HudNames::RangeBar, HudNames::RoundPanel, HudNames::Digits}) {
        textures.emplace_back(std::string(name), archive.GetTexture(std::string(name)));
    }
    // Each round adds its icon and then its marker, and the constructor reads them back in the
    // same pairs. From index 6 on, round 3 has its icon at 10 and its marker at 11.
    for (std::int32_t n = 1; n <= RoundSlots; ++n) {
        for (std::string_view prefix : {HudNames::RoundIconPrefix, HudNames::RoundMarkerPrefix}) {
            const std::string name = fmt::format("{}{}", prefix, n);
            textures.emplace_back(name, archive.GetTexture(name));
        }
    }
    std::shared_ptr<const Formats::SpriteAnimation> strike =
        archive.GetSpriteAnimation(std::string(HudNames::StrikeFrames));
    // These have to stay last: their number varies, and the constructor takes everything after the
    // round pairs as strike frames.
    for (std::uint32_t j = 0; j < strike->FrameCount(); ++j) {
        const auto frame = static_cast<std::int32_t>(j);
        textures.emplace_back(FrameName(HudNames::StrikeFrames, frame), strike->GetFrame(frame).Texture);
    }
    return textures;
}

SniperOverlay::SniperOverlay(Level::IRenderTarget& target, Formats::Bni& archive,
                             std::shared_ptr<const Formats::Dti> description, std::int32_t paletteTexture,
                             std::shared_ptr<const Mods::ModImages> mods)
    : m_target(target), m_paletteTexture(paletteTexture), m_description(std::move(description)),
      m_mods(std::move(mods)) {
    const NamedTextures textures = LoadTextures(archive);
    // Read through the member, because the parameter was moved from in the initializer list and is
    // null by now. The same holds for m_mods below.
    const Formats::ByteSpan palette = m_description->Palette->Colours;
    std::vector<Sprite> sprites;
    for (const auto& [name, texture] : textures) {
        sprites.push_back(MakeSprite(m_target, m_mods, name, *texture, palette, m_paletteTexture));
    }
    const Formats::SpriteFrame& cross = FirstFrame(archive, std::string(HudNames::Cross));
    // Only the cross gets its stored offset as hot spot. This must happen before the sprite is
    // copied into m_cross.
    sprites[CrossIndex].HotX = static_cast<float>(cross.OffsetX);
    sprites[CrossIndex].HotY = static_cast<float>(cross.OffsetY);
    m_frame = sprites[FrameIndex];
    m_window = sprites[WindowIndex];
    m_cross = sprites[CrossIndex];
    m_rangeBar = sprites[RangeBarIndex];
    m_roundPanel = sprites[RoundPanelIndex];
    m_digits = sprites[DigitsIndex];
    std::size_t next = FirstRoundIndex;
    for (std::int32_t n = 0; n < RoundSlots; ++n) {
        m_roundIcons.push_back(sprites[next++]);
        m_roundMarkers.push_back(sprites[next++]);
    }
    m_strikeFrames.assign(sprites.begin() + static_cast<std::ptrdiff_t>(next), sprites.end());
}

FrameTransform SniperOverlay::MakeTransform(float canvasWidth) const {
    // Half of the leftover width goes to each side, which centres the frame. On a canvas narrower
    // than the frame the offset is negative, and Draw then adds no side bars.
    return {m_target, m_paletteTexture, FrameScale, (canvasWidth - FrameWidthOnCanvas) * 0.5f};
}

Colour SniperOverlay::PaletteColour(std::int32_t index) const {
    const auto& colours = m_description->Palette->Colours;
    // Entries are four bytes long and the fourth is ignored, the result being opaque. Entry 60 is
    // read from bytes 240 to 242. The index is not checked, so it must lie within the palette.
    const auto at = static_cast<std::size_t>(index) * 4;
    return {colours[at] / 255.0f, colours[at + 1] / 255.0f, colours[at + 2] / 255.0f, 1};
}

float SniperOverlay::ZoomFraction(float zoom) {
    // A zoom of 1 gives 0, and the value grows with the square of the distance from 1 until it is
    // capped at 1. NaN becomes 0 because the callers convert the result to an integer, which is
    // undefined for NaN.
    const float fraction = (1 - zoom) * (1 - zoom) * RangeCurve;
    return std::isnan(fraction) ? 0.0f : std::min(1.0f, fraction);
}

void SniperOverlay::Update(float dt, const std::optional<ScopeSnapshot>& snapshot) {
    m_scope = snapshot;
    // Leaving the scope opens the aperture fully and stops the pulse, so the next use starts
    // without a tint.
    if (!snapshot) {
        m_aperture = m_pulse = 1;
        return;
    }
    // With the strike round selected a valid target shuts the aperture, and while locked a frame
    // without an answer holds it; otherwise it opens.
    bool opening = true;
    if (snapshot->Selected == StrikeSlot) {
        if (snapshot->Strike != ScopeSnapshot::NoStrike) {
            m_locked = snapshot->Strike == ScopeSnapshot::ValidTarget;
            if (m_locked) {
                // 1 is fully open and 0 shut, so closing takes a total dt of 1. The clamp stops at
                // exactly 0, the value the pulse test below compares with.
                m_aperture = std::max(0.0f, m_aperture - dt);
                opening = false;
            }
        } else if (m_locked) {
            opening = false;
        }
    }
    bool pulsing = true;
    if (opening) {
        m_aperture += dt;
        if (m_aperture >= 1) {
            // Fully open again, so a pulse still under way is cut off instead of running out.
            m_aperture = m_pulse = 1;
            pulsing = false;
        }
    }
    // A pulse starts only with the aperture shut, but one already started goes on while the
    // aperture opens. It falls from 1 to below 0 and is put back to exactly 1, where it either
    // starts again or rests.
    if (pulsing && (m_aperture == 0 || m_pulse != 1)) {
        m_pulse -= dt;
        if (m_pulse < 0) {
            m_pulse = 1;
        }
    }
    const auto target = static_cast<std::int32_t>(std::nearbyint(ZoomFraction(snapshot->Zoom) * RangeBarHeight));
    // The meter follows the zoom by at most RangeBarStep per call, whatever dt is, so a sudden
    // zoom change makes the bar slide instead of jump.
    m_rangeMeter = std::clamp(target, m_rangeMeter - RangeBarStep, m_rangeMeter + RangeBarStep);
}

void SniperOverlay::Draw(float canvasWidth, std::int32_t health, bool blink, Vector2 statusCorner,
                         Vector2 statusSize) const {
    if (!m_scope) {
        return;
    }
    const FrameTransform frame = MakeTransform(canvasWidth);
    const float b = frame.OffsetX;
    if (b > 0) {
        // The bars are rounded outwards so that no strip of the level shows beside the frame: an
        // offset of 10.5 gives a bar 11 wide. The frame is painted afterwards and covers the
        // overlap.
        m_target.FillRect({0, 0, std::ceil(b), 360}, Black);
        m_target.FillRect({std::floor(canvasWidth - b), 0, std::ceil(b), 360}, Black);
    }
    DrawFrame(frame);
    DrawRoundViews(frame);
    DrawAperture(frame);
    frame.DrawSprite(m_window, ScopeWindowX, ScopeWindowY);
    frame.DrawSprite(m_cross, 319, 279);
    frame.DrawNumber(m_digits, static_cast<std::int32_t>(std::nearbyint(ZoomFraction(m_scope->Zoom) * 100)), 584,
                     215);
    if (m_rangeMeter > 0) {
        const auto shown = static_cast<float>(m_rangeMeter);
        // Shows the lowest part of the bar image with its bottom edge fixed at 324, so the bar
        // grows upwards. A meter of 20 takes the image's last 20 rows and draws them from 304 to
        // 324.
        frame.DrawSpritePart(m_rangeBar, {0, RangeBarHeight - shown, m_rangeBar.Width, shown},
                             {572, 324 - shown, m_rangeBar.Width, shown});
    }
    DrawRoundPanel(frame);
    // The corner is counted from the window, so the window's place in the frame is added. Half the
    // status width and half the spare height are taken in whole units: a width of 55 gives 27.
    if (!blink) {
        const float x =
            statusCorner.X + ScopeWindowX + static_cast<float>(static_cast<std::int32_t>(statusSize.X) >> 1);
        const float y = statusCorner.Y + ScopeWindowY +
                        static_cast<float>((static_cast<std::int32_t>(statusSize.Y) -
                                            static_cast<std::int32_t>(m_digits.Height)) >> 1);
        frame.DrawNumber(m_digits, health, x, y);
    }
}

void SniperOverlay::DrawFrame(const FrameTransform& frame) const {
    // Four black strips around the window lie behind the frame, so its transparent pixels outside
    // the window show black and not the level. The bottom and right strips reuse the top and left
    // margins, which fits only while the window is centred: 480 - 420 = 60 and 640 - 620 = 20.
    frame.FillRect({0, 0, ScopeFrameWidth, ScopeWindowY}, Black);
    frame.FillRect({0, ScopeWindowY + ScopeWindowHeight, ScopeFrameWidth, ScopeWindowY}, Black);
    frame.FillRect({0, ScopeWindowY, ScopeWindowX, ScopeWindowHeight}, Black);
    frame.FillRect({ScopeWindowX + ScopeWindowWidth, ScopeWindowY, ScopeWindowX, ScopeWindowHeight}, Black);
    frame.DrawSprite(m_frame, 0, 0);
}

void SniperOverlay::DrawRoundViews(const FrameTransform& frame) const {
    // A snapshot may hold fewer views than there are boxes; views beyond the last box are ignored.
    const std::size_t count = std::min(BoxPositions.size(), m_scope->Views.size());
    for (std::size_t i = 0; i < count; ++i) {
        const RoundView& view = m_scope->Views[i];
        const Rect box{BoxPositions[i].X, BoxPositions[i].Y, BoxWidth, BoxHeight};
        switch (view.Mode) {
        // Nothing is painted, so whatever was drawn in this box before stays visible.
        case LiveView:
            break;
        case FirstColourView:
            frame.FillRect(box, PaletteColour(FirstBoxColour));
            break;
        case SecondColourView:
            frame.FillRect(box, PaletteColour(SecondBoxColour));
            break;
        case StrikeView: {
            frame.FillRect(box, Black);
            // Without strike frames, or with a counter that cannot choose one, the box stays black.
            const float step = view.Time * 0.5f;
            // The negated comparison also catches NaN, and the upper limit keeps the conversion
            // below within int32.
            if (m_strikeFrames.empty() || !(step >= 0) || step >= 2147483647.0f) {
                break;
            }
            // Each frame lasts two units of Time and the sequence repeats: with 4 frames, a Time
            // of 7 shows frame 3 and a Time of 9 frame 0.
            const Sprite& shown =
                m_strikeFrames[static_cast<std::size_t>(static_cast<std::int32_t>(step)) % m_strikeFrames.size()];
            frame.DrawSprite(shown, box.X + BoxWidth / 2 - shown.Width / 2, box.Y + BoxHeight / 2 - shown.Height / 2);
            break;
        }
        default:
            frame.FillRect(box, PaletteColour(OtherBoxColour));
            break;
        }
    }
}

void SniperOverlay::DrawAperture(const FrameTransform& frame) const {
    if (!(m_aperture < 1)) {
        return;
    }
    struct Ring {
        float Radius;
        Colour Tone;
    };
    // Rings are listed from the outside in, and each tone fills the space inside its radius up to
    // the next ring. The row loop relies on this order.
    std::array<Ring, 3> rings{};
    std::size_t ringCount = 0;
    const float open = ApertureRadius * m_aperture * m_aperture;
    const float pulse = m_pulse * m_pulse;
    // A pulse that has shrunk into the opening is not drawn. If only its inner edge has, the
    // bright band reaches right down to the opening.
    if (m_pulse != 1 && open < PulseOuterRadius * pulse) {
        rings[ringCount++] = {PulseOuterRadius * pulse, PulseRing};
        if (PulseInnerRadius * pulse > open) {
            rings[ringCount++] = {PulseInnerRadius * pulse, Tint};
        }
    }
    rings[ringCount++] = {open, Clear};
    for (std::int32_t r = ApertureFirstRow; r <= ApertureLastRow; ++r) {
        const auto y = static_cast<float>(r + ScopeWindowY);
        const auto dy = static_cast<float>(r - ApertureCentreRow);
        // Each row is painted from its outer ends towards the centre, e being the half-width still
        // to do. With the aperture at 0.5 and no pulse, the opening has radius 384 * 0.25 = 96, so
        // the centre row is tinted from 128 to 224 and from 416 to 512.
        float e = ApertureHalfWidth;
        Colour colour = Tint;
        for (std::size_t i = 0; i < ringCount; ++i) {
            const Ring& ring = rings[i];
            // A row that misses the circle gets half-width 0, so the colour outside the ring runs
            // to the centre.
            float m = std::abs(dy) < ring.Radius ? std::sqrt(ring.Radius * ring.Radius - dy * dy) : 0.0f;
            // Rings can be wider than the painted area; the limit keeps the band widths from going
            // negative.
            m = std::min(m, e);
            if (colour.A != 0 && m < e) {
                frame.FillRect({ApertureCentreX - e, y, e - m, 1}, colour);
                frame.FillRect({ApertureCentreX + m, y, e - m, 1}, colour);
            }
            e = m;
            colour = ring.Tone;
        }
        if (colour.A != 0 && e > 0) {
            frame.FillRect({ApertureCentreX - e, y, 2 * e, 1}, colour);
        }
    }
}

void SniperOverlay::DrawRoundPanel(const FrameTransform& frame) const {
    frame.DrawSprite(m_roundPanel, 132, 364);
    // Slot 0 has no ammunition count, so its icon is drawn unconditionally.
    frame.DrawSprite(m_roundIcons[0], 20, 316);
    for (std::size_t k = 1; k < static_cast<std::size_t>(RoundSlots); ++k) {
        // Ammo and IconPositions begin with slot 1, hence k - 1: slot 3 uses element 2 of both.
        if (m_scope->Ammo[k - 1] > 0) {
            frame.DrawSprite(m_roundIcons[k], IconPositions[k - 1].X, IconPositions[k - 1].Y);
        }
    }
    // A slot outside 0 to 5 (only a damaged saved game gives one) has no marker and no number.
    const std::int32_t selected = m_scope->Selected;
    if (selected < 0 || selected >= RoundSlots) {
        return;
    }
    const Vector2 marker = MarkerPositions[static_cast<std::size_t>(selected)];
    frame.DrawSprite(m_roundMarkers[static_cast<std::size_t>(selected)], marker.X, marker.Y);
    // Slot 0 gets its marker but no number, having no count to show.
    if (selected >= 1) {
        frame.DrawNumber(m_digits, m_scope->Ammo[static_cast<std::size_t>(selected - 1)], 84, 375);
    }
}

} // namespace Qor::Game::Hud
