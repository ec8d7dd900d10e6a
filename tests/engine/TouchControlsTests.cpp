/*
 * Checks on-screen touch controls from three sides: where the buttons and the stick area land for
 * a given screen size, what fingers on them do to an Input, and how player-made layouts are placed
 * and stored as text. Finger calls carry the area's size and change the Input they are given, so
 * the tests read results from there. Layout entries turn into pixel rectangles and back, with a
 * scale of pixels per millimetre bounding the sizes.
 */
#include "engine/platform/Input.h"
#include "engine/platform/TouchControls.h"

#include <gtest/gtest.h>

namespace Qor::Engine::Platform {
namespace {

constexpr float W = 1920;
constexpr float H = 1080;

// Lays the controls out afresh for W by H and returns the rectangle of the button with this
// action. A missing button is recorded as a failure and gives an empty rectangle, so the calling
// test goes on.
TouchRect ButtonAt(TouchControls& touch, Action action) {
    for (const TouchButton& button : touch.Layout(W, H)) {
        if (button.ButtonAction == action) {
            return button.Rect;
        }
    }
    ADD_FAILURE() << "no button";
    return {};
}

TEST(TouchControlsTests, DefaultLayoutAt1920x1080) {
    TouchControls touch;
    // The expected numbers follow from the height of 1080: a button is 0.15 of it, 162, and a gap
    // 0.025 of it, 27. Escape therefore starts at 1920 - 27 - 162 = 1731, and Jump one button and
    // one gap further left at 1542.
    EXPECT_EQ(ButtonAt(touch, Action::Escape), (TouchRect{1731, 27, 162, 162}));
    EXPECT_EQ(ButtonAt(touch, Action::Fire), (TouchRect{1731, 702, 162, 162}));
    EXPECT_EQ(ButtonAt(touch, Action::Jump), (TouchRect{1542, 702, 162, 162}));
    EXPECT_EQ(ButtonAt(touch, Action::ZoomOut), (TouchRect{1353, 324, 162, 162}));
    // StickRect takes no size, so this relies on the Layout calls made just before. The stick area
    // is the left 0.4 of the width, 768, at full height.
    EXPECT_EQ(touch.StickRect(), (TouchRect{0, 0, 768, 1080}));
    EXPECT_EQ(touch.Layout(W, H).size(), 8u);
    EXPECT_EQ(touch.Layout(W, H)[0].Label, "||");
}

TEST(TouchControlsTests, FingersHoldButtonsStickDirectionsAndLook) {
    TouchControls touch;
    Input input;
    touch.FingerDown(1, {1800, 100}, W, H, input);
    EXPECT_TRUE(input.IsDown(Action::Escape));
    EXPECT_TRUE(input.WasMenuKeyPressed(MenuKey::Back));
    EXPECT_TRUE(touch.FindButton(Action::Escape));

    // Stick radius: 12 % of the height without a millimetre limit.
    float radius = 0.12f * H;
    touch.FingerDown(2, {300, 500}, W, H, input);
    // The radius is 129.6, so this is about 47 pixels up: enough for Forward, too little for
    // Turbo. The finger moves straight up, so no sideways action may start.
    touch.FingerMove(2, {300, 500 - 0.36f * radius}, W, H, input);
    EXPECT_TRUE(input.IsDown(Action::Forward));
    EXPECT_FALSE(input.IsDown(Action::Turbo));
    EXPECT_FALSE(input.IsDown(Action::StrafeLeft));
    touch.FingerMove(2, {300, 500 - 1.6f * radius}, W, H, input);
    EXPECT_TRUE(input.IsDown(Action::Turbo));
    ASSERT_TRUE(touch.MoveStickCentre());
    // At 1.6 radii the centre is at the finger's own height and no longer at 500, where the finger
    // went down.
    EXPECT_FLOAT_EQ(touch.MoveStickCentre()->Y, 500 - 1.6f * radius);

    // A second finger on the stick area looks around instead.
    touch.FingerDown(3, {310, 510}, W, H, input);
    touch.FingerMove(3, {330, 500}, W, H, input);
    // The finger moved by 20 and -10, and looking takes half of that.
    EXPECT_FLOAT_EQ(input.TakeLookX(), 10);
    EXPECT_FLOAT_EQ(input.TakeLookY(), -5);

    touch.ReleaseAll(input);
    EXPECT_FALSE(input.IsDown(Action::Forward));
    EXPECT_FALSE(input.IsDown(Action::Turbo));
    EXPECT_FALSE(input.IsDown(Action::Escape));
    EXPECT_FALSE(touch.MoveStickCentre());
    // Finger 9 never went down; moving or lifting an unknown finger has to be tolerated.
    touch.FingerMove(9, {1, 1}, W, H, input);
    touch.FingerUp(9, input);
}

TEST(TouchControlsTests, PlayerLayoutIsClampedIntoTheArea) {
    TouchLayout layout{{TouchControl::Fire, TouchLayoutEntry{1, 0.0f, 1, 0.0f, 100, 100}}};
    // Ten pixels per millimetre, so the 100 mm entry asks for 1000 pixels and the limit of 25 mm
    // leaves 250.
    float u = 10;
    TouchRect rect = TouchControls::LayoutEntry(TouchControl::Fire, layout, W, H, {}, u);
    EXPECT_FLOAT_EQ(rect.Width, 250) << "at most 25 mm";
    EXPECT_FLOAT_EQ(rect.Height, 250);
    EXPECT_FLOAT_EQ(rect.X, W - 1000) << "placed by its unclamped size, then only resized";
    EXPECT_FLOAT_EQ(rect.Y, H - 1000);
    TouchRect dragged = TouchControls::ButtonRect(TouchControl::Fire, {1900, -40, 100, 100}, W, H, {}, u);
    EXPECT_EQ(dragged, (TouchRect{1820, 0, 100, 100})) << "moved back inside the area";

    TouchLayoutEntry entry{0, 0.25f, 1, 0.1f, 12, 12};
    TouchLayout mine{{TouchControl::Jump, entry}};
    TouchRect placed = TouchControls::LayoutEntry(TouchControl::Jump, mine, W, H, {}, u);
    // HitRect turns a placed rectangle back into an entry. The anchors must match exactly, while
    // the fractions and millimetres pass through pixels and may differ by float rounding.
    TouchLayoutEntry back = TouchControls::HitRect(placed, W, H, {}, u);
    EXPECT_EQ(back.AnchorX, 0);
    EXPECT_EQ(back.AnchorY, 1);
    EXPECT_NEAR(back.X, 0.25f, 1e-5);
    EXPECT_NEAR(back.Y, 0.1f, 1e-5);
    EXPECT_NEAR(back.Width, 12, 1e-4);

    std::map<TouchControl, TouchRect> rects{{TouchControl::Fire, {0, 0, 10, 10}}, {TouchControl::Jump, {5, 5, 10, 10}},
                                            {TouchControl::Stick, {0, 0, 100, 100}}, {TouchControl::Use, {50, 50, 5, 5}}};
    // HasButton tells whether a button overlaps another button. Fire and Jump share the square
    // from 5 to 10; Use lies wholly inside the stick area, which does not count, and the stick
    // itself gives false.
    EXPECT_TRUE(TouchControls::HasButton(TouchControl::Fire, rects));
    EXPECT_FALSE(TouchControls::HasButton(TouchControl::Use, rects));
    EXPECT_FALSE(TouchControls::HasButton(TouchControl::Stick, rects));
    EXPECT_THROW(TouchControls::ButtonAction(TouchControl::Stick), InvalidOperationException);
    EXPECT_THROW(TouchControls::ButtonLabel(static_cast<TouchControl>(9)), InvalidOperationException);
    EXPECT_EQ(TouchControls::ButtonLabel(TouchControl::Stick), "MOVE");
}

TEST(TouchLayoutTextTests, AcceptAndRejectTable) {
    struct Case {
        const char* Text;
        bool Valid;
    };
    // Anchors are read as names or as 0 and 1, with spaces around them ignored but case respected.
    // A wrong number of fields, a fraction above 1, a zero size and numbers that are not finite
    // are rejected.
    for (Case c : {Case{"Right,0.05,Bottom,0.1,11,11", true}, Case{"1,0.5,0,0.5,10,10", true},
                   Case{" Left ,0.5,Top,0.5,10,10", true}, Case{"Left,0.5,Top,0.5,10", false},
                   Case{"left,0.5,Top,0.5,10,10", false}, Case{"Left,1.5,Top,0.5,10,10", false},
                   Case{"Left,0.5,Top,0.5,0,10", false}, Case{"2,0.5,Top,0.5,10,10", false},
                   Case{",0.5,Top,0.5,10,10", false}, Case{"Left,nan,Top,0.5,10,10", false},
                   Case{"Left,0.5,Top,0.5,Infinity,10", false}, Case{"Left,0.5,Top,0.5,1000,1001", false},
                   Case{"Left,0.5,Top,0.5,10,10,", false}}) {
        TouchLayoutEntry entry;
        EXPECT_EQ(TouchLayoutText::Read(c.Text, entry), c.Valid) << c.Text;
        if (!c.Valid) {
            // Holds even when the width itself was readable, as in the row that fails only by its
            // trailing comma.
            EXPECT_EQ(entry.Width, 0);
        }
    }
    TouchLayoutEntry entry;
    ASSERT_TRUE(TouchLayoutText::Read("Right,0.05,Bottom,0.1,11,11", entry));
    EXPECT_EQ(TouchLayoutText::Write(entry), "Right,0.05,Bottom,0.1,11,11");
    EXPECT_EQ(TouchLayoutText::Write(TouchLayoutEntry{0, 0.5f, 0, 0.25f, 7.5f, 8}), "Left,0.5,Top,0.25,7.5,8");
}

} // namespace
} // namespace Qor::Engine::Platform
