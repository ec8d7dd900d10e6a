#pragma once
// The fall's 2D HUD over the 3D frame: the status panel in the bottom right corner with the
// health in its middle (blinking when low), the icons and counts of the items caught so far
// along the bottom, the skull that grows while the player dies, and the HUD messages. Every
// picture and both fonts are drawn through the fall's palette texture, so they follow its wash;
// a replacement image of a picture's name takes its place.

#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "game/hud/Messages.h"
#include "game/hud/Sprite.h"
#include "game/mods/ModImages.h"
#include "game/player/Inventory.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Qor::Engine::Render {
class Renderer;
}

namespace Qor::Game::Fall {

class FallHud {
public:
    static constexpr std::int32_t BlinkMask = 31;   // the blink counter runs 0 to 31
    static constexpr std::int32_t LastShown = 15;   // the low health shows up to this count
    static constexpr std::int32_t BlinkHealth = 20; // health at or below this blinks
    static constexpr float PanelRight = 16;         // the panel's gap to the right edge
    static constexpr float PanelBottom = 10;        // and to the bottom edge
    static constexpr float SlotWidth = 48;
    static constexpr float FirstSlotX = 32;
    static constexpr float IconY = 328;
    static constexpr float CountY = 316;
    static constexpr std::int32_t CountedItem = 6; // shows the inventory's counter, not its count

    // Uploads "SC_STAT", "SKULL", "SNIP_TXT" and the "PICKUPS" frames with the fall palette (a
    // replacement image of a name takes its place), makes "FONTBIG" and "FONTSML" of the font
    // archive over the fall palette texture and the messages over the font archive. A missing
    // entry throws std::out_of_range "The given key was not present in the dictionary.".
    FallHud(Engine::Render::Renderer& renderer, Formats::Bni& archive, std::int32_t paletteTexture,
            std::shared_ptr<const Formats::Fti> fontArchive, Formats::ByteSpan paletteColours,
            std::shared_ptr<const Mods::ModImages> mods);

    // Advances the blink counter by the frame's ticks.
    void Update(const Yelt::Inventory& inventory, std::int32_t ticks);
    // The skull (while dying, scaled by the red-out), the messages, the panel with the health and
    // the item slots.
    void Draw(std::int32_t health, const Yelt::Inventory& inventory, bool dying, float redOut);
    // The value as digits of the digit strip, clamped to 0 ... 999, centred on x with its top at y.
    void DrawNumber(std::int32_t value, float x, float y);

    const std::shared_ptr<Hud::Messages>& GetMessages() const { return m_messages; }
    std::int32_t BlinkCounter() const { return m_blinkCounter; }
    std::int32_t PaletteTexture() const { return m_paletteTexture; }
    const Hud::Sprite& Panel() const { return m_panel; }
    const Hud::Sprite& Skull() const { return m_skull; }
    const Hud::Sprite& Digits() const { return m_digits; }
    const std::vector<Hud::Sprite>& Icons() const { return m_icons; }

private:
    Engine::Render::Renderer& m_renderer;
    Level::RendererTarget m_target;
    std::shared_ptr<Hud::Messages> m_messages;
    std::int32_t m_paletteTexture = -1;
    std::shared_ptr<const Mods::ModImages> m_mods;
    Hud::Sprite m_panel;
    Hud::Sprite m_skull;
    Hud::Sprite m_digits;
    std::vector<Hud::Sprite> m_icons; // hot spots are the frames' origins
    std::int32_t m_blinkCounter = 0;
};

} // namespace Qor::Game::Fall
