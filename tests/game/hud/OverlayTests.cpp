/*
 * Tests the two full-screen overlays apart from the HUD, each over its own recording target. The
 * sniper overlay keeps state: Update takes a snapshot and moves the range bar, aperture and pulse,
 * Draw shows the result, and an Update without a snapshot leaves sniper mode. The bomber overlay
 * is handed its mark with each Draw. The scope is laid out in a 640 x 480 frame scaled by 0.75 to
 * the canvas, so most expected rectangles are written in frame units and converted by OnCanvas.
 */
#include "game/hud/BomberOverlay.h"
#include "game/hud/SniperOverlay.h"

#include "HudFixture.h"
#include "fixtures/TempFolder.h"
#include "game/mods/ModFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Qor::Game::Hud {
namespace {

using Engine::Render::Colour;
using Engine::Render::Rect;
using Tests::Draw2D;
using Tests::DrawKind2D;

constexpr Colour Black{0, 0, 0, 1};
constexpr Colour Tint{200 / 255.0f, 0, 0, 96 / 255.0f};

// The scope over the recording target, with its own uploads' ids by name.
struct ScopeFixture {
    // Members are initialised in the order they are declared, so Target, Archive and Description
    // must stay above Overlay, whose constructor uses them.
    explicit ScopeFixture(float canvasWidth = 480)
        : Archive(Tests::ArchiveOf(Tests::HudSprites())), Description(Tests::GradientDescription()),
          Overlay(Target, *Archive, Description, PaletteTexture, nullptr), Width(canvasWidth) {}

    std::int32_t IdOf(const std::string& name) const {
        for (const auto& upload : Target.NamedUploads) {
            if (upload.Name == name) {
                return upload.Id;
            }
        }
        ADD_FAILURE() << name;
        return -2;
    }

    // Draws with the ring's corner at (520, 286) and its size of 64, from which the scope places
    // the health number. Time does not move here, so several frames can be taken from one Update.
    std::vector<Draw2D> Frame(std::int32_t health = 50, bool blink = false) {
        Target.Take2D();
        Overlay.Draw(Width, health, blink, {600 - 80, 360 - 74}, {64, 64});
        return Target.Take2D();
    }

    // The number of the digit draws at a frame row.
    std::string NumberAt(const std::vector<Draw2D>& draws, float frameY) const {
        std::vector<Draw2D> digits;
        for (const Draw2D& draw : Tests::ImagesOf(draws, IdOf("SNIP_TXT"))) {
            // Several numbers share the strip, and the row picks one. Multiplying by 0.75 is exact
            // for these rows, 215 becoming 161.25, so plain equality is enough. A row without
            // digits gives an empty string, which tests use for "not shown".
            if (draw.Destination.Y == frameY * 0.75f) {
                digits.push_back(draw);
            }
        }
        return Tests::DigitsShown(digits);
    }

    // The canvas rectangle of a frame rectangle.
    Rect OnCanvas(const Rect& frame) const {
        // The 480-wide picture is centred, so b is 0 on a 480 canvas and 80 on a 640 one. There
        // the frame rectangle {0, 0, 640, 60} becomes {80, 0, 480, 45}.
        const float b = (Width - 480) / 2;
        return {b + frame.X * 0.75f, frame.Y * 0.75f, frame.Width * 0.75f, frame.Height * 0.75f};
    }

    bool HasFill(const std::vector<Draw2D>& draws, const Rect& frame, const Colour& colour) const {
        const Rect canvas = OnCanvas(frame);
        return std::any_of(draws.begin(), draws.end(), [&](const Draw2D& d) {
            return d.Kind == DrawKind2D::Fill && d.Destination == canvas && d.Colour == colour;
        });
    }

    static constexpr std::int32_t PaletteTexture = 77;
    Tests::RecordingRenderTarget Target;
    std::shared_ptr<Formats::Bni> Archive;
    std::shared_ptr<const Formats::Dti> Description;
    SniperOverlay Overlay;
    float Width;
};

// Zoom 1 is the unzoomed view; the remaining fields keep their defaults.
ScopeSnapshot Snapshot(float zoom = 1, std::int32_t selected = 0) {
    ScopeSnapshot scope;
    scope.Zoom = zoom;
    scope.Selected = selected;
    return scope;
}

TEST(SniperOverlayTests, WideCanvasesGetBlackSideBars) {
    ScopeFixture wide(640);
    wide.Overlay.Update(0.1f, Snapshot());
    std::vector<Draw2D> draws = wide.Frame();
    ASSERT_GE(draws.size(), 3u);
    EXPECT_EQ(draws[0].Destination, (Rect{0, 0, 80, 360}));
    EXPECT_EQ(draws[1].Destination, (Rect{560, 0, 80, 360}));
    EXPECT_EQ(draws[0].Colour, Black);
    // The frame's own black rectangles, then the cut frame, all in frame units.
    EXPECT_EQ(draws[2].Destination, wide.OnCanvas({0, 0, 640, 60}));
    EXPECT_EQ(ImagesOf(draws, wide.IdOf("SNIPERS1"))[0].Destination, (Rect{80, 0, 480, 360}));

    ScopeFixture narrow(480);
    narrow.Overlay.Update(0.1f, Snapshot());
    draws = narrow.Frame();
    // Without side bars the frame's own top rectangle comes first, 60 * 0.75 = 45 high.
    EXPECT_EQ(draws[0].Destination, (Rect{0, 0, 480, 45}));

    // Without a snapshot the overlay draws nothing at all, not even the black frame.
    narrow.Overlay.Update(0.1f, std::nullopt);
    EXPECT_TRUE(narrow.Frame().empty());
}

// A smaller zoom value means a closer view: 1 gives number 0 and an empty bar, 0 gives 100 and all
// 88 pixels. A zoom that is not a number is treated as no zoom.
TEST(SniperOverlayTests, TheZoomNumberAndTheRangeBarFollowTheZoom) {
    struct Case {
        float Zoom;
        std::string Number;
        std::int32_t Bar;
    };
    const std::vector<Case> cases = {
        {1, "0", 0}, {0.25f, "59", 52}, {0, "100", 88}, {std::numeric_limits<float>::quiet_NaN(), "0", 0}};
    for (const Case& c : cases) {
        ScopeFixture f;
        std::vector<std::int32_t> meters;
        // The bar moves 3 pixels per update, so the full 88 take 30 updates and 40 leave room to
        // settle. The number needs no such run-up; only the bar lags.
        for (int i = 0; i < 40; ++i) {
            f.Overlay.Update(1 / 60.0f, Snapshot(c.Zoom));
            meters.push_back(f.Overlay.RangeMeter());
        }
        EXPECT_EQ(meters.back(), c.Bar) << c.Zoom;
        // At most 3 pixels a frame.
        EXPECT_EQ(meters[0], std::min(3, c.Bar)) << c.Zoom;
        EXPECT_EQ(meters[5], std::min(18, c.Bar)) << c.Zoom;
        const std::vector<Draw2D> draws = f.Frame();
        EXPECT_EQ(f.NumberAt(draws, 215), c.Number) << c.Zoom;
        const std::vector<Draw2D> bar = Tests::ImagesOf(draws, f.IdOf("SNIP_RNG"));
        if (c.Bar == 0) {
            EXPECT_TRUE(bar.empty()) << c.Zoom;
        } else {
            ASSERT_EQ(bar.size(), 1u);
            const auto shown = static_cast<float>(c.Bar);
            // The bar grows upwards from a fixed bottom at frame y 324. For 52 pixels the source
            // starts at row 36 and the destination at 272, so the strip is uncovered and not
            // stretched.
            EXPECT_EQ(bar[0].Source, (Rect{0, 88 - shown, 4, shown}));
            EXPECT_EQ(bar[0].Destination, f.OnCanvas({572, 324 - shown, 4, shown}));
        }
    }
    // Back out of the zoom: down 3 a frame.
    ScopeFixture f;
    for (int i = 0; i < 30; ++i) {
        f.Overlay.Update(1 / 60.0f, Snapshot(0.25f));
    }
    f.Overlay.Update(1 / 60.0f, Snapshot(1));
    // One update after the bar has settled at 52.
    EXPECT_EQ(f.Overlay.RangeMeter(), 49);
}

// The eighth step of 0.125 s shuts the aperture, and the same update already takes the first step
// off the pulse. Steps of an eighth are exact in binary, so the values can be compared for
// equality.
TEST(SniperOverlayTests, AValidStrikeTargetShutsTheApertureInOneSecondAndLosingItReopensIt) {
    constexpr float Step = 0.125f;
    ScopeFixture f;
    ScopeSnapshot strike = Snapshot(1, SniperOverlay::StrikeSlot);
    strike.Strike = ScopeSnapshot::ValidTarget;
    for (int i = 1; i <= 8; ++i) {
        f.Overlay.Update(Step, strike);
        EXPECT_EQ(f.Overlay.Aperture(), 1 - Step * static_cast<float>(i)) << i;
    }
    EXPECT_TRUE(f.Overlay.Locked());
    EXPECT_EQ(f.Overlay.Pulse(), 1 - Step); // the pulse starts once shut
    f.Overlay.Update(Step, strike);
    EXPECT_EQ(f.Overlay.Pulse(), 1 - 2 * Step);

    // While locked, frames without an answer hold the aperture.
    strike.Strike = ScopeSnapshot::NoStrike;
    f.Overlay.Update(Step, strike);
    EXPECT_EQ(f.Overlay.Aperture(), 0);

    // An explicit answer of no target opens the aperture again at the same rate, unlike NoStrike
    // above, which leaves it where it was.
    strike.Strike = ScopeSnapshot::NoTarget;
    for (int i = 1; i <= 8; ++i) {
        f.Overlay.Update(Step, strike);
    }
    EXPECT_EQ(f.Overlay.Aperture(), 1);
    EXPECT_EQ(f.Overlay.Pulse(), 1); // stopped once fully open
    EXPECT_FALSE(f.Overlay.Locked());

    // Leaving sniper mode resets it.
    strike.Strike = ScopeSnapshot::ValidTarget;
    // Moves the aperture off 1 first; without this step the reset below would prove nothing.
    f.Overlay.Update(Step, strike);
    f.Overlay.Update(Step, std::nullopt);
    EXPECT_EQ(f.Overlay.Aperture(), 1);
}

TEST(SniperOverlayTests, TheApertureTintsOutsideItsCircle) {
    ScopeFixture f;
    ScopeSnapshot strike = Snapshot(1, SniperOverlay::StrikeSlot);
    strike.Strike = ScopeSnapshot::ValidTarget;
    for (int i = 0; i < 4; ++i) {
        f.Overlay.Update(0.125f, strike); // aperture 0.5: radius 96, no pulse yet
    }
    ASSERT_EQ(f.Overlay.Pulse(), 1);
    const std::vector<Draw2D> draws = f.Frame();
    // Row 220 of the window (frame y 280) runs through the centre: tinted outside 320 +- 96.
    EXPECT_TRUE(f.HasFill(draws, {128, 280, 96, 1}, Tint));
    EXPECT_TRUE(f.HasFill(draws, {416, 280, 96, 1}, Tint));
    // Row 80 (frame y 140) lies above the circle: tinted across from 128 to 512 in two halves.
    EXPECT_TRUE(f.HasFill(draws, {128, 140, 192, 1}, Tint));
    EXPECT_TRUE(f.HasFill(draws, {320, 140, 192, 1}, Tint));
    int tinted = 0;
    for (const Draw2D& d : Tests::OfKind(draws, DrawKind2D::Fill)) {
        tinted += d.Colour == Tint;
    }
    // One fill on the left and one on the right for each of 280 rows.
    EXPECT_EQ(tinted, 2 * 280);

    ScopeFixture open;
    open.Overlay.Update(0.1f, Snapshot());
    for (const Draw2D& d : Tests::OfKind(open.Frame(), DrawKind2D::Fill)) {
        EXPECT_NE(d.Colour, Tint);
    }
}

// The box's fill depends on the view's kind: 1 none, 2 palette entry 60, 3 entry 244, 4 black with
// a strike picture on top, and others entry 0. There are three boxes, at x 92, 248 and 404, the
// middle one 10 higher.
TEST(SniperOverlayTests, RoundViewBoxesAreFilledByKind) {
    ScopeFixture f;
    ScopeSnapshot scope = Snapshot();
    scope.Views = {{1, {}, {}, 0}, {2, {}, {}, 0}, {3, {}, {}, 0}, {2, {}, {}, 0}};
    f.Overlay.Update(0.1f, scope);
    std::vector<Draw2D> draws = f.Frame();
    const auto entry = [&](std::size_t i) {
        const auto& c = f.Description->Palette->Colours;
        return Colour{c[4 * i] / 255.0f, c[4 * i + 1] / 255.0f, c[4 * i + 2] / 255.0f, 1};
    };
    // Secures the palette premise, so that a wrong gradient is not mistaken for a wrong box
    // colour.
    ASSERT_EQ(entry(60), (Colour{60 / 255.0f, 195 / 255.0f, (60 ^ 0x5A) / 255.0f, 1}));
    EXPECT_FALSE(f.HasFill(draws, {92, 70, 140, 70}, entry(60))); // the live view shows there
    EXPECT_TRUE(f.HasFill(draws, {248, 60, 140, 70}, entry(60)));
    EXPECT_TRUE(f.HasFill(draws, {404, 70, 140, 70}, entry(244)));
    // The fourth view has a kind that would be filled, but there is no box for it, so the total
    // stays at four frame rectangles and two boxes.
    EXPECT_EQ(Tests::OfKind(draws, DrawKind2D::Fill).size(), 4u + 2u); // frame, two boxes

    // Strike frames: counter 3 shows frame 1 centred in its box; a negative counter none.
    scope.Views = {{4, {}, {}, 3.0f}, {4, {}, {}, -1.0f}, {9, {}, {}, 0}};
    f.Overlay.Update(0.1f, scope);
    draws = f.Frame();
    EXPECT_TRUE(f.HasFill(draws, {92, 70, 140, 70}, Black));
    EXPECT_TRUE(f.HasFill(draws, {248, 60, 140, 70}, Black));
    EXPECT_TRUE(f.HasFill(draws, {404, 70, 140, 70}, entry(0))); // any other kind: entry 0
    EXPECT_TRUE(Tests::ImagesOf(draws, f.IdOf("SNIPERGA_0")).empty());
    const std::vector<Draw2D> shown = Tests::ImagesOf(draws, f.IdOf("SNIPERGA_1"));
    ASSERT_EQ(shown.size(), 1u);
    // The picture is 10 x 6 and the box 140 x 70, so its corner is the box's middle less 5 and 3:
    // (157, 102).
    EXPECT_EQ(shown[0].Destination, f.OnCanvas({92 + 70 - 5, 70 + 35 - 3, 10, 6}));
}

// Slot 0 has no entry in Ammo and its picture shows regardless. Slot n from 1 on uses Ammo[n - 1]
// and the picture numbered n + 1: slot 2 has 3 rounds and shows SNIP_W3, slot 5 has 5 and shows
// SNIP_W6, and slot 1 has none, so SNIP_W2 is absent.
TEST(SniperOverlayTests, TheRoundPanelShowsLoadedRoundsAndTheSelectedOne) {
    ScopeFixture f;
    ScopeSnapshot scope = Snapshot(1, 2);
    scope.Ammo = {0, 3, 0, 0, 5};
    f.Overlay.Update(0.1f, scope);
    std::vector<Draw2D> draws = f.Frame();
    // Captures draws by reference, so after draws is assigned again in the loop below it searches
    // the new frame.
    const auto at = [&](const std::string& name) {
        std::vector<Rect> places;
        for (const Draw2D& d : Tests::ImagesOf(draws, f.IdOf(name))) {
            places.push_back(d.Destination);
        }
        return places;
    };
    EXPECT_EQ(at("SNIP_W1"), std::vector<Rect>{f.OnCanvas({20, 316, 4, 4})});
    EXPECT_TRUE(at("SNIP_W2").empty());
    EXPECT_EQ(at("SNIP_W3"), std::vector<Rect>{f.OnCanvas({20, 360, 4, 4})});
    EXPECT_EQ(at("SNIP_W6"), std::vector<Rect>{f.OnCanvas({52, 404, 4, 4})});
    EXPECT_EQ(at("SNIP_L3"), std::vector<Rect>{f.OnCanvas({32, 368, 2, 2})});
    EXPECT_TRUE(at("SNIP_L1").empty());
    EXPECT_EQ(at("SNIP_WEP"), std::vector<Rect>{f.OnCanvas({132, 364, 24, 8})});
    EXPECT_EQ(f.NumberAt(draws, 375), "3");

    // Slot 0 has no count to show. 6 and -1 lie outside the panel and must light no slot either.
    for (std::int32_t selected : {0, 6, -1}) {
        scope.Selected = selected;
        f.Overlay.Update(0.1f, scope);
        draws = f.Frame();
        EXPECT_EQ(f.NumberAt(draws, 375), "") << selected;
        if (selected != 0) {
            for (int n = 1; n <= 6; ++n) {
                EXPECT_TRUE(at("SNIP_L" + std::to_string(n)).empty()) << selected;
            }
        }
    }
}

TEST(SniperOverlayTests, HealthSitsWhereTheRingsMiddleWouldBeUnlessBlinking) {
    ScopeFixture f;
    f.Overlay.Update(0.1f, Snapshot());
    // Corner (520, 286), ring 64: x 520 + 20 + 32, top 286 + 60 + 26.
    std::vector<Draw2D> draws = f.Frame(1200);
    EXPECT_EQ(f.NumberAt(draws, 372), "999");
    const std::vector<Draw2D> digits = Tests::ImagesOf(draws, f.IdOf("SNIP_TXT"));
    // Searches all strip digits because the zoom number is among them. Three digits start 12 left
    // of the centre at 572.
    EXPECT_TRUE(std::any_of(digits.begin(), digits.end(),
                            [&](const Draw2D& d) { return d.Destination.X == f.OnCanvas({572 - 12, 0, 0, 0}).X; }));
    // The overlay follows the blink flag it is given and does not judge the health itself: 5 is
    // hidden with the flag and shown without it.
    EXPECT_EQ(f.NumberAt(f.Frame(5, true), 372), "");
    EXPECT_EQ(f.NumberAt(f.Frame(5, false), 372), "5");
}

struct BomberFixture {
    explicit BomberFixture(bool withPalette = true, std::shared_ptr<const Mods::ModImages> mods = nullptr)
        : Archive(Tests::ArchiveOf(Tests::HudSprites())) {
        const auto fonts = Formats::Fti::FromBytes(
            std::make_shared<const Formats::ByteVector>(Tests::DataFolderBuilder::FontArchiveBytes()));
        Font = std::make_shared<const FontView>(Target.CreateFont(
            Formats::Font::Read(fonts->GetBytes("FONTBIG"), 6), Formats::ByteVector(1024), nullptr, "FONTBIG"));
        const Formats::ByteVector palette(1024, 9);
        // The palette is a local passed as a span, so it is there only while the overlay is being
        // built. The 5 is the palette texture id that replacement uploads must carry.
        Overlay = std::make_unique<BomberOverlay>(
            Target, *Archive, 5, Font, withPalette ? std::optional<Formats::ByteSpan>(palette) : std::nullopt, std::move(mods));
    }

    std::vector<Draw2D> Frame(float width, const BomberMark& mark) {
        Target.Take2D();
        Overlay->Draw(width, mark);
        return Target.Take2D();
    }

    Tests::RecordingRenderTarget Target;
    std::shared_ptr<Formats::Bni> Archive;
    std::shared_ptr<const FontView> Font;
    std::unique_ptr<BomberOverlay> Overlay;
};

// The 600-wide frame is centred, so it starts at -60 on a 480 canvas and at 20 on a 640 one. The
// cross and the count move with that start, while the sight stays at the canvas centre. The count
// is right-aligned: its start plus its measured width must meet frame x 472, which is 412 or 492
// on the canvas.
TEST(BomberOverlayTests, TheSightIsCentredAndTheBombsEndAtFrameX472) {
    BomberFixture f;
    // 4:3: the 600-wide frame overhangs both sides by 60.
    std::vector<Draw2D> draws = f.Frame(480, {128.5f, 64.5f, 10});
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].Texture, f.Overlay->Target().Texture);
    EXPECT_EQ(draws[0].Destination, (Rect{240 - 5, 180 - 5, 11, 11})); // hot spot (5, 5) at (240, 180)
    EXPECT_EQ(draws[1].Texture, f.Overlay->Cross().Texture);
    EXPECT_EQ(draws[1].Destination, (Rect{-60 + 128 - 3, 64 - 4, 7, 9})); // rounded to even, hot spot (3, 4)
    EXPECT_EQ(draws[2].Kind, DrawKind2D::Text);
    EXPECT_EQ(draws[2].Text, "10");
    EXPECT_EQ(draws[2].Destination.X + static_cast<float>(f.Font->MeasureText("10")), -60 + 472);
    EXPECT_EQ(draws[2].Destination.Y, 56);
    EXPECT_EQ(draws[2].Palette, f.Font->AtlasPalette);

    // A count of 0 is still written out.
    draws = f.Frame(640, {300, 180, 0});
    EXPECT_EQ(draws[0].Destination.X, 320 - 5);
    EXPECT_EQ(draws[2].Text, "0");
    EXPECT_EQ(draws[2].Destination.X + static_cast<float>(f.Font->MeasureText("0")), 20 + 472);
}

TEST(BomberOverlayTests, ReplacementsAreLookedUpByFrameNameOnlyWithAPalette) {
    Tests::TempFolder folder;
    // Only the first two files may match. CROSS lacks the frame number and the last one lies in
    // another folder; its 1 x 1 size would betray it, since the right picture is 3 wide.
    const auto mods = Tests::FolderModImages(
        folder / "mod", {"images/BOMBTARG_0.png=3x2:102030ff", "images/CROSS_0.png=1x1:405060ff",
                         "images/CROSS.png=1x1:405060ff", "textures/BOMBTARG_0.png=1x1:405060ff"});
    // Built first because mods is shared and remembers what it replaced; after the second fixture
    // the list would no longer be empty.
    BomberFixture without(false, mods);
    EXPECT_TRUE(without.Target.RgbaImages.empty());
    EXPECT_TRUE(mods->Replaced().empty());

    BomberFixture with(true, mods);
    EXPECT_EQ(mods->Replaced(), (std::vector<std::string>{"BOMBTARG_0", "CROSS_0"}));
    ASSERT_EQ(with.Target.RgbaImages.size(), 2u);
    EXPECT_EQ(with.Target.RgbaImages[0].Texture, with.Overlay->Target().Texture);
    EXPECT_EQ(with.Target.RgbaImages[0].Palette, 5);
    EXPECT_EQ(with.Target.RgbaImages[0].Width, 3);
    EXPECT_EQ(with.Target.RgbaImages[0].Rgba[0], 0x10);
    EXPECT_EQ(with.Target.RgbaImages[1].Texture, with.Overlay->Cross().Texture);
}

} // namespace
} // namespace Qor::Game::Hud
