/*
 * Builds a HUD over a recording render target, feeds it a HudState, and checks which 2D draws and
 * texture uploads come out. HudFixture::Frame discards earlier draws before drawing, so each list
 * holds one frame, and tests recognise a picture by the id its name was uploaded under. Expected
 * positions are canvas units, 360 high and as wide as the aspect ratio makes them. State carried
 * between frames matters in several tests: the blink counter moves only with Tick, the ring
 * remembers how far it has emptied, and the message queue and the scope need their own Update
 * before Draw shows them.
 */
#include "game/hud/HudView.h"

#include "formats/data/GameFiles.h"

#include "game/hud/PieWedge.h"
#include "game/mods/ModFiles.h"
#include "game/mods/ModImages.h"
#include "runtime/core/Exceptions.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "HudFixture.h"
#include "fixtures/Expect.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::Hud {
namespace {

using Tests::Draw2D;
using Tests::DrawKind2D;
using Tests::HudFixture;

// Canvas width at the fixture's default aspect ratio: 360 * 4 / 3.
constexpr float Canvas43 = 480;

// The digit-strip draws of the HUD's health number: digits at the ring's middle row.
std::vector<Draw2D> HealthDigits(HudFixture& f, const std::vector<Draw2D>& draws) {
    std::vector<Draw2D> digits;
    for (const Draw2D& draw : Tests::ImagesOf(draws, f.IdOf("SNIP_TXT"))) {
        // The same strip also draws the item counts, at y 316, so only the row tells the two
        // apart; this sum comes to 312. Exact comparison works because the values are whole
        // numbers.
        if (draw.Destination.Y == 360 - 64 - 10 + 26) { // ring 64 high, digits 12: (64 - 12) >> 1
            digits.push_back(draw);
        }
    }
    return digits;
}

// Health of 20 or less blinks and 21 does not, so the pair 20 and 21 pins the threshold. A
// blinking number is present in ticks 0 to 15 and gone in 16 to 31, which gives 16 shown frames
// against 32 for a steady one. Health 1500 is cut to 999 for display, and 0 still shows a digit
// while it blinks.
TEST(HudViewTests, LowHealthBlinksSixteenTicksShownAndSixteenHidden) {
    struct Case {
        std::int32_t Health;
        int Shown;
        std::string Text;
    };
    for (const Case& c : std::vector<Case>{{20, 16, "20"}, {21, 32, "21"}, {1500, 32, "999"}, {0, 16, "0"}}) {
        HudFixture f;
        HudState state;
        state.Health = c.Health;
        int shown = 0;
        for (int tick = 0; tick < 32; ++tick) {
            const std::vector<Draw2D> digits = HealthDigits(f, f.Frame(state));
            if (!digits.empty()) {
                ++shown;
                EXPECT_EQ(Tests::DigitsShown(digits), c.Text);
                EXPECT_EQ(tick < 16 || c.Health > 20, true) << c.Health << " shown at tick " << tick;
                // Centred on the ring: x starts 4 units left of the middle per digit.
                EXPECT_EQ(digits[0].Destination.X, Canvas43 - 64 - 16 + 32 - 4.0f * static_cast<float>(c.Text.size()));
            }
            // Ticking after the frame makes loop index 0 the frame drawn at counter 0. Drawing
            // alone does not move the blink on.
            f.Hud->Tick();
        }
        EXPECT_EQ(shown, c.Shown) << c.Health;
        EXPECT_EQ(f.Hud->BlinkCounter(), 0); // 32 ticks are one round
    }
}

// Each pair is a kind and a count. Kind k shows pickup frame k - 1, so kinds 2, 1 and 6 give
// frames 1, 0 and 5. Kind 0 is an empty slot and kind 99 has no frame, yet both keep their place
// in the row, so later items do not move left.
TEST(HudViewTests, ItemSlotsShowTheirPickupFrameCountAndSelection) {
    HudFixture f;
    const std::vector<ItemPair> items = {{0, 5}, {2, 3}, {99, 4}, {1, 1}, {6, 7}};
    HudState state;
    state.Health = 50;
    state.Items = items;
    state.SpecialCount = 12;
    state.Selected = 1;
    const std::vector<Draw2D> draws = f.Frame(state);

    // Pickup frames of 8 x 8 with their hot spot at (4, 4), at slot centres 48 i + 32, y 328.
    std::vector<std::pair<std::int32_t, float>> frames; // texture, x
    for (int k = 0; k < 6; ++k) {
        for (const Draw2D& draw : Tests::ImagesOf(draws, f.IdOf("PICKUPS_" + std::to_string(k)))) {
            frames.emplace_back(k, draw.Destination.X);
            EXPECT_EQ(draw.Destination.Y, 328 - 4);
        }
    }
    // The list is ordered by frame number, not by slot, because the outer loop runs over the
    // pictures. Slot 3 comes first: its centre is 3 * 48 + 32 = 176, less the hot spot's 4 makes
    // 172.
    EXPECT_EQ(frames, (std::vector<std::pair<std::int32_t, float>>{{0, 3 * 48 + 28}, {1, 48 + 28}, {5, 4 * 48 + 28}}));

    // Numbers above the slots: 3 for slot 1, the special count for the kind-6 slot, none for a
    // count of 1 or an empty slot.
    std::vector<Draw2D> numbers;
    for (const Draw2D& draw : Tests::ImagesOf(draws, f.IdOf("SNIP_TXT"))) {
        if (draw.Destination.Y == 316) {
            numbers.push_back(draw);
        }
    }
    // Three digits in all: one for slot 1 and two for slot 4. Slot 4 must show SpecialCount, 12,
    // and not the 7 in its own pair.
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(Tests::DigitsShown({numbers[0]}), "3");
    EXPECT_EQ(numbers[0].Destination.X, 48 + 32 - 4);
    EXPECT_EQ(Tests::DigitsShown({numbers[1], numbers[2]}), "12");
    // Two digits of 8 units start 8 left of the slot centre, at 216; the single digit above starts
    // 4 left of its own.
    EXPECT_EQ(numbers[1].Destination.X, 4 * 48 + 32 - 8);

    const std::vector<Draw2D> fills = Tests::OfKind(draws, DrawKind2D::Fill);
    // No BarMax is set, so no health bar adds a fill or an outline, and the one of each found here
    // belongs to the selection box. The fill lies one unit inside the outline on every side.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].Destination, (Engine::Render::Rect{48 + 9, 305, 45, 45}));
    EXPECT_EQ(fills[0].Colour, (Engine::Render::Colour{0, 0, 0, 0.5f}));
    const std::vector<Draw2D> outlines = Tests::OfKind(draws, DrawKind2D::Outline);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].Destination, (Engine::Render::Rect{48 + 8, 304, 47, 47}));
    EXPECT_EQ(outlines[0].Thickness, 1);

    // No box for the kind-6 item, a selection past the list or before it.
    for (std::int32_t selected : {4, 5, -1}) {
        state.Selected = selected;
        const std::vector<Draw2D> frame = f.Frame(state);
        EXPECT_TRUE(Tests::OfKind(frame, DrawKind2D::Fill).empty()) << selected;
        EXPECT_TRUE(Tests::OfKind(frame, DrawKind2D::Outline).empty()) << selected;
    }
}

// Widths are value * 5 / 9 brought to a whole number, plus 1: 100 gives 55.6, then 56, then 57,
// and 300 gives 166.7, then 168. A negative value counts as 0 and keeps the 1 unit. The maximum
// stops at 900 points, or 501 units, so 2000 outlines no more than 900 does. The fill is not
// scaled to the maximum: 100 of 2000 is still 57 wide.
TEST(HudViewTests, TheHealthBarIsFiveNinthsOfAUnitPerPoint) {
    struct Case {
        std::int32_t Value;
        std::int32_t Max;
        float Fill;
        float Outline;
    };
    const std::vector<Case> cases = {
        {-5, 100, 1, 57}, {100, 2000, 57, 501}, {900, 900, 501, 501}, {300, 900, 168, 501}, {0, 9, 1, 6},
    };
    HudFixture f;
    for (const Case& c : cases) {
        HudState state;
        state.BarValue = c.Value;
        state.BarMax = c.Max;
        const std::vector<Draw2D> draws = f.Frame(state);
        const std::vector<Draw2D> fills = Tests::OfKind(draws, DrawKind2D::Fill);
        const std::vector<Draw2D> outlines = Tests::OfKind(draws, DrawKind2D::Outline);
        ASSERT_EQ(fills.size(), 1u) << c.Value;
        ASSERT_EQ(outlines.size(), 1u) << c.Value;
        EXPECT_EQ(fills[0].Destination, (Engine::Render::Rect{0, 4, c.Fill, 7})) << c.Value << " of " << c.Max;
        EXPECT_EQ(outlines[0].Destination, (Engine::Render::Rect{0, 4, c.Outline, 7})) << c.Value << " of " << c.Max;
        // Palette entries 3 and 4 of the description: (i, 255 - i, i ^ 0x5A).
        EXPECT_EQ(fills[0].Colour, (Engine::Render::Colour{3 / 255.0f, 252 / 255.0f, (3 ^ 0x5A) / 255.0f, 1}));
        EXPECT_EQ(outlines[0].Colour, (Engine::Render::Colour{4 / 255.0f, 251 / 255.0f, (4 ^ 0x5A) / 255.0f, 1}));
    }
    // A value without a maximum draws no bar.
    HudState none;
    none.BarValue = 50;
    EXPECT_TRUE(Tests::OfKind(f.Frame(none), DrawKind2D::Fill).empty());
}

// The ring's pixels as last uploaded, or none.
const Formats::ByteVector* LastRingUpload(const HudFixture& f, std::int32_t ring) {
    // The target records palette updates in the same list, so the id must be compared. The result
    // points into that recording and is not a copy; read it before drawing another frame.
    const Formats::ByteVector* last = nullptr;
    for (const auto& update : f.Target.IndexUpdates) {
        if (update.Id == ring) {
            last = &update.Indices;
        }
    }
    return last;
}

TEST(HudViewTests, TheCountdownEmptiesTheRingCounterclockwiseFromThreeOClock) {
    HudFixture f;
    const std::int32_t ring = f.IdOf("SC_STAT");
    const Formats::ByteVector full = f.Archive->GetTexture("SC_STAT")->Pixels;
    HudState state;
    state.TimeFraction = 1;
    f.Frame(state);
    EXPECT_EQ(LastRingUpload(f, ring), nullptr); // a full ring is never re-uploaded

    state.TimeFraction = 0.75f;
    f.Frame(state);
    const Formats::ByteVector* quarter = LastRingUpload(f, ring);
    ASSERT_NE(quarter, nullptr);
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 64; ++column) {
            const std::size_t at = static_cast<std::size_t>(row * 64 + column);
            // A quarter of the time gone empties the upper right quadrant, from three o'clock up
            // to twelve. The rows are 1 to 32 and not 0 to 31, so row 0 keeps its full pixels
            // while row 32, the middle one, is emptied.
            const bool emptied = row >= 1 && row <= 32 && column >= 32;
            EXPECT_EQ((*quarter)[at], emptied ? Tests::EmptyRingColour : full[at]) << row << ", " << column;
        }
    }
    EXPECT_FLOAT_EQ(f.Hud->RingAngle(), Pi / 2);

    // Less than a degree more: no upload.
    const std::size_t updates = f.Target.IndexUpdates.size();
    // Half a degree further than the last composed angle. The number of updates is compared
    // because LastRingUpload would return the earlier quarter either way.
    state.TimeFraction = 0.75f - 0.5f / 360;
    f.Frame(state);
    EXPECT_EQ(f.Target.IndexUpdates.size(), updates);

    // Back up: the full ring at once.
    state.TimeFraction = 1;
    f.Frame(state);
    EXPECT_EQ(*LastRingUpload(f, ring), full);
    EXPECT_EQ(f.Hud->RingAngle(), 0);
}

// A 32-pixel emptied picture cannot be laid over the 64-pixel ring, so the countdown leaves the
// ring alone, even at a fraction that would otherwise empty three quarters of it.
TEST(HudViewTests, AnEmptiedRingOfAnotherSizeLeavesTheRingFull) {
    Tests::HudSpriteSizes sizes;
    sizes.EmptyRing = 32;
    HudFixture f(sizes);
    HudState state;
    state.TimeFraction = 0.25f;
    f.Frame(state);
    EXPECT_EQ(LastRingUpload(f, f.IdOf("SC_STAT")), nullptr);
    EXPECT_EQ(f.Hud->RingPixels(), f.Archive->GetTexture("SC_STAT")->Pixels);
}

TEST(HudViewTests, AReplacedRingIsRecomposedInTheGameColoursWhereItEmptied) {
    // An opaque picture of many colours, so that premultiplying leaves it as it is.
    Engine::Render::ReplacementImage image{128, 128, Formats::ByteVector(128 * 128 * 4)};
    // Every fourth byte is the alpha. The others are i * 7 cut to a byte, so byte 40 is 280 - 256
    // = 24, and neighbouring pixels differ enough to show a misplaced copy.
    for (std::size_t i = 0; i < image.Rgba.size(); ++i) {
        image.Rgba[i] = i % 4 == 3 ? std::uint8_t{255} : static_cast<std::uint8_t>(i * 7);
    }
    Tests::TempFolder folder;
    const std::string mod = folder / "mod";
    Directory::CreateDirectory(Path::Combine(mod, "images"));
    File::WriteAllBytes(Path::Combine(mod, "images/SC_STAT.png"), Formats::Png::Encode(128, 128, image.Rgba, true));
    const auto mods = Mods::ModImages::Load({Mods::FolderFiles::Make(mod)}, std::nullopt);
    HudFixture f(Tests::HudSpriteSizes{}, mods);
    const std::int32_t ring = f.IdOf("SC_STAT");
    // Images of the ring texture in the order they were recorded: first the replacement itself,
    // then each recomposition. The pointers lead into the target's list, so the search is repeated
    // after every frame and not kept.
    const auto ringImages = [&] {
        std::vector<const Tests::RecordingRenderTarget::RgbaImage*> found;
        for (const auto& rgba : f.Target.RgbaImages) {
            if (rgba.Texture == ring) {
                found.push_back(&rgba);
            }
        }
        return found;
    };
    ASSERT_EQ(ringImages().size(), 1u); // the upload under the name put the replacement in place
    EXPECT_EQ(mods->Replaced(), std::vector<std::string>{"SC_STAT"});

    // Checks the newest ring image: emptied pixels carry the given palette's colour for
    // EmptyRingColour, the others the replacement's own bytes. Mismatches are counted, so a bad
    // image gives one failure and not up to 65,536.
    const auto expectComposed = [&](const Formats::Palette& palette, bool emptiedQuarter) {
        const auto* last = ringImages().back();
        ASSERT_EQ(last->Width, 128);
        ASSERT_EQ(last->Height, 128);
        EXPECT_EQ(last->Palette, f.Hud->PaletteTexture());
        int wrong = 0;
        for (int r = 0; r < 128; ++r) {
            for (int c = 0; c < 128; ++c) {
                // The replacement is twice the ring's size, so each ring pixel covers 2 x 2 of its
                // pixels. Ring rows 1 to 32 become picture rows 2 to 65, and columns from 32 on
                // start at 64.
                const int row = r / 2;
                const int column = c / 2;
                const bool emptied = emptiedQuarter && row >= 1 && row <= 32 && column >= 32;
                const std::size_t at = static_cast<std::size_t>(r * 128 + c) * 4;
                for (std::size_t ch = 0; ch < 4; ++ch) {
                    const std::uint8_t expected = emptied ? palette.Colours[Tests::EmptyRingColour * 4 + ch]
                                                          : image.Rgba[at + ch];
                    wrong += last->Rgba[at + ch] != expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    };
    HudState state;
    state.TimeFraction = 0.75f;
    f.Frame(state);
    ASSERT_EQ(ringImages().size(), 2u);
    expectComposed(*f.Description->Palette, true);

    // After an arena palette arrives the recomposition takes its colours; a rise restores the
    // replacement's own picture.
    auto arena = Formats::Palette::FromRgb(Formats::ByteVector(768, 33));
    // All 768 bytes are 33, so an emptied pixel turns the same grey whichever entry is looked up,
    // and colours left from the description's palette would show as mismatches.
    f.Hud->SetPalette(arena);
    state.TimeFraction = 1;
    f.Frame(state);
    expectComposed(*arena, false);
    state.TimeFraction = 0.75f;
    f.Frame(state);
    expectComposed(*arena, true);
}

// Checks the flashes by their place at the front of the draw list, which puts them beneath the
// rest of the HUD. The red fill is much weaker than its value suggests, 0.28 for 180, while the
// skull uses 180 / 255 in full. A white flash of 300 stops at alpha 1.
TEST(HudViewTests, FlashesTintTheCanvasAndTheSkullReplacesTheRedOneWhileDead) {
    HudFixture f(Tests::HudSpriteSizes{}, nullptr, 16.0f / 9.0f);
    const float w = 640;
    HudState state;
    state.RedFlash = 180;
    std::vector<Draw2D> draws = f.Frame(state);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].Kind, DrawKind2D::Fill);
    EXPECT_EQ(draws[0].Destination, (Engine::Render::Rect{0, 0, w, 360}));
    EXPECT_NEAR(draws[0].Colour.A, 0.28f, 0.005f);
    EXPECT_EQ(draws[0].Colour.R, 1);
    EXPECT_EQ(draws[0].Colour.G, 0);

    state.Dead = true;
    state.WhiteFlash = 300;
    draws = f.Frame(state);
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws[0].Kind, DrawKind2D::Image);
    EXPECT_EQ(draws[0].Texture, f.IdOf("SKULL"));
    EXPECT_EQ(draws[0].Destination, (Engine::Render::Rect{w / 2 - 8, 180 - 8, 16, 16}));
    EXPECT_FLOAT_EQ(draws[0].Colour.A, 180 / 255.0f);
    EXPECT_EQ(draws[1].Kind, DrawKind2D::Fill);
    EXPECT_EQ(draws[1].Colour, (Engine::Render::Colour{1, 1, 1, 1}));
    EXPECT_EQ(draws[1].Destination, (Engine::Render::Rect{0, 0, w, 360}));

    state.RedFlash = 0;
    state.WhiteFlash = 0;
    draws = f.Frame(state);
    // A dead player's skull is still drawn with no red flash left, only at alpha 0, so it keeps
    // index 0. The white fill is left out altogether, hence the different kind at index 1.
    EXPECT_EQ(draws[0].Texture, f.IdOf("SKULL"));
    EXPECT_EQ(draws[0].Colour.A, 0);
    EXPECT_NE(draws[1].Kind, DrawKind2D::Fill);
}

// The state fills in everything the normal HUD would show, so each absence below comes from the
// scope and not from missing data.
TEST(HudViewTests, SniperModeDrawsOnlyTheFlashesTheScopeAndTheMessages) {
    HudFixture f;
    const std::vector<ItemPair> items = {{1, 3}};
    HudState state;
    state.Health = 50;
    state.RedFlash = 10;
    state.Items = items;
    state.BarValue = 10;
    state.BarMax = 20;
    state.Bomber = BomberMark{};
    f.Hud->GetMessages()->AddText("A", 0, 2);
    // A queued message is not drawn until an Update has made it the current one. The scope
    // likewise appears only after an Update with a snapshot.
    f.Hud->GetMessages()->Update(0.1f);
    f.Hud->Sniper()->Update(1 / 60.0f, ScopeSnapshot{});
    const std::vector<Draw2D> draws = f.Frame(state);
    ASSERT_GE(draws.size(), 3u);
    EXPECT_EQ(draws.front().Kind, DrawKind2D::Fill); // the red flash
    EXPECT_EQ(draws.front().Colour.R, 1);
    EXPECT_EQ(draws.back().Kind, DrawKind2D::Text); // the message
    for (const std::string absent : {"SC_STAT", "PICKUPS_0"}) {
        EXPECT_TRUE(Tests::ImagesOf(draws, f.IdOf(absent)).empty()) << absent;
    }
    EXPECT_TRUE(Tests::ImagesOf(draws, f.Hud->Bomber()->Target().Texture).empty());
    EXPECT_TRUE(Tests::OfKind(draws, DrawKind2D::Outline).empty()); // no health bar
    // IdOf returns the first upload under a name, which is the HUD's. The scope draws its numbers
    // from its own upload of the same strip, so they do not count here.
    EXPECT_TRUE(Tests::ImagesOf(draws, f.IdOf("SNIP_TXT")).empty()); // the HUD's own digits
    EXPECT_FALSE(Tests::ImagesOf(draws, f.IdOf("SNIPERS1")).empty());

    // An Update without a snapshot ends sniper mode, and the next frame has the ring again.
    f.Hud->Sniper()->Update(1 / 60.0f, std::nullopt);
    EXPECT_FALSE(Tests::ImagesOf(f.Frame(state), f.IdOf("SC_STAT")).empty());
}

TEST(HudViewTests, ImagesAreUploadedUnderTheirNamesWithTheHudPalette) {
    HudFixture f;
    const std::int32_t palette = f.Hud->PaletteTexture();
    ASSERT_EQ(f.Target.PaletteTextures.size(), 3u); // the HUD's, then one per font
    EXPECT_EQ(f.Target.PaletteTextures[0],
              Formats::ByteVector(f.Description->Palette->Colours.begin(), f.Description->Palette->Colours.end()));
    for (const std::string name : {"SC_STAT", "SKULL", "SNIP_TXT", "PICKUPS_0", "PICKUPS_5", "SNIPERS1", "SNIPERS2",
                                    "CROSS_0", "SNIP_RNG", "SNIP_WEP", "SNIP_W1", "SNIP_L6", "SNIPERGA_1"}) {
        bool found = false;
        // Looks at every upload of the name and not just the first, since the HUD and its scope
        // may upload the same picture separately; each must use the HUD's palette.
        for (const auto& upload : f.Target.NamedUploads) {
            if (upload.Name == name) {
                found = true;
                EXPECT_EQ(upload.PaletteId, palette) << name;
            }
        }
        EXPECT_TRUE(found) << name;
    }
    EXPECT_NE(f.IdOf("FONTBIG"), f.IdOf("FONTSML"));
}

TEST(HudViewTests, SetPaletteReuploadsThePaletteTextureOncePerPalette) {
    HudFixture f;
    auto arena = Formats::Palette::FromRgb(Formats::ByteVector(768, 77));
    f.Hud->SetPalette(arena);
    // The same palette again must not cause an upload. The 768 RGB bytes arrive as 256 x 1 colours
    // of four bytes.
    f.Hud->SetPalette(arena);
    ASSERT_EQ(f.Target.IndexUpdates.size(), 1u);
    EXPECT_EQ(f.Target.IndexUpdates[0].Id, f.Hud->PaletteTexture());
    EXPECT_EQ(f.Target.IndexUpdates[0].Width, 256);
    EXPECT_EQ(f.Target.IndexUpdates[0].Height, 1);
    EXPECT_EQ(f.Target.IndexUpdates[0].Indices, Formats::ByteVector(arena->Colours.begin(), arena->Colours.end()));
    f.Hud->SetPalette(Formats::Palette::FromRgb(Formats::ByteVector(768, 78)));
    EXPECT_EQ(f.Target.IndexUpdates.size(), 2u);
}

// Removes one entry at a time and expects the constructor to throw. A name that the fixture's
// sprites lacked would remove nothing, the HUD would be built, and the test would fail, so this
// list has to match HudSprites.
TEST(HudViewTests, AMissingEntryThrowsAndNoHudIsMade) {
    const std::vector<std::string> required = {"SC_STAT", "SC_BSTAT", "SKULL", "SNIP_TXT", "PICKUPS",
                                               "SNIPERS1", "SNIPERS2", "CROSS",  "SNIP_RNG", "SNIP_WEP",
                                               "SNIP_W3",  "SNIP_L6",  "SNIPERGA", "BOMBTARG"};
    for (const std::string& name : required) {
        std::vector<Authoring::ArchiveEntry> sprites = Tests::HudSprites();
        std::erase_if(sprites, [&](const Authoring::ArchiveEntry& entry) { return entry.Name == name; });
        Tests::ExpectOutOfRange([&] { HudFixture f(sprites, nullptr, 4.0f / 3.0f); }, Qor::Messages::KeyNotFound);
    }
}

// Takes the archive and the level description from files on disk, not from memory as HudFixture
// does. The locals are declared before the HUD, so they outlive it. Even a default state must draw
// something.
TEST(HudViewTests, TheDataFolderFixtureArchiveMakesAHud) {
    Tests::DataFolderBuilder folder;
    folder.Level(Tests::DataFolderBuilder::TinyLevel());
    const Formats::QorData data(folder.Root());
    auto archive = Formats::Bni::Load(data.GetPath(Formats::GameFiles::SpriteArchive));
    auto description = Formats::Dti::Read(data.GetPath(Formats::GameFiles::LevelFile(3, ".DTI")));
    const Menu::Ui ui(std::make_shared<const Formats::QorData>(folder.Root()));
    Tests::RecordingRenderTarget target;
    HudView hud(target, *archive, description, ui, nullptr);
    hud.Draw(HudState{});
    EXPECT_FALSE(target.Draws2D.empty());
}

} // namespace
} // namespace Qor::Game::Hud
