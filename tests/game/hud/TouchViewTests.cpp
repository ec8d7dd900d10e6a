// The touch controls view over the recording double: the masks, the nine-slice panels, the
// layout's buttons with the held ones brighter, the move stick, and the labels.

#include "game/hud/TouchView.h"

#include "engine/platform/Input.h"
#include "engine/platform/TouchControls.h"

#include "tools/authoring/pictures/FontWriter.h"
#include "fixtures/RecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Qor::Game::Hud {
namespace {

using Draw2D = Tests::RecordingRenderTarget::Draw2D;
using DrawKind2D = Tests::RecordingRenderTarget::DrawKind2D;
using Engine::Render::Rect;

// A window 640 x 360 pixels: one window pixel is one canvas unit.
constexpr float Width = 640;
constexpr float Height = 360;

// Holds a recording target, a small font, the view, the controls and an input for one test. target
// comes first because the font and the view are made from it: members are destroyed in reverse
// order, so it outlives both.
struct TouchFixture {
    TouchFixture() {
        const Formats::ByteVector entry = Authoring::FontEntry(
            {Authoring::PatternGlyph('A', 5, 1, 6, 1), Authoring::PatternGlyph('?', 5, 1, 4, 1),
             Authoring::PatternGlyph('B', 5, 1, 6, 1)});
        font = std::make_shared<const FontView>(
            target.CreateFont(Formats::Font::Read(entry, 3), Formats::ByteVector(1024, 1), nullptr, "FONTSML"));
        view = std::make_unique<TouchView>(target, font);
        // Empties the recording, so that a test sees just the draws it causes itself.
        target.Take2D();
    }

    std::vector<Draw2D> Controls() {
        view->DrawControls(controls, Width, Height);
        return target.Take2D();
    }

    Tests::RecordingRenderTarget target;
    std::shared_ptr<const FontView> font;
    std::unique_ptr<TouchView> view;
    Engine::Platform::TouchControls controls;
    Engine::Platform::Input input;
};

void ExpectNear(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.X, want.X, 1e-3f);
    EXPECT_NEAR(got.Y, want.Y, 1e-3f);
    EXPECT_NEAR(got.Width, want.Width, 1e-3f);
    EXPECT_NEAR(got.Height, want.Height, 1e-3f);
}

std::vector<Draw2D> OfKind(const std::vector<Draw2D>& draws, DrawKind2D kind) {
    std::vector<Draw2D> out;
    std::copy_if(draws.begin(), draws.end(), std::back_inserter(out), [&](const Draw2D& d) { return d.Kind == kind; });
    return out;
}

TEST(TouchView, MasksAreADiscAndAFourPixelRingOnItsEdge) {
    const Formats::ByteVector disc = TouchView::DiscMask();
    const Formats::ByteVector ring = TouchView::RingMask();
    ASSERT_EQ(disc.size(), 65u * 65u);
    // i is the column and j the row of a 65 x 65 mask, whose centre is (32, 32).
    const auto at = [](const Formats::ByteVector& mask, int i, int j) { return mask[static_cast<std::size_t>(j * 65 + i)]; };
    struct Case {
        int I, J;
        int Disc, Ring;
    };
    // (32, 3) is 29 from the centre and belongs to the ring; (32, 4) is 28 away and does not. (9,
    // 9) is 23 * sqrt(2), about 32.5, away and still counts as edge in both masks.
    const Case cases[] = {
        {32, 32, 1, 0}, {32, 0, 1, 1}, {0, 32, 1, 1}, {64, 32, 1, 1}, {32, 3, 1, 1},
        {32, 4, 1, 0},  {0, 0, 0, 0},  {64, 64, 0, 0}, {9, 9, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at(disc, c.I, c.J), c.Disc) << c.I << "," << c.J;
        EXPECT_EQ(at(ring, c.I, c.J), c.Ring) << c.I << "," << c.J;
    }
    TouchFixture fixture;
    ASSERT_EQ(fixture.target.IndexTextures.size(), 3u) << "the font's atlas, the disc, the ring";
    EXPECT_EQ(fixture.target.IndexTextures[1].Indices, disc);
    EXPECT_EQ(fixture.target.IndexTextures[2].Indices, ring);
    EXPECT_EQ(fixture.target.PaletteTextures.back(), Formats::ByteVector(1024, 255));
}

TEST(TouchView, AControlIsCutIntoNineCellsWithAQuarterOfItsSmallerSide) {
    TouchFixture fixture;
    // The smaller side is 40, so the corners are 40 / 4 = 10 units square and the middle cell
    // keeps 20 x 80. Cells are recorded row by row, which puts the middle at index 4 and the lower
    // right corner at 8.
    fixture.view->DrawControl({100, 50, 40, 100}, "AB", 1);
    const std::vector<Draw2D> draws = fixture.target.Take2D();
    const std::vector<Draw2D> images = OfKind(draws, DrawKind2D::Image);
    ASSERT_EQ(images.size(), 18u) << "nine cells of the disc, nine of the ring";
    EXPECT_EQ(images[0].Destination, (Rect{100, 50, 10, 10}));
    EXPECT_EQ(images[4].Destination, (Rect{110, 60, 20, 80})) << "the middle cell";
    // The middle cell stretches the mask's single centre pixel; each corner takes 32 x 32 pixels,
    // and 32 + 1 + 32 = 65.
    EXPECT_EQ(images[4].Source, (Rect{32, 32, 1, 1}));
    EXPECT_EQ(images[8].Destination, (Rect{130, 140, 10, 10}));
    EXPECT_EQ(images[8].Source, (Rect{33, 33, 32, 32}));
    EXPECT_EQ(images[0].Texture, fixture.view->DiscTexture);
    EXPECT_EQ(images[9].Texture, fixture.view->RingTexture);
    EXPECT_EQ(images[0].Palette, fixture.view->WhitePalette);
    EXPECT_EQ(images[9].Colour, (Engine::Render::Colour{1, 1, 1, 0.55f}));
    // The label: centred, at most 70 % of the width (the text is 12 wide: scale 28 / 12) and 30 %
    // of the height (7 rows: 30 / 7).
    const std::vector<Draw2D> texts = OfKind(draws, DrawKind2D::Text);
    ASSERT_EQ(texts.size(), 1u);
    // The width decides here: 28 / 12 = 2.33 is less than 30 / 7 = 4.29.
    const float scale = std::min(100 * 0.3f / 7, 40 * 0.7f / 12);
    EXPECT_FLOAT_EQ(texts[0].Thickness, scale);
    EXPECT_FLOAT_EQ(texts[0].Destination.X, 100 + (40 - 12 * scale) / 2);
    // Y is the bottom of the text, not its top: 50 + (100 + 16.33) / 2 = 108.17.
    EXPECT_FLOAT_EQ(texts[0].Destination.Y, 50 + (100 + 7 * scale) / 2);

    // The editor's size bounds the rounding and the label by a square box.
    fixture.view->DrawControl({0, 0, 200, 200}, "A", 2, 16.0f);
    const std::vector<Draw2D> sized = fixture.target.Take2D();
    // The size of 16 replaces the side of 200 in the quarter rule, so the corner is 16 / 4 = 4
    // units instead of 50.
    EXPECT_EQ(sized[0].Destination, (Rect{0, 0, 4, 4}));
    EXPECT_EQ(sized[0].Colour, (Engine::Render::Colour{1, 0.8f, 0.2f, 0.45f}));
}

TEST(TouchView, AFramePanelOfASquareIsAFullDisc) {
    TouchFixture fixture;
    fixture.view->DrawFrame({10, 20, 60, 60});
    const std::vector<Draw2D> images = OfKind(fixture.target.Take2D(), DrawKind2D::Image);
    // The corners are 60 / 2 = 30 units and meet in the middle, so the other five cells have no
    // area and are not drawn.
    ASSERT_EQ(images.size(), 8u) << "only the four corners of each mask";
    EXPECT_EQ(images[0].Destination, (Rect{10, 20, 30, 30}));
    EXPECT_EQ(images[3].Destination, (Rect{40, 50, 30, 30}));
    EXPECT_EQ(images[0].Colour, (Engine::Render::Colour{1, 1, 1, 0.45f}));
}

TEST(TouchView, ButtonsAreDrawnLastToFirstWithTheHeldOnesBrighter) {
    TouchFixture fixture;
    // An empty layout still yields buttons; 0.5 is the opacity that multiplies the alphas below.
    fixture.controls.SetLayout({}, 0.5f);
    const std::vector<Engine::Platform::TouchButton> buttons = fixture.controls.Layout(Width, Height);
    ASSERT_GE(buttons.size(), 2u);
    const Engine::Platform::TouchButton& held = buttons[1];
    fixture.controls.FingerDown(1, {held.Rect.X + held.Rect.Width / 2, held.Rect.Y + held.Rect.Height / 2}, Width,
                                Height, fixture.input);
    const std::vector<Draw2D> draws = fixture.Controls();
    const std::vector<Draw2D> texts = OfKind(draws, DrawKind2D::Text);
    ASSERT_EQ(texts.size(), buttons.size());
    EXPECT_EQ(texts.back().Text, buttons.front().Label) << "the first button lies on top";
    EXPECT_EQ(texts.front().Text, buttons.back().Label);
    for (const Draw2D& text : texts) {
        EXPECT_FLOAT_EQ(text.Colour.A, 0.85f * 0.5f);
    }
    // Each control is 18 images and a label; the held one is the next to last.
    const std::vector<Draw2D> images = OfKind(draws, DrawKind2D::Image);
    ASSERT_EQ(images.size(), 18 * buttons.size());
    // Drawing runs from the last button to the first, so buttons[1] is drawn at position size - 2.
    // With five buttons that is position 3, images 54 to 71, and the 18 after them belong to the
    // unpressed buttons[0].
    const std::size_t heldFirst = 18 * (buttons.size() - 2);
    EXPECT_FLOAT_EQ(images[heldFirst].Colour.A, 0.45f * 0.5f);
    EXPECT_FLOAT_EQ(images[heldFirst + 18].Colour.A, 0.18f * 0.5f);
    EXPECT_FLOAT_EQ(images[heldFirst + 9].Colour.A, 0.55f * 0.5f);
    EXPECT_FLOAT_EQ(fixture.view->Opacity, 0.5f);
}

TEST(TouchView, TheKnobIsFourTenthsOfTheBaseUnderTheFinger) {
    TouchFixture fixture;
    // StickRect takes no window size, so Layout is called first with one; the buttons it returns
    // are not needed.
    fixture.controls.Layout(Width, Height);
    const Engine::Platform::TouchRect stick = fixture.controls.StickRect();
    const Engine::Platform::TouchPoint base{stick.X + 20, stick.Y + stick.Height - 20};
    fixture.controls.FingerDown(7, base, Width, Height, fixture.input);
    // Far outside the base.
    const Engine::Platform::TouchPoint finger{base.X + 300, base.Y - 100};
    // The finger is now about 316 units from the base, well beyond the radius of 0.12 * 360 =
    // 43.2, and the knob is still expected under it rather than held at the rim.
    fixture.controls.FingerMove(7, finger, Width, Height, fixture.input);
    const std::vector<Draw2D> images = OfKind(fixture.Controls(), DrawKind2D::Image);
    const float r = 0.12f * Height;
    // The base's disc and ring are full discs (four corners each), then the knob's disc.
    ASSERT_GE(images.size(), 12u);
    // The stick is drawn after the buttons, so its images come last: 0 to 3 are the base's disc, 4
    // to 7 its ring and 8 to 11 the knob.
    const std::vector<Draw2D> stickImages(images.end() - 12, images.end());
    ExpectNear(stickImages[0].Destination, {base.X - r, base.Y - r, r, r});
    EXPECT_FLOAT_EQ(stickImages[0].Colour.A, 0.1f);
    EXPECT_FLOAT_EQ(stickImages[4].Colour.A, 0.55f);
    const float k = 0.4f * r;
    ExpectNear(stickImages[8].Destination, {finger.X - k, finger.Y - k, k, k});
    EXPECT_FLOAT_EQ(stickImages[8].Colour.A, 0.4f);
    EXPECT_NEAR(stickImages[11].Destination.X + stickImages[11].Destination.Width, finger.X + k, 1e-3f);
}

TEST(TouchView, NothingInVrAndLabelsShowOnlyWhatTheFontHas) {
    TouchFixture fixture;
    // Vr silences DrawControls, not the whole view: the label box drawn later in this test is
    // recorded although Stereo has not been reset.
    fixture.target.Stereo = Engine::Render::StereoMode::Vr;
    EXPECT_TRUE(fixture.Controls().empty());

    // Replacement works per byte, so the two UTF-8 bytes of one letter give two question marks.
    EXPECT_EQ(fixture.view->LabelText("\xC3\xA9"), "??") << "a two-byte letter";
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(fixture.view->LabelText("A\xC3\xA9" "B"), "A??B");
    EXPECT_EQ(fixture.view->LabelText("FIRE"), "FIRE");
    // Held by reference so that the addresses can be compared: a repeated call must return the
    // same stored string, not an equal copy.
    const std::string& first = fixture.view->LabelText("\xC3\xA9");
    EXPECT_EQ(&first, &fixture.view->LabelText("\xC3\xA9")) << "cached";
    // The height decides this label's scale: 30 / 7 = 4.29 is below 70 / 8 = 8.75.
    fixture.view->DrawLabelBox({0, 0, 100, 30}, "\xC3\xA9");
    const std::vector<Draw2D> texts = OfKind(fixture.target.Take2D(), DrawKind2D::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "??");
    // The box's full height: 30 / 0.3 x 0.3 / 7 rows against 70 of 8 units.
    EXPECT_FLOAT_EQ(texts[0].Thickness, std::min(30.0f / 7, 70.0f / 8));
}

} // namespace
} // namespace Qor::Game::Hud
