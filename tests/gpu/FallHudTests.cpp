// The fall's HUD on the real renderer: the panel, the blinking health, the item slots, the
// skull, the digit strip and a folder mod's replacement of the panel, read back from the
// renderer's 2D queue and, for the replacement, from the presented frame.

#include "FallGpuFixture.h"

#include "game/mods/ModFiles.h"
#include "game/mods/ModImages.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Qor::Game::Fall {
namespace {

using FallHudTests = FallGpuTest;

constexpr float PanelSize = 64;    // the fixture's "SC_STAT" is 64 x 64
constexpr float IconOrigin = 4;    // its "PICKUPS" frames are 8 x 8 with their origins at 4, 4
constexpr float DigitHeight = 12;  // its "SNIP_TXT" is 80 x 12

// Counts and health are both drawn from the digit strip, so DigitsOf can't tell them apart; their
// rows can. Counts sit at y 316 and health at y 312. Comparing floats exactly works here because
// the rows are small whole numbers, which a float holds without rounding.
std::vector<CanvasQuad> AtY(const std::vector<CanvasQuad>& quads, float y) {
    std::vector<CanvasQuad> picked;
    for (const CanvasQuad& quad : quads) {
        if (quad.Y == y) {
            picked.push_back(quad);
        }
    }
    return picked;
}

// Each slot is an item number and a count. Item 6 has a count of 1, which alone would show no
// number, so the 7 expected in its slot can only come from super_chain_gun. The 12 gives one slot
// two digits, which checks the centring.
Yelt::Inventory SixSlots() {
    Yelt::Inventory inventory;
    inventory.slots = {{1, 1}, {2, 2}, {3, 1}, {4, 12}, {5, 1}, {6, 1}};
    inventory.super_chain_gun = 7;
    return inventory;
}

// Health 20 is the highest that blinks and 21 the lowest that stays lit, so the pair pins the
// threshold from both sides.
TEST_F(FallHudTests, LowHealthBlinksForSixteenOfEveryThirtyTwoTicks) {
    MakeHud();
    // The panel's top is 360 - 64 - 10 = 286, and centring a 12 high digit in 64 adds 26, which
    // gives 312.
    const float healthY = 360 - PanelSize - 10 + (PanelSize - DigitHeight) / 2;
    const Yelt::Inventory inventory;
    for (std::int32_t health : {20, 21}) {
        int shown = 0;
        // 64 ticks are two whole blink periods, so the second health value starts from the same
        // counter as the first.
        for (int tick = 0; tick < 64; ++tick) {
            // Read before Update moves the counter on, so the expectation below is checked against
            // the value this draw used.
            const std::int32_t counter = hud->BlinkCounter();
            hud->Draw(health, inventory, false, 0);
            const bool drawn = !DigitsOf(AtY(TakeQuads(), healthY)).empty();
            // At health 20 the digits show for counters 0 to 15 and vanish for 16 to 31, which
            // makes 32 of the 64 ticks.
            EXPECT_EQ(drawn, health > 20 || counter <= 15) << health << " at " << counter;
            shown += drawn ? 1 : 0;
            hud->Update(inventory, 1);
        }
        EXPECT_EQ(shown, health > 20 ? 64 : 32) << health;
    }
}

TEST_F(FallHudTests, TheBlinkCounterAdvancesByTheFramesTicksModulo32) {
    MakeHud();
    const Yelt::Inventory inventory;
    std::vector<std::int32_t> counters;
    for (int frame = 0; frame < 4; ++frame) {
        hud->Update(inventory, 10);
        counters.push_back(hud->BlinkCounter());
    }
    // The fourth step reaches 40, which wraps to 8.
    EXPECT_EQ(counters, (std::vector<std::int32_t>{10, 20, 30, 8}));
    // The largest int32 leaves 31 when divided by 32, so from 8 the counter must land on 39 mod 32
    // = 7. Adding the ticks to the counter in 32 bits before reducing them would overflow.
    hud->Update(inventory, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(hud->BlinkCounter(), (8 + 31) % 32);
}

TEST_F(FallHudTests, NumbersAreDigitsOfTheStripCentredOnTheirPoint) {
    MakeHud();
    struct Case {
        std::int32_t Value;
        std::string Shown;
    };
    // Values are held to 0 to 999, so 1000 shows as 999 and -5 as 0. Zero still draws one digit.
    for (const Case& c : std::vector<Case>{{42, "42"}, {1000, "999"}, {999, "999"}, {-5, "0"}, {0, "0"}}) {
        hud->DrawNumber(c.Value, 100, 50);
        const std::vector<CanvasQuad> quads = TakeQuads();
        EXPECT_EQ(DigitsOf(quads), c.Shown) << c.Value;
        for (std::size_t i = 0; i < quads.size(); ++i) {
            // Digits are 8 wide, so a number starts 4 to the left of its point for each digit it
            // has: 42 at x 100 puts its digits at 92 and 100, 999 at 88, 96 and 104. Only x is
            // centred; y is the top edge.
            EXPECT_EQ(quads[i].X, 100 - 4.0f * static_cast<float>(c.Shown.size()) + 8.0f * static_cast<float>(i))
                << c.Value;
            EXPECT_EQ(quads[i].Y, 50) << c.Value;
            EXPECT_EQ(quads[i].Width, 8) << c.Value;
            EXPECT_EQ(quads[i].Height, DigitHeight) << c.Value;
            EXPECT_EQ(quads[i].Tint, (Engine::Render::Colour{1, 1, 1, 1})) << c.Value;
        }
    }
}

TEST_F(FallHudTests, ItemsAreAnchoredLeftAndThePanelRight) {
    MakeHud();
    const Yelt::Inventory inventory = SixSlots();
    // Both sizes are 360 high, so only the width of the canvas changes between the passes.
    for (const auto& [width, canvasWidth] : {std::pair{480, 480.0f}, std::pair{640, 640.0f}}) {
        Resize(width, 360);
        hud->Draw(55, inventory, false, 0);
        const std::vector<CanvasQuad> quads = TakeQuads();
        const std::vector<CanvasQuad> panel = OfTexture(quads, hud->Panel().Texture);
        ASSERT_EQ(panel.size(), 1u) << width;
        // The left edge is 400 on the 480 canvas and 560 on the 640 one, always 16 short of the
        // right side.
        EXPECT_EQ(panel[0].X, canvasWidth - PanelSize - 16) << width;
        EXPECT_EQ(panel[0].Y, 360 - PanelSize - 10) << width;
        for (std::size_t s = 0; s < inventory.slots.size(); ++s) {
            const std::int32_t number = inventory.slots[s].Number;
            // Item numbers start at 1 and the icon list at 0.
            const Hud::Sprite& sprite = hud->Icons()[static_cast<std::size_t>(number - 1)];
            const std::vector<CanvasQuad> icon = OfTexture(quads, sprite.Texture);
            ASSERT_EQ(icon.size(), 1u) << width << " slot " << s;
            // Slots are 48 apart with the first centred at 32, and the icon's origin moves its
            // corner back by 4: slot 5 starts at 268. The canvas width has no part in it, which is
            // what anchors the items left.
            EXPECT_EQ(icon[0].X, 48.0f * static_cast<float>(s) + 32 - IconOrigin) << width << " slot " << s;
            EXPECT_EQ(icon[0].Y, 328 - IconOrigin) << width << " slot " << s;
        }
        // Counts above 1 only: slot 1's 2, slot 3's 12 and item 6's counter in slot 5 (its own
        // count is 1). The health sits in the middle of the panel.
        const std::vector<CanvasQuad> counts = AtY(quads, 316);
        // Read in slot order, the digits are 2, then 12, then 7.
        EXPECT_EQ(DigitsOf(counts), "2127") << width;
        ASSERT_EQ(counts.size(), 4u) << width;
        // A count is centred on its slot: slot 1 is at 48 + 32 = 80 and one digit reaches 4 to the
        // left. Slot 3's two digits reach 8, and counts[2] is the second of them, so slot 5's
        // digit is counts[3].
        EXPECT_EQ(counts[0].X, 80 - 4) << width;
        EXPECT_EQ(counts[1].X, 176 - 8) << width;
        EXPECT_EQ(counts[3].X, 272 - 4) << width;
        const std::vector<CanvasQuad> health = AtY(quads, 360 - PanelSize - 10 + (PanelSize - DigitHeight) / 2);
        EXPECT_EQ(DigitsOf(health), "55") << width;
        ASSERT_FALSE(health.empty());
        EXPECT_EQ(health[0].X, canvasWidth - PanelSize - 16 + PanelSize / 2 - 8) << width;
    }
}

TEST_F(FallHudTests, AnItemWithoutAnIconIsSkipped) {
    MakeHud();
    Yelt::Inventory inventory;
    // Only the last of these items has an icon. Item 0 would index the icon list at -1, so the
    // number must be checked before it is used.
    inventory.slots = {{7, 3}, {0, 2}, {2, 5}};
    hud->Draw(55, inventory, false, 0);
    const std::vector<CanvasQuad> quads = TakeQuads();
    const std::vector<CanvasQuad> icon = OfTexture(quads, hud->Icons()[1].Texture);
    ASSERT_EQ(icon.size(), 1u);
    // Skipped slots keep their place: the icon stays at 124, the third position, and does not move
    // up to the first. The counts 3 and 2 go undrawn along with their icons.
    EXPECT_EQ(icon[0].X, 48 * 2 + 32 - IconOrigin);
    EXPECT_EQ(DigitsOf(AtY(quads, 316)), "5");
}

TEST_F(FallHudTests, TheSkullGrowsWithTheRedOutWhileDying) {
    MakeHud();
    const Yelt::Inventory inventory;
    const float skull = hud->Skull().Width;
    struct Case {
        float RedOut;
        float Scale;
    };
    // The scale is the red-out times 255 / 256, held to 1: 0.5 gives about 0.498 and 1 stays just
    // under full size, while 2 would give 1.99 and is cut to 1. At 0 the quad is still queued,
    // with no width.
    for (const Case& c : std::vector<Case>{{0.5f, 0.5f * 255 / 256}, {1, 255.0f / 256}, {2, 1}, {0, 0}}) {
        hud->Draw(100, inventory, true, c.RedOut);
        const std::vector<CanvasQuad> quads = OfTexture(TakeQuads(), hud->Skull().Texture);
        ASSERT_EQ(quads.size(), 1u) << c.RedOut;
        EXPECT_FLOAT_EQ(quads[0].Width, skull * c.Scale) << c.RedOut;
        EXPECT_FLOAT_EQ(quads[0].X + quads[0].Width / 2, 240) << c.RedOut;
        EXPECT_FLOAT_EQ(quads[0].Y + quads[0].Height / 2, 180) << c.RedOut;
    }
    // A full red-out without the dying flag draws no skull.
    hud->Draw(100, inventory, false, 1);
    EXPECT_TRUE(OfTexture(TakeQuads(), hud->Skull().Texture).empty());
}

TEST_F(FallHudTests, EverythingIncludingTheMessagesIsDrawnThroughTheFallPalette) {
    MakeHud();
    // The fall's message zooms in: the first update shows it, the next ones zoom.
    ASSERT_TRUE(hud->GetMessages()->Add("FALL_T1", 1, 3));
    hud->GetMessages()->Update(0.1f);
    hud->GetMessages()->Update(0.1f);
    hud->Draw(55, SixSlots(), true, 0.5f);
    const std::vector<CanvasQuad> quads = TakeQuads();
    std::size_t glyphs = 0;
    for (const CanvasQuad& quad : quads) {
        EXPECT_EQ(quad.Palette, paletteTexture);
        // Glyph textures are not looked up by name; a quad that uses none of the HUD's own
        // pictures is counted as a glyph. A new HUD picture would have to be added here or it
        // would raise the glyph count.
        const bool sprite = quad.Texture == hud->Panel().Texture || quad.Texture == hud->Skull().Texture ||
                            quad.Texture == hud->Digits().Texture ||
                            std::any_of(hud->Icons().begin(), hud->Icons().end(),
                                        [&](const Hud::Sprite& icon) { return icon.Texture == quad.Texture; });
        glyphs += sprite ? 0 : 1;
    }
    // "FALL IN": six glyphs and a space.
    EXPECT_EQ(glyphs, 6u);
}

TEST_F(FallHudTests, AMissingPictureOrFontFailsTheHud) {
    // Each entry left out of the archive that holds it.
    const auto without = [](std::vector<Authoring::ArchiveEntry> entries, const std::string& name) {
        // The entries were taken by value, so the caller's list is left alone. The name's prefix
        // also picks the entry name width, which differs between the two kinds of archive.
        std::erase_if(entries, [&](const Authoring::ArchiveEntry& entry) { return entry.Name == name; });
        return std::make_shared<const Formats::ByteVector>(Authoring::ArchiveFile(
            entries, name.starts_with("FONT") ? Authoring::FtiNameWidth : Authoring::BniNameWidth));
    };
    for (const std::string missing : {"SC_STAT", "SKULL", "SNIP_TXT", "PICKUPS", "FONTBIG", "FONTSML"}) {
        const bool font = missing.starts_with("FONT");
        // Just one of the two archives lacks an entry in each pass, so the exception can be traced
        // to that name.
        archive = Formats::Bni::FromBytes(font ? std::make_shared<const Formats::ByteVector>(Tests::FallArchive())
                                               : without(Tests::FallArchiveEntries(), missing));
        fonts = Formats::Fti::FromBytes(font ? without(Tests::FallFontEntries(), missing)
                                             : std::make_shared<const Formats::ByteVector>(Tests::FallFontArchive()));
        try {
            MakeHud();
            ADD_FAILURE() << missing << ": no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "The given key was not present in the dictionary.") << missing;
        }
        // The constructor throws before the assignment in MakeHud happens, so the pointer keeps
        // the null it started with.
        EXPECT_EQ(hud, nullptr) << missing;
    }
}

TEST_F(FallHudTests, AFolderModsPanelIsDrawnInsteadOfTheArchives) {
    const std::string mod = Path::Combine(folder.Path(), "panel");
    Directory::CreateDirectory(Path::Combine(mod, "images"));
    std::vector<std::uint8_t> green(16 * 16 * 4, 0);
    // Four bytes a pixel: green and alpha are set and the rest stays 0, which gives an opaque pure
    // green.
    for (std::size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    File::WriteAllBytes(Path::Combine(mod, "images/SC_STAT.png"), Formats::Png::Encode(16, 16, green, true));
    renderer->EnhancedLook = true; // mod images exist only in the Enhanced look

    MakeHud();
    hud->Draw(55, {}, false, 0);
    // The panel's corner is at (400, 286), so this pixel lies 10 inside it both ways. Shooting the
    // archive's panel first proves that green there can only come from the mod.
    const std::vector<std::uint8_t> own = Shoot({}).At(410, 296);
    EXPECT_NE(own, (std::vector<std::uint8_t>{0, 255, 0}));

    // Without this the old HUD would still exist while MakeHud builds the new one, since the
    // assignment frees it only afterwards.
    hud.reset();
    MakeHud(Mods::ModImages::Load({Mods::FolderFiles::Make(mod)}, std::nullopt));
    hud->Draw(55, SixSlots(), false, 0);
    const Tests::PilImage image = Shoot({});
    EXPECT_EQ(image.At(410, 296), (std::vector<std::uint8_t>{0, 255, 0}));
    // The other pictures keep their own.
    EXPECT_NE(image.At(28 + 4, 324 + 4), (std::vector<std::uint8_t>{0, 255, 0}));
}

} // namespace
} // namespace Qor::Game::Fall
