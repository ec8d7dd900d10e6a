/*
 * Draws the HUD from one HudState per call: flashes first, then either the sniper scope or the
 * bomb sight, status ring, items and bar, with the messages last. The constructor uploads the
 * images and builds the overlays, which share its palette texture; SetPalette rewrites that
 * texture in place. Tick advances the blinking of the health number. The ring's pixels carry over
 * from one Draw to the next and change as the countdown moves.
 */
#include "game/hud/HudView.h"

#include "game/hud/HudNames.h"
#include "game/hud/PieWedge.h"
#include "game/hud/Fonts.h"
#include "game/level/IRenderTarget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Qor::Game::Hud {
namespace {

using Engine::Render::Colour;
using Engine::Render::Rect;

constexpr float CanvasHeight = 360;
constexpr float StatusRight = 16;  // the status ring's gap to the right edge
constexpr float StatusBottom = 10; // and to the bottom edge
constexpr float ScopeFrameRight = 600; // where the scope places the status corner from
// Opacity of the red fill at a full flash of 255; a flash of 127.5 gives 0.2.
constexpr float RedTint = 0.4f;
constexpr std::int32_t BarFillEntry = 3;
constexpr std::int32_t BarFrameEntry = 4;
constexpr Colour SelectionFill{0, 0, 0, 0.5f};
constexpr Colour SelectionFrame{0.75f, 0.75f, 0.75f, 1};
// Index order of the HUD's images in LoadHudSprites.
constexpr std::size_t StatusIndex = 0;
constexpr std::size_t SkullIndex = 1;
constexpr std::size_t DigitsIndex = 2;
constexpr std::size_t FirstPickupIndex = 3;

// Palette entries take four bytes each, so entry 3 starts at byte 12. The fourth byte is not read
// and the colour is made opaque.
Colour PaletteColour(const Formats::Palette& palette, std::int32_t index) {
    const auto at = static_cast<std::size_t>(index) * 4;
    return {palette.Colours[at] / 255.0f, palette.Colours[at + 1] / 255.0f, palette.Colours[at + 2] / 255.0f, 1};
}

// round(value x 5/9) to the nearest, ties to even.
std::int64_t BarUnits(std::int32_t value) {
    // A value of 90 gives 50. The result is 64-bit and is cut to the bar's length by
    // DrawHealthBar, not here.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(value) * HudView::BarScale));
}

} // namespace

// The order of the list is a contract with the index constants above: the constructor picks images
// by position, so a new image here must be matched there.
NamedTextures LoadHudSprites(Formats::Bni& archive) {
    NamedTextures textures;
    for (std::string_view name : {HudNames::StatusRing, HudNames::Skull, HudNames::Digits}) {
        textures.emplace_back(std::string(name), archive.GetTexture(std::string(name)));
    }
    std::shared_ptr<const Formats::SpriteAnimation> pickups =
        archive.GetSpriteAnimation(std::string(HudNames::Pickups));
    for (std::uint32_t i = 0; i < pickups->FrameCount(); ++i) {
        const auto frame = static_cast<std::int32_t>(i);
        textures.emplace_back(FrameName(HudNames::Pickups, frame), pickups->GetFrame(frame).Texture);
    }
    return textures;
}

HudView::HudView(Level::IRenderTarget& target, Formats::Bni& archive,
                 std::shared_ptr<const Formats::Dti> description, std::shared_ptr<const Formats::Fti> fontArchive,
                 std::shared_ptr<const Mods::ModImages> mods)
    : m_target(target) {
    // This reference stays good after description is moved from below, because m_description then
    // owns the same object.
    const Formats::Palette& palette = *description->Palette;
    m_paletteTexture = m_target.CreatePaletteTexture(palette.Colours);
    m_description = std::move(description);
    m_mods = std::move(mods);

    // SC_STAT, SKULL, SNIP_TXT, then the PICKUPS frames with their hot spots.
    const NamedTextures images = LoadHudSprites(archive);
    // Reads m_mods and m_paletteTexture, so both must be set before the first call.
    const auto upload = [&](std::size_t i, float hotX = 0, float hotY = 0) {
        return MakeSprite(m_target, m_mods, images[i].first, *images[i].second, palette.Colours, m_paletteTexture,
                          hotX, hotY);
    };
    // Kept as the full ring: UpdateRing restores from it, and RefreshRing compares with it to find
    // the emptied pixels.
    m_statusTexture = images[StatusIndex].second;
    m_status = upload(StatusIndex);
    m_emptyTexture = archive.GetTexture(std::string(HudNames::EmptyRing));
    // One byte per pixel. The working copy is cut to exactly width x height, the size RefreshRing
    // uploads.
    const auto ringSize = static_cast<std::ptrdiff_t>(m_statusTexture->Width * m_statusTexture->Height);
    m_ringPixels.assign(m_statusTexture->Pixels.begin(), m_statusTexture->Pixels.begin() + ringSize);
    if (m_mods) {
        m_statusReplacement =
            m_mods->Find(Mods::ModImages::Kind::Images, images[StatusIndex].first, *m_statusTexture, palette.Colours);
        if (m_statusReplacement) {
            // A second copy that RefreshRing paints into; the replacement's own pixels stay
            // unchanged as the source for parts of the ring not yet emptied.
            m_replacementPixels = m_statusReplacement->Pixels;
        }
    }
    m_skull = upload(SkullIndex);
    m_digits = upload(DigitsIndex);
    std::shared_ptr<const Formats::SpriteAnimation> pickups =
        archive.GetSpriteAnimation(std::string(HudNames::Pickups));
    for (std::size_t i = FirstPickupIndex; i < images.size(); ++i) {
        // Image 3 is frame 0, so m_pickups[0] is the picture of item kind 1.
        const Formats::SpriteFrame& frame = pickups->GetFrame(static_cast<std::int32_t>(i - FirstPickupIndex));
        m_pickups.push_back(upload(i, static_cast<float>(frame.OffsetX), static_cast<float>(frame.OffsetY)));
    }
    m_barFill = PaletteColour(palette, BarFillEntry);
    m_barFrame = PaletteColour(palette, BarFrameEntry);

    // The local Fonts object may go at the end of the constructor, since its fonts are shared
    // pointers. It must be made before fontArchive is moved into Messages. The null palette
    // selects the archive's system palette.
    const Menu::Fonts fonts(m_target, *fontArchive, nullptr, m_mods);
    m_messages = std::make_shared<Messages>(m_target, std::move(fontArchive), fonts.Big, fonts.Small);
    m_sniper = std::make_shared<SniperOverlay>(m_target, archive, m_description, m_paletteTexture, m_mods);
    m_bomber = std::make_shared<BomberOverlay>(m_target, archive, m_paletteTexture, fonts.Big,
                                               Formats::ByteSpan(palette.Colours), m_mods);
}

void HudView::SetPalette(std::shared_ptr<const Formats::Palette> palette) {
    // Pointers are compared, not colours: passing the same object again does nothing, even if its
    // contents have changed.
    if (palette == m_currentPalette) {
        return;
    }
    m_currentPalette = std::move(palette);
    if (m_currentPalette) {
        m_target.UpdateIndexTexture(m_paletteTexture, static_cast<std::int32_t>(Formats::Palette::EntryCount), 1,
                                    m_currentPalette->Colours);
    }
}

void HudView::Tick() {
    // Runs from 0 to BlinkTicks - 1 and wraps.
    m_blinkCounter = (m_blinkCounter + 1) % BlinkTicks;
}

bool HudView::NumberHidden(std::int32_t health) const {
    // At low health the number is hidden for the last BlinkTicks - BlinkHidden ticks of each
    // cycle; above BlinkHealth it stays visible.
    return health <= BlinkHealth && m_blinkCounter >= BlinkHidden;
}

const Formats::Palette& HudView::RingPalette() const {
    // Without a palette from SetPalette, the level description's own one is used.
    return m_currentPalette ? *m_currentPalette : *m_description->Palette;
}

void HudView::Draw(const HudState& state) {
    // The canvas is 360 units high whatever the target's size, and its width follows the aspect
    // ratio: 16:9 gives 640.
    const float w = m_target.GetAspectRatio() * CanvasHeight;
    const Rect canvasRect{0, 0, w, CanvasHeight};
    const FrameTransform canvas(m_target, m_paletteTexture, 1, 0);

    if (state.Dead) {
        // When dead, the red flash sets the skull's opacity in place of the red fill: 51 gives
        // 0.2, and values over 255 are held at 1.
        const float opacity = std::min(1.0f, std::max(0.0f, state.RedFlash / 255));
        canvas.DrawSpritePart(m_skull, {0, 0, m_skull.Width, m_skull.Height},
                              {w / 2 - m_skull.Width / 2, CanvasHeight / 2 - m_skull.Height / 2, m_skull.Width,
                               m_skull.Height},
                              {1, 1, 1, opacity});
    } else if (state.RedFlash > 0) {
        m_target.FillRect(canvasRect, {1, 0, 0, state.RedFlash / 255 * RedTint});
    }
    if (state.WhiteFlash > 0) {
        m_target.FillRect(canvasRect, {1, 1, 1, std::min(1.0f, state.WhiteFlash / 255)});
    }

    if (m_sniper->Active()) {
        const Vector2 size{m_status.Width, m_status.Height};
        // The scope gets the corner in its frame's units. For a ring of 64 x 64 this is (600 - 80,
        // 360 - 74) = (520, 286).
        const Vector2 corner{ScopeFrameRight - (size.X + StatusRight), CanvasHeight - (size.Y + StatusBottom)};
        m_sniper->Draw(w, state.Health, NumberHidden(state.Health), corner, size);
        m_messages->Draw(w);
        // The scope replaces the ring, items and bar. UpdateRing is skipped meanwhile, and the
        // first Draw after the scope closes catches up with the whole missed arc.
        return;
    }
    if (state.Bomber) {
        m_bomber->Draw(w, *state.Bomber);
    }

    UpdateRing(state.TimeFraction);
    const float statusX = w - m_status.Width - StatusRight;
    const float statusY = CanvasHeight - m_status.Height - StatusBottom;
    canvas.DrawSprite(m_status, statusX, statusY);
    if (!NumberHidden(state.Health)) {
        const auto width = static_cast<std::int32_t>(m_status.Width);
        const auto height = static_cast<std::int32_t>(m_status.Height);
        const auto digitHeight = static_cast<std::int32_t>(m_digits.Height);
        // The halves are taken on integers, so centring adds no half units: a ring 65 wide has its
        // centre at 32.
        canvas.DrawNumber(m_digits, state.Health, statusX + static_cast<float>(width >> 1),
                          statusY + static_cast<float>((height - digitHeight) >> 1));
    }
    DrawItems(canvas, state);
    DrawHealthBar(canvas, state);
    m_messages->Draw(w);
}

void HudView::UpdateRing(float timeFraction) {
    // The emptied ring overwrites the full one only when both have the same size.
    if (m_emptyTexture->Width != m_statusTexture->Width || m_emptyTexture->Height != m_statusTexture->Height) {
        // With different sizes the ring stays full whatever time is left.
        return;
    }
    // The angle that should be empty by now: with 0.75 of the time left it is a quarter turn, and
    // without a countdown it is 0.
    const float target = (1 - timeFraction) * TwoPi;
    // Arcs can only be added, so when the angle must shrink, as when a countdown restarts or ends,
    // the full ring is restored and emptied again from 0 below.
    if (m_ringAngle > target) {
        std::copy_n(m_statusTexture->Pixels.begin(), m_ringPixels.size(), m_ringPixels.begin());
        m_ringAngle = 0;
        RefreshRing();
    }
    // Waiting for more than a degree of change avoids uploading the ring on every frame. Just the
    // new piece, from the old angle to the target, is filled.
    if (target > m_ringAngle + OneDegree) {
        FillArc(m_ringPixels, *m_emptyTexture, m_ringAngle, target);
        m_ringAngle = target;
        RefreshRing();
    }
}

void HudView::RefreshRing() {
    const std::int32_t width = m_statusTexture->Width;
    const std::int32_t height = m_statusTexture->Height;
    // The indexed ring is always uploaded; a replacement, if there is one, then goes to the same
    // texture handle.
    m_target.UpdateIndexTexture(m_status.Texture, width, height, m_ringPixels);
    if (!m_statusReplacement) {
        return;
    }
    // Where the ring has been emptied the replacement shows the emptied ring's colours.
    const std::int32_t rw = m_statusReplacement->Width;
    // All the frames' rows are treated as one tall image and mapped together onto the ring's
    // height.
    const std::int32_t rh = m_statusReplacement->Height * m_statusReplacement->Frames;
    const Formats::Palette& palette = RingPalette();
    const Formats::ByteVector& own = m_statusReplacement->Pixels;
    for (std::int32_t r = 0; r < rh; ++r) {
        // Nearest-pixel lookup, rounded down: for 256 rows over a ring of 64, row 130 reads ring
        // row 32. The product is taken in 64 bits so that it cannot overflow.
        const auto sourceRow = static_cast<std::size_t>(static_cast<std::int64_t>(r) * height / rh);
        for (std::int32_t c = 0; c < rw; ++c) {
            const auto sourceColumn = static_cast<std::size_t>(static_cast<std::int64_t>(c) * width / rw);
            const std::size_t source = sourceRow * static_cast<std::size_t>(width) + sourceColumn;
            const std::uint8_t b = m_ringPixels[source];
            const std::size_t at =
                (static_cast<std::size_t>(r) * static_cast<std::size_t>(rw) + static_cast<std::size_t>(c)) * 4;
            // A pixel counts as emptied when its index differs from the full ring's. Where both
            // rings share an index, the replacement keeps its own colour.
            const std::uint8_t* colour = b != m_statusTexture->Pixels[source] ? &palette.Colours[b * 4u] : &own[at];
            std::copy_n(colour, 4, m_replacementPixels.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    m_target.UploadRgbaImage(m_status.Texture, m_paletteTexture, rw, rh, m_replacementPixels);
}

void HudView::DrawItems(const FrameTransform& canvas, const HudState& state) const {
    const auto count = static_cast<std::int64_t>(state.Items.size());
    // A selection of -1 or past the end draws no box, and neither does the special kind. The range
    // checks must come before the element is read.
    if (state.Selected >= 0 && state.Selected < count &&
        state.Items[static_cast<std::size_t>(state.Selected)].Number != SpecialKind) {
        const float x = SlotWidth * static_cast<float>(state.Selected);
        canvas.FillRect({x + 9, 305, 45, 45}, SelectionFill);
        // The outline starts one unit outside the 45 x 45 fill on each side, hence 47.
        canvas.DrawRectOutline({x + 8, 304, 47, 47}, 1, SelectionFrame);
    }
    for (std::size_t i = 0; i < state.Items.size(); ++i) {
        const ItemPair& item = state.Items[i];
        const std::int32_t kind = item.Number;
        // Kinds count from 1. One without a picture is skipped, but its slot stays empty, because
        // positions follow the index in the list.
        if (kind <= 0 || static_cast<std::size_t>(kind) > m_pickups.size()) {
            continue;
        }
        const float x = SlotWidth * static_cast<float>(i) + 32;
        canvas.DrawSprite(m_pickups[static_cast<std::size_t>(kind - 1)], x, 328);
        const std::int32_t shown = kind == SpecialKind ? state.SpecialCount : item.Count;
        // A single item shows no number.
        if (shown > 1) {
            canvas.DrawNumber(m_digits, shown, x, 316);
        }
    }
}

void HudView::DrawHealthBar(const FrameTransform& canvas, const HudState& state) const {
    if (state.BarMax <= 0) {
        return;
    }
    const std::int64_t filled = BarUnits(state.BarValue);
    const std::int64_t outline = BarUnits(state.BarMax);
    // The extra unit leaves a sliver at value 0, and a negative value gets the same width of 1.
    // With value 90 and maximum 180, the fill is 51 wide and the frame 101, provided BarLength is
    // at least 100.
    const std::int64_t width = filled < 0 ? 1 : std::min<std::int64_t>(filled, BarLength) + 1;
    canvas.FillRect({0, 4, static_cast<float>(width), 7}, m_barFill);
    canvas.DrawRectOutline({0, 4, static_cast<float>(std::min<std::int64_t>(outline, BarLength) + 1), 7}, 1,
                           m_barFrame);
}

} // namespace Qor::Game::Hud
