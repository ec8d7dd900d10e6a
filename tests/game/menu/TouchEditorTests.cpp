// The touch-layout editor's model driven directly with chosen window geometry: selection and
// pressing, moving and resizing controls through their limits, the results of Back, Cancel, Done
// and Discard, the toolbar's placement search, and relayouts.

#include "game/menu/TouchEditor.h"

#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::TouchControl;
using Engine::Platform::TouchLayout;
using Engine::Platform::TouchPoint;
using Engine::Platform::TouchRect;

// A 640 x 480 window without insets on a 96 dpi display.
constexpr float Width = 640;
constexpr float Height = 480;
constexpr float Upm = 96.0f / 25.4f;
constexpr TouchRect Whole{0, 0, Width, Height};

void ExpectRect(const TouchRect& actual, const TouchRect& expected) {
    EXPECT_NEAR(actual.X, expected.X, 1e-3f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f);
    EXPECT_NEAR(actual.Width, expected.Width, 1e-3f);
    EXPECT_NEAR(actual.Height, expected.Height, 1e-3f);
}

TouchPoint Centre(const TouchRect& r) {
    return {r.X + r.Width / 2, r.Y + r.Height / 2};
}

TouchEditor Opened(const TouchLayout& layout = {}) {
    TouchEditor editor(layout);
    editor.Layout(Width, Height, Whole, Upm);
    return editor;
}

// Selects the control by a press and release at its centre.
void Select(TouchEditor& editor, TouchControl control) {
    editor.Press(Centre(editor.Rects().at(control)));
    editor.Release();
    ASSERT_EQ(editor.Selected(), control);
}

TEST(TouchEditor, ToolsAndControlsHaveTheirLabelsAndNames) {
    const std::vector<std::pair<EditorTool, std::string>> tools{
        {EditorTool::Reset, "RESET"},     {EditorTool::Smaller, "SMALLER"}, {EditorTool::Bigger, "BIGGER"},
        {EditorTool::Cancel, "CANCEL"},   {EditorTool::Done, "DONE"},       {EditorTool::Discard, "DISCARD"},
        {EditorTool::KeepEditing, "KEEP EDITING"}};
    for (const auto& [tool, label] : tools) {
        EXPECT_EQ(ToolLabel(tool), label);
    }
    EXPECT_EQ(ToolWidthFactor(EditorTool::Done), 2);
    EXPECT_EQ(ToolWidthFactor(EditorTool::Discard), 3);
    EXPECT_EQ(ToolWidthFactor(EditorTool::KeepEditing), 4);
    try {
        ToolLabel(static_cast<EditorTool>(7));
        FAIL() << "no exception";
    } catch (const InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "Sequence contains no matching element");
    }
    EXPECT_EQ(ControlName(TouchControl::ZoomIn), "ZoomIn");
    EXPECT_EQ(ControlName(TouchControl::Stick), "Stick");
}

TEST(TouchEditor, SelectionStepsThroughTheDefaultOrderAndWraps) {
    struct Case {
        std::vector<std::int32_t> Steps;
        TouchControl Expected;
    };
    const std::vector<Case> cases{
        {{1}, TouchControl::Pause},         {{-1}, TouchControl::Stick},     {{-1, 1}, TouchControl::Pause},
        {{1, -1}, TouchControl::Stick},     {{1, 1}, TouchControl::Fire},    {{1, 8}, TouchControl::Stick},
        {{1, 10}, TouchControl::Fire},      {{-1, -9}, TouchControl::Stick}, {{0}, TouchControl::Stick},
    };
    for (const Case& c : cases) {
        TouchEditor editor = Opened();
        for (std::int32_t step : c.Steps) {
            editor.SelectNext(step);
        }
        EXPECT_EQ(editor.Selected(), c.Expected) << c.Steps.size() << " steps, first " << c.Steps.front();
    }
}

TEST(TouchEditor, APressSelectsTheTopControlAndOutsideDropsTheSelection) {
    TouchEditor editor = Opened();
    // Jump laid over Fire's right half: Fire comes first in the default order and is drawn on top.
    const TouchRect fire = editor.Rects().at(TouchControl::Fire);
    editor.SetControlRect(TouchControl::Jump, {fire.X + fire.Width / 2, fire.Y, fire.Width, fire.Height});
    EXPECT_TRUE(editor.Overlaps(TouchControl::Fire));
    EXPECT_TRUE(editor.Overlaps(TouchControl::Jump));
    EXPECT_FALSE(editor.Overlaps(TouchControl::Pause));
    editor.Press({fire.X + fire.Width * 0.75f, fire.Y + 1});
    EXPECT_EQ(editor.Selected(), TouchControl::Fire);
    EXPECT_EQ(editor.Dragging(), DragMode::Move);
    editor.Release();
    EXPECT_EQ(editor.Dragging(), DragMode::None);

    // Past the stick and every button, away from the toolbar and the handle.
    editor.Press({400, 150});
    EXPECT_FALSE(editor.Selected().has_value());
    EXPECT_FALSE(editor.SelectedHandle().has_value());

    // With the prompt shown a press on a control does nothing.
    editor.SetPrompt(true);
    editor.Press(Centre(editor.Rects().at(TouchControl::Pause)));
    EXPECT_FALSE(editor.Selected().has_value());
    EXPECT_EQ(editor.Dragging(), DragMode::None);
}

TEST(TouchEditor, MovingKeepsTheGrabOffsetAndStoresAnAnchoredEntry) {
    TouchEditor editor = Opened();
    const TouchRect fire = editor.Rects().at(TouchControl::Fire);
    editor.Press({fire.X + 5, fire.Y + 7});
    editor.Drag({105, 57});
    ExpectRect(editor.Rects().at(TouchControl::Fire), {100, 50, fire.Width, fire.Height});
    const Engine::Platform::TouchLayoutEntry& entry = editor.WorkingLayout().at(TouchControl::Fire);
    EXPECT_EQ(entry.AnchorX, 0);
    EXPECT_EQ(entry.AnchorY, 0);
    EXPECT_NEAR(entry.X, 100 / Width, 1e-6f);
    EXPECT_NEAR(entry.Y, 50 / Height, 1e-6f);
    // Dragged past the area's corner the control stops at the edge, anchored to that side.
    editor.Drag({1000, 1000});
    ExpectRect(editor.Rects().at(TouchControl::Fire),
               {Width - fire.Width, Height - fire.Height, fire.Width, fire.Height});
    EXPECT_EQ(editor.WorkingLayout().at(TouchControl::Fire).AnchorX, 1);
    EXPECT_EQ(editor.WorkingLayout().at(TouchControl::Fire).X, 0);
    EXPECT_TRUE(editor.HasChanges());
}

TEST(TouchEditor, TheHandleResizesButtonsSquareAndTheStickFreely) {
    const float u = Upm;
    {
        TouchEditor editor = Opened();
        Select(editor, TouchControl::Fire);
        const TouchRect fire = editor.Rects().at(TouchControl::Fire);
        // Fire stands right of and below the centre: its handle is on its top-left corner.
        const std::optional<TouchRect> handle = editor.SelectedHandle();
        ASSERT_TRUE(handle);
        ExpectRect(*handle, {fire.X - 3.5f * u, fire.Y - 3.5f * u, 7 * u, 7 * u});
        editor.Press({fire.X + 1, fire.Y + 2}); // inside the handle, off its centre
        EXPECT_EQ(editor.Dragging(), DragMode::Resize);
        editor.Drag({fire.X + 1 - 10, fire.Y + 2 - 30});
        const float side = fire.Height + 30;
        ExpectRect(editor.Rects().at(TouchControl::Fire),
                   {fire.X + fire.Width - side, fire.Y + fire.Height - side, side, side});
        // Far out the button stops at its largest side, 25 units, the fixed corner kept.
        editor.Drag({0, 0});
        ExpectRect(editor.Rects().at(TouchControl::Fire),
                   {fire.X + fire.Width - 25 * u, fire.Y + fire.Height - 25 * u, 25 * u, 25 * u});
        // Past the fixed corner it turns over, never smaller than 7 units and held in the area.
        editor.Drag({fire.X + fire.Width + 2, fire.Y + fire.Height + 2});
        ExpectRect(editor.Rects().at(TouchControl::Fire), {Width - 7 * u, fire.Y + fire.Height, 7 * u, 7 * u});
    }
    {
        TouchEditor editor = Opened();
        editor.SelectNext(-1);
        ASSERT_EQ(editor.Selected(), TouchControl::Stick);
        // The stick covers the left 40 % from top to bottom: its handle sits on its right edge,
        // held 3.5 units above the area's bottom.
        const std::optional<TouchRect> handle = editor.SelectedHandle();
        ASSERT_TRUE(handle);
        ExpectRect(*handle, {256 - 3.5f * u, Height - 10.5f * u, 7 * u, 7 * u});
        editor.Press(Centre(*handle));
        ASSERT_EQ(editor.Dragging(), DragMode::Resize);
        editor.Drag({200, 300 - 3.5f * u});
        // The fixed corner is the top-left; the moving one keeps the press's 7 units to the bottom.
        ExpectRect(editor.Rects().at(TouchControl::Stick), {0, 0, 200, 300 + 3.5f * u});
        editor.Drag({1000, 1000});
        EXPECT_NEAR(editor.Rects().at(TouchControl::Stick).Width, 0.6f * Width, 1e-3f);
        EXPECT_NEAR(editor.Rects().at(TouchControl::Stick).Height, Height, 1e-3f);
    }
}

TEST(TouchEditor, BiggerAndSmallerStepByATenthOrOneUnitWithinTheLimits) {
    const float u = Upm;
    struct Case {
        float Side;
        std::int32_t Direction;
        float Expected;
        bool AboutCentre; // a capped size keeps the corner instead
    };
    const std::vector<Case> cases{
        {20 * u, 1, 22 * u, true},      {8 * u, 1, 9 * u, true},   {24.5f * u, 1, 25 * u, false},
        {25 * u, 1, 25 * u, false},     {20 * u, -1, 18 * u, true}, {8 * u, -1, 7 * u, true},
        {7 * u, -1, 7 * u, false},
    };
    for (const Case& c : cases) {
        TouchEditor editor = Opened();
        editor.SetControlRect(TouchControl::Item, {320 - c.Side / 2, 240 - c.Side / 2, c.Side, c.Side});
        Select(editor, TouchControl::Item);
        editor.Activate(c.Direction > 0 ? EditorTool::Bigger : EditorTool::Smaller);
        const TouchRect r = editor.Rects().at(TouchControl::Item);
        EXPECT_NEAR(r.Width, c.Expected, 1e-3f) << c.Side / u << " units, " << c.Direction;
        EXPECT_NEAR(r.Height, c.Expected, 1e-3f);
        if (c.AboutCentre) {
            EXPECT_NEAR(r.X + r.Width / 2, 320, 1e-3f) << c.Side / u << " units, " << c.Direction;
        }
    }
    TouchEditor none = Opened();
    none.Resize(1);
    EXPECT_TRUE(none.WorkingLayout().empty()) << "nothing selected";
}

TEST(TouchEditor, ResetEmptiesTheWorkingLayoutAndKeepsTheSelection) {
    TouchLayout stored;
    stored[TouchControl::Use] = {0, 0.5f, 0, 0.5f, 10, 10};
    TouchEditor editor = Opened(stored);
    ExpectRect(editor.Rects().at(TouchControl::Use), {320, 240, 10 * Upm, 10 * Upm});
    Select(editor, TouchControl::Use);
    EXPECT_EQ(editor.Activate(EditorTool::Reset), EditorResult::KeepEditing);
    EXPECT_TRUE(editor.WorkingLayout().empty());
    EXPECT_EQ(editor.Selected(), TouchControl::Use);
    ExpectRect(editor.Rects().at(TouchControl::Use),
               Engine::Platform::TouchControls::DefaultRect(TouchControl::Use, Width, Height, Whole, Upm));
    EXPECT_TRUE(editor.HasChanges());
}

TEST(TouchEditor, BackAndTheToolsGiveTheirResults) {
    {
        TouchEditor editor = Opened();
        EXPECT_EQ(editor.Back(), EditorResult::Close) << "nothing changed";
    }
    {
        TouchEditor editor = Opened();
        Select(editor, TouchControl::Jump);
        editor.Resize(1);
        editor.Reset(); // undone exactly: the empty layout it was opened with
        EXPECT_FALSE(editor.HasChanges());
        EXPECT_EQ(editor.Activate(EditorTool::Cancel), EditorResult::Close);
    }
    {
        TouchLayout stored;
        stored[TouchControl::Fire] = {1, 0.1f, 1, 0.2f, 12, 12};
        TouchEditor editor = Opened(stored);
        EXPECT_FALSE(editor.HasChanges());
        editor.SetControlRect(TouchControl::Fire, editor.Rects().at(TouchControl::Fire));
        const Engine::Platform::TouchLayoutEntry& entry = editor.WorkingLayout().at(TouchControl::Fire);
        // Any difference in the last bit of a fraction counts as a change.
        EXPECT_EQ(editor.HasChanges(),
                  !(entry.X == 0.1f && entry.Y == 0.2f && entry.Width == 12 && entry.Height == 12));
    }
    {
        TouchEditor editor = Opened();
        Select(editor, TouchControl::Jump);
        editor.Resize(1);
        editor.Press(Centre(editor.Rects().at(TouchControl::Jump)));
        EXPECT_EQ(editor.Back(), EditorResult::KeepEditing);
        EXPECT_TRUE(editor.PromptShown());
        EXPECT_EQ(editor.Dragging(), DragMode::None);
        ASSERT_EQ(editor.Toolbar().size(), 2u);
        EXPECT_EQ(editor.Toolbar()[0].Tool, EditorTool::Discard);
        EXPECT_EQ(editor.Toolbar()[1].Tool, EditorTool::KeepEditing);
        EXPECT_EQ(editor.Press(Centre(editor.Toolbar()[1].Rect)), EditorResult::KeepEditing);
        EXPECT_FALSE(editor.PromptShown());
        EXPECT_EQ(editor.Toolbar().size(), 5u);
        EXPECT_EQ(editor.Activate(EditorTool::Cancel), EditorResult::KeepEditing);
        EXPECT_EQ(editor.Back(), EditorResult::KeepEditing);
        EXPECT_FALSE(editor.PromptShown()) << "Back again hides the prompt";
        editor.Back();
        EXPECT_EQ(editor.Press(Centre(editor.Toolbar()[0].Rect)), EditorResult::Close) << "Discard";
        EXPECT_EQ(editor.Activate(EditorTool::Done), EditorResult::Save);
    }
}

TEST(TouchEditor, TheToolbarRowIsScaledAndPlacedInTheArea) {
    const float u = Upm;
    TouchEditor editor(TouchLayout{});
    editor.Layout(Width, Height, {40, 20, 560, 440}, Upm);
    const std::vector<ToolbarButton>& tools = editor.Toolbar();
    ASSERT_EQ(tools.size(), 5u);
    const float rowWidth = 98 * u;
    ExpectRect(tools[0].Rect, {40 + (560 - rowWidth) / 2, 20 + 2 * u, 18 * u, 9 * u});
    ExpectRect(tools[4].Rect, {40 + (560 - rowWidth) / 2 + 4 * 20 * u, 20 + 2 * u, 18 * u, 9 * u});
    ExpectRect(editor.HintRect(), {tools[0].Rect.X, 20 + 13 * u, rowWidth, 0.45f * 9 * u});
    // A narrow window shrinks the scale to 0.9 of its width over 98 steps; Pause in its top-right
    // corner lies under the top row, so the row flips to the bottom.
    editor.Layout(200, 480, {0, 0, 0, 0}, Upm);
    const float l = 0.9f * 200 / 98;
    EXPECT_TRUE(editor.ToolbarAtBottom());
    ExpectRect(editor.Toolbar()[0].Rect, {0.05f * 200, 480 - 11 * l, 18 * l, 9 * l});
    // The prompt's row of 7 factors stands in the middle with its hint above.
    editor.SetPrompt(true);
    const float m = 2 + 63;
    const float pl = std::min(u, 0.9f * 200 / m);
    ExpectRect(editor.Toolbar()[0].Rect, {(200 - m * pl) / 2, (480 - 9 * pl) / 2, 27 * pl, 9 * pl});
    ExpectRect(editor.HintRect(), {(200 - m * pl) / 2, (480 - 9 * pl) / 2 - 2 * pl - 4.05f * pl, m * pl, 4.05f * pl});
}

TEST(TouchEditor, TheToolbarTakesTheSideAwayFromTheDraggedControl) {
    TouchEditor editor = Opened();
    EXPECT_FALSE(editor.ToolbarAtBottom());
    const TouchRect fire = editor.Rects().at(TouchControl::Fire);
    editor.Press(Centre(fire));
    editor.Drag({Centre(fire).X, 100});
    EXPECT_TRUE(editor.ToolbarAtBottom());
    EXPECT_NEAR(editor.Toolbar()[0].Rect.Y, Height - 11 * Upm, 1e-3f);
    EXPECT_LT(editor.HintRect().Y, editor.Toolbar()[0].Rect.Y) << "the hint stands above a low row";
    editor.Drag({Centre(fire).X, 400});
    EXPECT_FALSE(editor.ToolbarAtBottom());
}

TEST(TouchEditor, ReleasingUnderTheToolbarMovesItToTheNearestFreePlace) {
    TouchEditor editor = Opened();
    const float side = editor.Rects().at(TouchControl::Jump).Width;
    // Jump under the bottom row's centre and right places, Pause under the top row.
    editor.SetControlRect(TouchControl::Jump, {390, Height - side - 20, side, side});
    editor.SetControlRect(TouchControl::Pause, {300, 20, side, side});
    // Fire dragged into the top half sends the toolbar to the bottom, onto Jump.
    editor.Press(Centre(editor.Rects().at(TouchControl::Fire)));
    editor.Drag({100, 150});
    ASSERT_TRUE(editor.ToolbarAtBottom());
    const float startY = editor.Toolbar()[0].Rect.Y;
    editor.Release();
    const std::vector<float> candidates = TouchEditor::ToolbarCandidates(0, Height, Upm, Upm, startY);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(editor.ToolbarPlacement(), 1) << "centred covers Jump, the left place does not";
    EXPECT_FLOAT_EQ(editor.Toolbar()[0].Rect.Y, candidates.front());
    EXPECT_NEAR(editor.Toolbar()[0].Rect.X, 2 * Upm, 1e-3f);
}

TEST(TouchEditor, WithNoFreePlaceTheToolbarGoesBackWhereItStarted) {
    TouchEditor editor = Opened();
    // Five buttons at their largest side stacked in a column that crosses every toolbar place.
    const float side = 25 * Upm;
    const std::vector<TouchControl> column{TouchControl::Pause, TouchControl::Fire, TouchControl::Jump,
                                           TouchControl::Use, TouchControl::Sniper};
    for (std::size_t i = 0; i < column.size(); ++i) {
        editor.SetControlRect(column[i], {270, static_cast<float>(i) * side, side, side});
    }
    Select(editor, TouchControl::Use); // its centre lies below the middle: toolbar at the top
    editor.Press(Centre(editor.Rects().at(TouchControl::Use)));
    editor.Drag(Centre(editor.Rects().at(TouchControl::Use)));
    editor.Release();
    EXPECT_FALSE(editor.ToolbarAtBottom());
    EXPECT_EQ(editor.ToolbarPlacement(), 0);
    EXPECT_NEAR(editor.Toolbar()[0].Rect.Y, 2 * Upm, 1e-3f);
    EXPECT_NEAR(editor.Toolbar()[0].Rect.X, (Width - 98 * Upm) / 2, 1e-3f);
}

TEST(TouchEditor, ToolbarCandidatesStepByTwoUnitsNearestFirst) {
    struct Case {
        float Unit;
        float Start;
        std::vector<float> Expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Area 0..100, scale 1: rows at 10, 20, ... while y + 9 <= 90.
    const std::vector<Case> cases{
        {5, 45, {40, 50, 30, 60, 20, 70, 10, 80}},
        {5, 0, {10, 20, 30, 40, 50, 60, 70, 80}},
        {5, 200, {80, 70, 60, 50, 40, 30, 20, 10}},
        {40, 0, {}}, // 80 + 9 > 20
        {0, 0, {}},
        {-5, 0, {}},
        {nan, 0, {}},
        {inf, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TouchEditor::ToolbarCandidates(0, 100, c.Unit, 1, c.Start), c.Expected) << c.Unit << " " << c.Start;
    }
    EXPECT_EQ(TouchEditor::ToolbarCandidates(0, 100, 1e-6f, 0, 0).size(), TouchEditor::MaxToolbarCandidates);
}

TEST(TouchEditor, AZeroUnitWithAUsableSafeAreaEndsTheSearch) {
    TouchEditor editor(TouchLayout{});
    editor.Layout(Width, 0, Whole, 0);
    EXPECT_EQ(editor.Unit(), 0);
    editor.SelectNext(1);
    editor.Press({320, 1});
    editor.Drag({320, 1});
    editor.Release();
    EXPECT_EQ(editor.Dragging(), DragMode::None);
}

TEST(TouchEditor, RelayoutsEndTheDragAndUnusableGeometryChangesNothing) {
    TouchEditor editor = Opened();
    editor.Press(Centre(editor.Rects().at(TouchControl::Fire)));
    editor.Layout(Width, Height, Whole, Upm);
    EXPECT_EQ(editor.Dragging(), DragMode::Move) << "the same window values change nothing";
    editor.Layout(Width + 1, Height, Whole, Upm);
    EXPECT_EQ(editor.Dragging(), DragMode::None) << "a resized window ends the drag";
    const TouchRect before = editor.Rects().at(TouchControl::Fire);
    editor.Drag({10, 10});
    ExpectRect(editor.Rects().at(TouchControl::Fire), before);

    TouchEditor empty(TouchLayout{});
    empty.Layout(0, 0, {0, 0, 0, 0}, 0);
    const TouchRect start = empty.Rects().at(TouchControl::Item);
    empty.SetControlRect(TouchControl::Item, {5, 5, 50, 50});
    ExpectRect(empty.Rects().at(TouchControl::Item), start);
    EXPECT_TRUE(empty.WorkingLayout().empty());
}

} // namespace
} // namespace Qor::Game::Menu
