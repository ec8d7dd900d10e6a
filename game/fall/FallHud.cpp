/*
 * Draws the fall's status display on a canvas 360 units high, whose width follows the aspect ratio
 * (640 at 16:9). The constructor uploads the pictures and fonts, all bound to the same palette
 * texture. After that, Update only moves the blink counter, and Draw reads it together with the
 * health and inventory handed in. Draw paints back to front: skull, messages, panel with health,
 * then the item slots.
 */
#include "game/fall/FallHud.h"

#include "engine/render/Renderer.h"
#include "formats/data/GameFiles.h"
#include "formats/pictures/Font.h"
#include "game/hud/FrameTransform.h"
#include "game/hud/HudNames.h"
#include "game/hud/HudView.h"

#include <algorithm>
#include <string>

namespace Qor::Game::Fall {
namespace {

constexpr float CanvasHeight = 360;
// A red-out of 1 draws the skull at 255/256 of its size; Draw clamps larger results to full size.
constexpr float SkullScale = 255.0f / 256.0f;
// Index order of the images in LoadHudSprites.
constexpr std::size_t PanelIndex = 0;
constexpr std::size_t SkullIndex = 1;
constexpr std::size_t DigitsIndex = 2;
constexpr std::size_t FirstIconIndex = 3;

// A font of the archive whose atlas is drawn with the given palette texture, uploaded under the
// entry's name so that a replacement image of that name takes its place.
std::shared_ptr<const Hud::FontView> FontOverPalette(Engine::Render::Renderer& renderer, Level::IRenderTarget& target,
                                                     const Formats::Fti& archive, std::string_view entry,
                                                     std::int32_t defaultAdvance, Formats::ByteSpan colours,
                                                     std::int32_t paletteTexture,
                                                     const std::shared_ptr<const Mods::ModImages>& mods) {
    const Formats::ByteVector bytes = archive.GetBytes(entry);
    Hud::FontView font = Hud::FontView::Layout(Formats::Font::Read(bytes, defaultAdvance));
    const std::string name(entry);
    std::shared_ptr<const Formats::Texture> atlas = Formats::Font::BuildAtlas(*font.Font, name);
    // The font holds the renderer by address, so the renderer must outlive it.
    font.Owner = &renderer;
    font.AtlasTexture = target.CreateIndexTexture(atlas->Width, atlas->Height, atlas->Pixels);
    font.AtlasPalette = paletteTexture;
    // The replacement is applied to the texture made above, so the upload has to come first.
    target.ApplyModImage(mods, name, *atlas, colours, font.AtlasTexture, paletteTexture);
    return std::make_shared<const Hud::FontView>(std::move(font));
}

} // namespace

// The initialiser list moves the mods parameter into the member, so the body has to use m_mods.
FallHud::FallHud(Engine::Render::Renderer& renderer, Formats::Bni& archive, std::int32_t paletteTexture,
                 std::shared_ptr<const Formats::Fti> fontArchive, Formats::ByteSpan paletteColours,
                 std::shared_ptr<const Mods::ModImages> mods)
    : m_renderer(renderer), m_target(renderer), m_paletteTexture(paletteTexture), m_mods(std::move(mods)) {
    const Hud::NamedTextures images = Hud::LoadHudSprites(archive);
    const auto upload = [&](std::size_t i, float hotX = 0, float hotY = 0) {
        return Hud::MakeSprite(m_target, m_mods, images[i].first, *images[i].second, paletteColours,
                               m_paletteTexture, hotX, hotY);
    };
    m_panel = upload(PanelIndex);
    m_skull = upload(SkullIndex);
    m_digits = upload(DigitsIndex);
    std::shared_ptr<const Formats::SpriteAnimation> pickups =
        archive.GetSpriteAnimation(std::string(Hud::HudNames::Pickups));
    for (std::size_t i = FirstIconIndex; i < images.size(); ++i) {
        // Image 3 belongs to frame 0, image 4 to frame 1. The frame's offsets become the icon's
        // hot spot.
        const Formats::SpriteFrame& frame = pickups->GetFrame(static_cast<std::int32_t>(i - FirstIconIndex));
        m_icons.push_back(upload(i, static_cast<float>(frame.OffsetX), static_cast<float>(frame.OffsetY)));
    }

    using namespace Formats::GameFiles;
    std::shared_ptr<const Hud::FontView> big =
        FontOverPalette(m_renderer, m_target, *fontArchive, BigFontEntry, BigFontDefaultAdvance, paletteColours,
                        m_paletteTexture, m_mods);
    std::shared_ptr<const Hud::FontView> small =
        FontOverPalette(m_renderer, m_target, *fontArchive, SmallFontEntry, SmallFontDefaultAdvance, paletteColours,
                        m_paletteTexture, m_mods);
    // Takes over the font archive, so both fonts above must be built from it first.
    m_messages = std::make_shared<Hud::Messages>(m_target, std::move(fontArchive), std::move(big), std::move(small));
}

// A counter of 30 and 5 ticks give 35, which wraps to 3. The inventory plays no part.
void FallHud::Update(const Yelt::Inventory&, std::int32_t ticks) {
    // Only the low five bits of the ticks matter, and they cannot overflow the sum.
    m_blinkCounter = (m_blinkCounter + (ticks & BlinkMask)) & BlinkMask;
}

void FallHud::Draw(std::int32_t health, const Yelt::Inventory& inventory, bool dying, float redOut) {
    const float w = m_renderer.GetAspectRatio() * CanvasHeight;
    const Hud::FrameTransform canvas(m_target, m_paletteTexture, 1, 0);

    if (dying) {
        const float scale = std::clamp(redOut * SkullScale, 0.0f, 1.0f);
        const float width = m_skull.Width * scale;
        const float height = m_skull.Height * scale;
        canvas.DrawSpritePart(m_skull, {0, 0, m_skull.Width, m_skull.Height},
                              {w / 2 - width / 2, CanvasHeight / 2 - height / 2, width, height});
    }
    m_messages->Draw(w);

    const float panelX = w - m_panel.Width - PanelRight;
    const float panelY = CanvasHeight - m_panel.Height - PanelBottom;
    canvas.DrawSprite(m_panel, panelX, panelY);
    // From 21 up the health is drawn at every count; at 20 or less it shows for counts 0 to 15 and
    // is gone for 16 to 31.
    if (health > BlinkHealth || m_blinkCounter <= LastShown) {
        // Sizes are cut to whole units and halved by integer division, so the digits get a whole
        // offset inside the panel: a width of 85 gives 42.
        const auto width = static_cast<std::int32_t>(m_panel.Width);
        const auto height = static_cast<std::int32_t>(m_panel.Height);
        const auto digitHeight = static_cast<std::int32_t>(m_digits.Height);
        DrawNumber(health, panelX + static_cast<float>(width / 2),
                   panelY + static_cast<float>((height - digitHeight) / 2));
    }

    for (std::size_t s = 0; s < inventory.slots.size(); ++s) {
        const Yelt::Inventory::Item& item = inventory.slots[s];
        // Item numbers start at 1 and icons at 0, hence the minus one below. An empty slot, or a
        // number without an icon, is skipped but keeps its place, since x comes from the slot
        // index: slot 2 is at 48 * 2 + 32 = 128.
        if (item.Number <= 0 || static_cast<std::size_t>(item.Number) > m_icons.size()) {
            continue;
        }
        const float x = SlotWidth * static_cast<float>(s) + FirstSlotX;
        canvas.DrawSprite(m_icons[static_cast<std::size_t>(item.Number - 1)], x, IconY);
        const std::int32_t shown = item.Number == CountedItem ? inventory.super_chain_gun : item.Count;
        // A single item shows its icon alone; a number appears from 2 up, 12 units above the
        // icon's line.
        if (shown > 1) {
            DrawNumber(shown, x, CountY);
        }
    }
}

void FallHud::DrawNumber(std::int32_t value, float x, float y) {
    // The strip has no minus sign: a negative value shows as 0.
    Hud::FrameTransform(m_target, m_paletteTexture, 1, 0).DrawNumber(m_digits, value, x, y);
}

} // namespace Qor::Game::Fall
