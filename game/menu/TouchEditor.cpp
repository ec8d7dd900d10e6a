/*
 * Edits a copy of the touch layout: presses, drags and key steps change one control's rectangle,
 * and SetControlRect limits it and stores both the rectangle shown and the layout entry. Layout
 * has to run first, since it fills the rectangles and the toolbar that presses are tested against.
 * A press chooses the drag mode, Drag follows the pointer, and Release ends the drag and looks for
 * a toolbar place clear of the buttons. The discard prompt swaps the toolbar's tools and keeps
 * presses away from the controls. The caller learns from the returned EditorResult whether to go
 * on, save the copy or drop it.
 */
#include "game/menu/TouchEditor.h"

#include "game/run/SettingNames.h"
#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::TouchControl;
using Engine::Platform::TouchControls;
using Engine::Platform::TouchPoint;
using Engine::Platform::TouchRect;

// WidthFactor is the button's width as a multiple of the toolbar's row height.
struct ToolRow {
    EditorTool Tool;
    const char* Label;
    float WidthFactor;
};

constexpr std::array<ToolRow, 7> Tools{{
    {EditorTool::Reset, "RESET", 2},
    {EditorTool::Smaller, "SMALLER", 2},
    {EditorTool::Bigger, "BIGGER", 2},
    {EditorTool::Cancel, "CANCEL", 2},
    {EditorTool::Done, "DONE", 2},
    {EditorTool::Discard, "DISCARD", 3},
    {EditorTool::KeepEditing, "KEEP EDITING", 4},
}};

constexpr std::array<EditorTool, 5> EditingTools{EditorTool::Reset, EditorTool::Smaller, EditorTool::Bigger,
                                                 EditorTool::Cancel, EditorTool::Done};
constexpr std::array<EditorTool, 2> PromptTools{EditorTool::Discard, EditorTool::KeepEditing};

// Toolbar measures in scale steps: buttons 9 high, gaps 2, margins 2, the hint 0.45 of a button.
constexpr float ButtonSteps = 9;
constexpr float GapSteps = 2;
constexpr float HintFraction = 0.45f;
constexpr float HandleSide = 7;
constexpr std::int32_t Centred = 0;
constexpr std::int32_t AtLeft = 1;
constexpr std::int32_t AtRight = 2;

const ToolRow& RowOf(EditorTool tool) {
    for (const ToolRow& row : Tools) {
        if (row.Tool == tool) {
            return row;
        }
    }
    throw InvalidOperationException(Messages::NoMatchingElement);
}

// The comparisons are strict, so rectangles that only share an edge do not intersect.
bool Intersects(const TouchRect& a, const TouchRect& b) {
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

bool SameEntry(const Engine::Platform::TouchLayoutEntry& a, const Engine::Platform::TouchLayoutEntry& b) {
    return a.AnchorX == b.AnchorX && a.AnchorY == b.AnchorY && a.X == b.X && a.Y == b.Y && a.Width == b.Width &&
           a.Height == b.Height;
}

float CentreX(const TouchRect& r) {
    return r.X + r.Width / 2;
}
float CentreY(const TouchRect& r) {
    return r.Y + r.Height / 2;
}

// The handle's corner on one axis: centred on the edge facing the area's centre, then kept half
// its side clear of the area's edges.
float HandleCorner(float start, float size, float areaStart, float areaSize, float unit) {
    // Example on an area from 0 to 100 with unit 1: a control from 10 to 30 lies left of the
    // centre, so its right edge 30 is taken and the corner is 26.5. The corner is held between 3.5
    // and 89.5, which leaves 3.5 free on both sides of the 7 wide handle.
    const float edge = areaStart + areaSize / 2 < start + size / 2 ? start : start + size;
    const float half = HandleSide * unit / 2;
    float corner = edge - half;
    if (corner < areaStart + half) {
        corner = areaStart + half;
    } else if (corner > std::max(areaStart, areaStart + areaSize - 3 * half)) {
        // In an area too small for the handle and its margins the upper limit would fall before
        // the area, so it stops at the area's start.
        corner = std::max(areaStart, areaStart + areaSize - 3 * half);
    }
    return corner;
}

} // namespace

std::string ToolLabel(EditorTool tool) {
    return RowOf(tool).Label;
}

float ToolWidthFactor(EditorTool tool) {
    return RowOf(tool).WidthFactor;
}

std::string ControlName(TouchControl control) {
    return std::string(Flow::SettingNames::TouchControl.at(static_cast<std::size_t>(control)));
}

TouchEditor::TouchEditor(const Engine::Platform::TouchLayout& layout) : m_working(layout), m_opened(layout) {}

TouchRect TouchEditor::Area() const {
    if (m_area.Width > 0 && m_area.Height > 0) {
        return m_area;
    }
    return {0, 0, m_windowWidth, m_windowHeight};
}

// The toolbar, the resize handle and the steps of Resize all scale with this length.
float TouchEditor::Unit() const {
    return TouchControls::DefaultStickSize(m_unitsPerMillimetre, m_windowWidth, m_windowHeight);
}

TouchRect TouchEditor::DefaultRect(TouchControl control) const {
    return TouchControls::DefaultRect(control, m_windowWidth, m_windowHeight, m_area, m_unitsPerMillimetre);
}

void TouchEditor::Layout(float width, float height, const TouchRect& safeArea, float unitsPerMillimetre) {
    // m_laidOut lets the first call through even when its measures equal the members' initial
    // zeros.
    if (m_laidOut && width == m_windowWidth && height == m_windowHeight && safeArea == m_area &&
        unitsPerMillimetre == m_unitsPerMillimetre) {
        return;
    }
    m_windowWidth = width;
    m_windowHeight = height;
    m_area = safeArea;
    m_unitsPerMillimetre = unitsPerMillimetre;
    m_laidOut = true;
    // The grab offset and the fixed corner were taken from the old rectangles, so a drag cannot go
    // on across a new layout.
    EndDrag();
    for (TouchControl control : TouchControls::DefaultButtons()) {
        m_rects[control] = TouchControls::LayoutEntry(control, m_working, width, height, safeArea, unitsPerMillimetre);
    }
    // The order matters: LayoutToolbar needs the new measures, and PlaceToolbar then tests its row
    // against the control rectangles set above.
    LayoutToolbar();
    PlaceToolbar();
}

// Rebuilds the row and the hint from m_prompt and the placement fields, without testing for
// collisions. Callers set those fields first and, where it matters, ask ToolbarHitsControl
// afterwards.
void TouchEditor::LayoutToolbar() {
    const TouchRect area = Area();
    std::vector<EditorTool> tools;
    if (m_prompt) {
        tools.assign(PromptTools.begin(), PromptTools.end());
    } else {
        tools.assign(EditingTools.begin(), EditingTools.end());
    }
    float factors = 0;
    for (EditorTool tool : tools) {
        factors += ToolWidthFactor(tool);
    }
    // The five editing tools need 4 gaps of 2 and 9 * 10 for the buttons, 98 steps in all; the two
    // prompt tools need 2 + 9 * 7 = 65. The step length l shrinks below the unit where the row
    // would otherwise take more than 0.9 of the area's width.
    const float steps = GapSteps * static_cast<float>(tools.size() - 1) + ButtonSteps * factors;
    const float l = std::min(Unit(), 0.9f * area.Width / steps);
    const float rowWidth = steps * l;
    const float rowHeight = ButtonSteps * l;
    float x = area.X + (area.Width - rowWidth) / 2;
    float y = area.Y + (area.Height - rowHeight) / 2;
    // The prompt's row stays in the middle of the area. The placement fields are only ignored, not
    // cleared, so the editing row returns to its former place afterwards.
    if (!m_prompt) {
        if (m_toolbarPlacement == AtLeft) {
            x = area.X + GapSteps * l;
        } else if (m_toolbarPlacement == AtRight) {
            x = area.X + area.Width - GapSteps * l - rowWidth;
        }
        // A row found by the search in PlaceToolbar takes precedence over the top or bottom edge.
        if (m_hasToolbarY) {
            y = m_toolbarY;
        } else if (m_toolbarBottom) {
            y = area.Y + area.Height - GapSteps * l - rowHeight;
        } else {
            y = area.Y + GapSteps * l;
        }
    }
    m_toolbar.clear();
    float cursor = x;
    for (EditorTool tool : tools) {
        const float w = rowHeight * ToolWidthFactor(tool);
        m_toolbar.push_back({tool, {cursor, y, w, rowHeight}});
        cursor += w + GapSteps * l;
    }
    const float hintHeight = HintFraction * rowHeight;
    // The hint goes on the side facing the middle of the area, so that it does not run off the
    // edge the row is near. The prompt's row lies exactly in the middle, where the comparison
    // alone would not choose a side above it.
    const bool above = y + rowHeight / 2 > area.Y + area.Height / 2 || m_prompt;
    m_hint = {x, above ? y - GapSteps * l - hintHeight : y + rowHeight + GapSteps * l, rowWidth, hintHeight};
}

bool TouchEditor::ToolbarHitsControl() const {
    if (m_toolbar.empty()) {
        return false;
    }
    const TouchRect& first = m_toolbar.front().Rect;
    const TouchRect& last = m_toolbar.back().Rect;
    // One box spans the whole row including its gaps, which works because the buttons are stored
    // left to right at the same height.
    const TouchRect bounds{first.X, first.Y, last.X + last.Width - first.X, last.Y + last.Height - first.Y};
    for (const auto& [control, rect] : m_rects) {
        // The toolbar may cover the stick; only the other controls make it move.
        if (control != TouchControl::Stick && Intersects(bounds, rect)) {
            return true;
        }
    }
    return false;
}

std::vector<float> TouchEditor::ToolbarCandidates(float areaY, float areaHeight, float unit, float scale,
                                                  float startY) {
    std::vector<float> candidates;
    if (!(unit > 0) || !std::isfinite(unit)) {
        return candidates; // every candidate would be the same row, and the list would never end
    }
    const float limit = areaY + areaHeight - 2 * unit;
    // Example with area 0 to 100, unit 1 and scale 1: the limit is 98 and a row is 9 high, so the
    // candidates are 2, 4 and so on up to 88.
    for (std::size_t k = 1; candidates.size() < MaxToolbarCandidates; ++k) {
        const float y = areaY + 2 * unit * static_cast<float>(k);
        // Written as a negated comparison so that a NaN also ends the loop.
        if (!(y + ButtonSteps * scale <= limit)) {
            break;
        }
        candidates.push_back(y);
    }
    // Rows equally far from the start keep their order from top to bottom: with startY 80 the list
    // begins 80, 78, 82.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [startY](float a, float b) { return std::fabs(a - startY) < std::fabs(b - startY); });
    return candidates;
}

// Moves a row that covers a button. It tries the opposite edge first, then each candidate row
// centred, left and right, and stops at the first free place, whose fields stay set for later
// layouts. If nothing is free, the row goes back to the edge it started from, centred.
void TouchEditor::PlaceToolbar() {
    if (m_prompt || !ToolbarHitsControl()) {
        return;
    }
    const float startY = m_toolbar.front().Rect.Y;
    const bool startBottom = m_toolbarBottom;
    m_toolbarBottom = !startBottom;
    m_hasToolbarY = false;
    m_toolbarPlacement = Centred;
    LayoutToolbar();
    if (!ToolbarHitsControl()) {
        return;
    }
    const TouchRect area = Area();
    // The row may have been shrunk to fit the width, so its real step length is worked out from
    // the button height rather than taken from Unit().
    const float scale = m_toolbar.front().Rect.Height / ButtonSteps;
    for (float y : ToolbarCandidates(area.Y, area.Height, Unit(), scale, startY)) {
        m_hasToolbarY = true;
        m_toolbarY = y;
        for (std::int32_t placement : {Centred, AtLeft, AtRight}) {
            m_toolbarPlacement = placement;
            LayoutToolbar();
            if (!ToolbarHitsControl()) {
                return;
            }
        }
    }
    m_toolbarBottom = startBottom;
    m_hasToolbarY = false;
    m_toolbarPlacement = Centred;
    LayoutToolbar();
}

// The order of the tests decides what a press means. The toolbar comes first, so it wins over a
// control beneath it; the prompt then swallows everything else; and the handle comes before the
// controls, because it lies partly over its own control.
EditorResult TouchEditor::Press(TouchPoint point) {
    for (const ToolbarButton& button : m_toolbar) {
        if (button.Rect.Contains(point.X, point.Y)) {
            return Activate(button.Tool);
        }
    }
    if (m_prompt) {
        return EditorResult::KeepEditing;
    }
    if (const std::optional<TouchRect> handle = SelectedHandle(); handle && handle->Contains(point.X, point.Y)) {
        const TouchRect& r = m_rects.at(m_selected);
        const TouchRect area = Area();
        const bool farX = CentreX(area) < CentreX(r);
        const bool farY = CentreY(area) < CentreY(r);
        // The corner opposite the handle stays fixed while resizing. Example on an area 100 wide:
        // a control from 70 to 90 has its handle at the left edge, so the fixed x is 90. A press
        // at 72 stores the offset -2, which keeps the edge from jumping to the pointer.
        m_dragPoint = {farX ? r.X + r.Width : r.X, farY ? r.Y + r.Height : r.Y};
        m_resizeOffset = {(farX ? r.X : r.X + r.Width) - point.X, (farY ? r.Y : r.Y + r.Height) - point.Y};
        m_dragMode = DragMode::Resize;
        return EditorResult::KeepEditing;
    }
    // A press that hits no control leaves nothing selected.
    m_hasSelection = false;
    EndDrag();
    for (TouchControl control : TouchControls::DefaultButtons()) {
        const TouchRect& r = m_rects[control];
        if (r.Contains(point.X, point.Y)) {
            m_selected = control;
            m_hasSelection = true;
            // The grab point inside the control is kept, so the control does not jump its corner
            // to the pointer when the drag begins.
            m_dragPoint = {point.X - r.X, point.Y - r.Y};
            m_dragMode = DragMode::Move;
            break;
        }
    }
    return EditorResult::KeepEditing;
}

std::optional<TouchRect> TouchEditor::SelectedHandle() const {
    const auto found = m_rects.find(m_selected);
    if (!m_hasSelection || found == m_rects.end()) {
        return std::nullopt;
    }
    const TouchRect& r = found->second;
    const TouchRect area = Area();
    const float unit = Unit();
    return TouchRect{HandleCorner(r.X, r.Width, area.X, area.Width, unit),
                     HandleCorner(r.Y, r.Height, area.Y, area.Height, unit), HandleSide * unit, HandleSide * unit};
}

void TouchEditor::Drag(TouchPoint point) {
    if (!m_hasSelection || m_dragMode == DragMode::None) {
        return;
    }
    TouchRect r = m_rects[m_selected];
    if (m_dragMode == DragMode::Move) {
        r.X = point.X - m_dragPoint.X;
        r.Y = point.Y - m_dragPoint.Y;
    } else {
        const float mx = point.X + m_resizeOffset.X;
        const float my = point.Y + m_resizeOffset.Y;
        float w = std::fabs(mx - m_dragPoint.X);
        float h = std::fabs(my - m_dragPoint.Y);
        if (m_selected != TouchControl::Stick) {
            // For controls other than the stick the longer pull sets both sides, so a square is
            // asked for.
            w = h = std::max(w, h);
        }
        // Only the size is limited here; the position is then derived from the fixed corner. With
        // that corner at 90 and a width cut from 30 to 25, x becomes 65 and the right edge stays
        // at 90.
        const TouchRect limited = TouchControls::ButtonRect(m_selected, {0, 0, w, h}, m_windowWidth, m_windowHeight,
                                                            m_area, m_unitsPerMillimetre);
        r.Width = limited.Width;
        r.Height = limited.Height;
        // When the pointer crosses the fixed corner, the control unfolds on its other side instead
        // of getting a negative size.
        r.X = mx < m_dragPoint.X ? m_dragPoint.X - r.Width : m_dragPoint.X;
        r.Y = my < m_dragPoint.Y ? m_dragPoint.Y - r.Height : m_dragPoint.Y;
    }
    SetControlRect(m_selected, r);
    const TouchRect area = Area();
    // While a control is dragged the toolbar keeps to the other half of the area. This is a plain
    // switch without a collision test; the search waits for Release.
    const bool bottom = CentreY(m_rects[m_selected]) < CentreY(area);
    if (bottom != m_toolbarBottom || m_hasToolbarY || m_toolbarPlacement != Centred) {
        m_toolbarBottom = bottom;
        m_hasToolbarY = false;
        m_toolbarPlacement = Centred;
        LayoutToolbar();
    }
}

void TouchEditor::SetControlRect(TouchControl control, const TouchRect& rect) {
    const bool safeUsable = m_area.Width > 0 && m_area.Height > 0;
    const bool windowUsable = m_windowWidth > 0 && m_windowHeight > 0;
    // With neither a usable safe area nor a usable window there is nothing to limit against, so
    // the rectangle and the entry stay as they were.
    if (!safeUsable && !windowUsable) {
        return;
    }
    const TouchRect limited =
        TouchControls::ButtonRect(control, rect, m_windowWidth, m_windowHeight, m_area, m_unitsPerMillimetre);
    m_rects[control] = limited;
    // The entry is made from the limited rectangle, not the requested one, so what is saved
    // matches what is shown. This also adds an entry for a control that had none.
    m_working[control] =
        TouchControls::HitRect(limited, m_windowWidth, m_windowHeight, m_area, m_unitsPerMillimetre);
}

void TouchEditor::Release() {
    // The page calls this on frames without a held button, so the toolbar search runs only when a
    // drag has really ended.
    if (m_dragMode != DragMode::None) {
        PlaceToolbar();
    }
    EndDrag();
}

void TouchEditor::Resize(std::int32_t direction) {
    if (!m_hasSelection) {
        return;
    }
    TouchRect r = m_rects[m_selected];
    // A step is one unit or a tenth of the longer side, whichever is larger, and half of it comes
    // off the origin to keep the centre in place. With unit 4, a 100 x 60 control grows by 10 to
    // 110 x 70 and moves by -5 on both axes.
    const float step = std::max(Unit(), 0.1f * std::max(r.Width, r.Height)) * static_cast<float>(direction);
    r.X -= step / 2;
    r.Y -= step / 2;
    r.Width += step;
    r.Height += step;
    SetControlRect(m_selected, r);
}

void TouchEditor::SelectNext(std::int32_t step) {
    const std::vector<TouchControl>& order = TouchControls::DefaultButtons();
    const auto count = static_cast<std::int32_t>(order.size());
    if (!m_hasSelection) {
        // Without a selection, stepping forward begins at the first control and stepping back at
        // the last.
        m_selected = step >= 1 ? order.front() : order.back();
    } else {
        const auto at = static_cast<std::int32_t>(std::find(order.begin(), order.end(), m_selected) - order.begin());
        std::int32_t next = (at + step) % count;
        // The remainder keeps the sign of a negative step: from index 0 among nine controls, -1
        // gives -1, and adding 9 leads to the last index 8.
        if (next < 0) {
            next += count;
        }
        m_selected = order[static_cast<std::size_t>(next)];
    }
    m_hasSelection = true;
}

void TouchEditor::Reset() {
    m_working.clear();
    // The measures passed below are unchanged, so without clearing this flag Layout would return
    // early and keep the old rectangles.
    m_laidOut = false;
    Layout(m_windowWidth, m_windowHeight, m_area, m_unitsPerMillimetre);
}

EditorResult TouchEditor::Activate(EditorTool tool) {
    switch (tool) {
    case EditorTool::Reset:
        Reset();
        return EditorResult::KeepEditing;
    case EditorTool::Smaller:
        Resize(-1);
        return EditorResult::KeepEditing;
    case EditorTool::Bigger:
        Resize(1);
        return EditorResult::KeepEditing;
    case EditorTool::Cancel:
        return Back();
    case EditorTool::Done:
        return EditorResult::Save;
    case EditorTool::Discard:
        // Closing without Save is what discards the changes, since they exist only in the working
        // copy.
        return EditorResult::Close;
    case EditorTool::KeepEditing:
        m_prompt = false;
        EndDrag();
        LayoutToolbar();
        return EditorResult::KeepEditing;
    }
    return EditorResult::KeepEditing;
}

// Steps back one level: an open prompt is dismissed, unsaved changes open it, and an unchanged
// layout closes the editor.
EditorResult TouchEditor::Back() {
    if (m_prompt) {
        m_prompt = false;
    } else if (HasChanges()) {
        m_prompt = true;
    } else {
        return EditorResult::Close;
    }
    // Ending the drag keeps a pointer that is still held from moving a control beneath the prompt.
    EndDrag();
    LayoutToolbar();
    return EditorResult::KeepEditing;
}

void TouchEditor::SetPrompt(bool shown) {
    m_prompt = shown;
    LayoutToolbar();
}

bool TouchEditor::HasChanges() const {
    if (m_working.size() != m_opened.size()) {
        return true;
    }
    // Equal sizes let both iterators advance together with one end check. Values are compared
    // exactly, so a layout counts as unchanged only when its entries match the opened ones in
    // full.
    for (auto i = m_working.begin(), j = m_opened.begin(); i != m_working.end(); ++i, ++j) {
        if (i->first != j->first || !SameEntry(i->second, j->second)) {
            return true;
        }
    }
    return false;
}

std::optional<TouchControl> TouchEditor::Selected() const {
    if (!m_hasSelection) {
        return std::nullopt;
    }
    return m_selected;
}

bool TouchEditor::Overlaps(TouchControl control) const {
    return TouchControls::HasButton(control, m_rects);
}

bool TouchEditor::AnyOverlap() const {
    for (const auto& [control, rect] : m_rects) {
        if (Overlaps(control)) {
            return true;
        }
    }
    return false;
}

} // namespace Qor::Game::Menu
