/*
 * Turns fingers on the screen into held actions and look movement on Input, and works out where
 * the buttons and the move stick lie. Layout places the controls from the stored layout or the
 * defaults and keeps the result until the window size, the metrics or the layout change.
 * FingerDown gives a finger one role, button, stick or look, which it keeps until FingerUp however
 * far it moves. FingerMove and FingerUp act on that role and not on what lies under the finger, so
 * each hold is released by the finger that began it.
 */
#include "engine/platform/TouchControls.h"

#include "engine/platform/Input.h"
#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace Qor::Engine::Platform {
namespace {

// Column and Row count grid cells to the left and upwards; DefaultRect ignores them for Pause,
// which it places itself.
struct ButtonRow {
    TouchControl Control;
    Action ButtonAction;
    const char* Label;
    float Column;
    float Row;
};

// Pause sits in the top-right corner; the others form a grid growing left and up.
constexpr ButtonRow kButtons[] = {
    {TouchControl::Pause, Action::Escape, "||", 0, 0},
    {TouchControl::Fire, Action::Fire, "FIRE", 0, 0},
    {TouchControl::Jump, Action::Jump, "JUMP", 1, 0},
    {TouchControl::Use, Action::UseItem, "USE", 0, 1},
    {TouchControl::Sniper, Action::Sniper, "SNIPE", 1, 1},
    {TouchControl::Item, Action::ItemNext, "ITEM", 0, 2},
    {TouchControl::ZoomIn, Action::ZoomIn, "+", 1, 2},
    {TouchControl::ZoomOut, Action::ZoomOut, "-", 2, 2},
};

// Share of the stick radius a finger must move along an axis before that direction is held.
constexpr float kStickThreshold = 0.35f;
// Distance in radii past which Turbo is held, so the finger has to go well beyond the stick's
// edge.
constexpr float kStickTurbo = 1.5f;
// Applied before AddMouseLook, which adds the mouse sensitivity on top.
constexpr float kTouchLookScale = 0.5f;

[[noreturn]] void ThrowNoMatch() {
    throw InvalidOperationException(Messages::NoMatchingElement);
}

// The stick has no row and would throw, so callers deal with it first.
const ButtonRow& RowOf(TouchControl control) {
    for (const ButtonRow& row : kButtons) {
        if (row.Control == control) {
            return row;
        }
    }
    ThrowNoMatch();
}

// An empty safe area means the whole window.
TouchRect Area(float width, float height, const TouchRect& safe) {
    if (safe.Width > 0 && safe.Height > 0) {
        return safe;
    }
    return {0, 0, width, height};
}

// Without a known density, 11 millimetres are taken as 15 percent of the height, the default
// button size: a height of 1100 gives 15 units per millimetre.
float Units(float unitsPerMillimetre, float height) {
    return unitsPerMillimetre > 0 ? unitsPerMillimetre : height * 0.15f / 11.0f;
}

bool SameEntry(const TouchLayoutEntry& a, const TouchLayoutEntry& b) {
    // NaN never compares equal, so a layout holding one always counts as changed.
    return a.AnchorX == b.AnchorX && a.X == b.X && a.AnchorY == b.AnchorY && a.Y == b.Y && a.Width == b.Width &&
           a.Height == b.Height;
}

bool SameLayout(const TouchLayout& a, const TouchLayout& b) {
    // The sizes must match before the walk below, which only tests for the end of the first
    // layout.
    if (a.size() != b.size()) {
        return false;
    }
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || !SameEntry(i->second, j->second)) {
            return false;
        }
    }
    return true;
}

// Rectangles that merely share an edge do not overlap.
bool Overlaps(const TouchRect& a, const TouchRect& b) {
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

} // namespace

// The order matters where buttons overlap, because FingerDown takes the first one that contains
// the finger.
const std::vector<TouchControl>& TouchControls::DefaultButtons() {
    static const std::vector<TouchControl> order{
        TouchControl::Pause, TouchControl::Fire, TouchControl::Jump, TouchControl::Use, TouchControl::Sniper,
        TouchControl::Item, TouchControl::ZoomIn, TouchControl::ZoomOut, TouchControl::Stick,
    };
    return order;
}

Action TouchControls::ButtonAction(TouchControl control) {
    return RowOf(control).ButtonAction;
}

std::string TouchControls::ButtonLabel(TouchControl control) {
    if (control == TouchControl::Stick) {
        return "MOVE";
    }
    return RowOf(control).Label;
}

float TouchControls::DefaultStickSize(float unitsPerMillimetre, float, float height) {
    return Units(unitsPerMillimetre, height);
}

// Takes the smaller of a share of the height and a physical size, so controls stop growing on
// large screens. With 0.15, 11 millimetres, a height of 1000 and 10 units per millimetre it is
// min(150, 110) = 110. Without a density only the share counts.
float TouchControls::LayoutScale(float fraction, float millimetres, float windowHeight, float unitsPerMillimetre) {
    float value = fraction * windowHeight;
    if (unitsPerMillimetre > 0) {
        value = std::min(value, millimetres * unitsPerMillimetre);
    }
    return value;
}

TouchRect TouchControls::DefaultRect(TouchControl control, float width, float height, const TouchRect& safe,
                                     float unitsPerMillimetre) {
    if (control == TouchControl::Stick) {
        // The stick takes the left 40 percent of the window at full height, whatever the safe
        // area.
        return {0, 0, 0.4f * width, height};
    }
    const ButtonRow& row = RowOf(control);
    float right = safe.Width > 0 ? std::min(width, safe.X + safe.Width) : width;
    float top = safe.Height > 0 ? std::max(safe.Y, 0.0f) : 0.0f;
    // f is the side of a button and g the gap between buttons and to the edge.
    float f = LayoutScale(0.15f, 11, height, unitsPerMillimetre);
    float g = LayoutScale(0.025f, 3, height, unitsPerMillimetre);
    if (control == TouchControl::Pause) {
        return {right - g - f, top + g, f, f};
    }
    // Row 0 ends at 80 percent of the height. In a 2000 by 1000 window without density or safe
    // area, f is 150 and g is 25, so Jump in column 1 lies at x = 2000 - 25 - 150 - 175 = 1650 and
    // y = 800 - 150 = 650.
    return {right - g - f - row.Column * (f + g), 0.8f * height - f - row.Row * (f + g), f, f};
}

// Fits a rectangle into the area, size first and position second, because the position limits
// depend on the final size. std::clamp needs its lower limit at or below the upper one, so each
// minimum is itself capped by the maximum for small areas.
TouchRect TouchControls::ButtonRect(TouchControl control, const TouchRect& rect, float width, float height,
                                    const TouchRect& safe, float unitsPerMillimetre) {
    TouchRect area = Area(width, height, safe);
    float u = Units(unitsPerMillimetre, height);
    TouchRect out = rect;
    if (control == TouchControl::Stick) {
        // Twice the radius FingerMove uses, so the region is a full stick wide unless the area is
        // too small.
        float r = 2 * LayoutScale(0.12f, 14, height, unitsPerMillimetre);
        float maxWidth = 0.6f * area.Width;
        out.Width = std::clamp(rect.Width, std::min(r, maxWidth), maxWidth);
        out.Height = std::clamp(rect.Height, std::min(r, area.Height), area.Height);
    } else {
        float maximum = std::min(25 * u, 0.5f * std::min(area.Width, area.Height));
        // Buttons are square, from 7 to 25 millimetres, and at most half the shorter side of the
        // area.
        float side = std::clamp(std::max(rect.Width, rect.Height), std::min(7 * u, maximum), maximum);
        out.Width = out.Height = side;
    }
    out.X = std::clamp(rect.X, area.X, std::max(area.X, area.X + area.Width - out.Width));
    out.Y = std::clamp(rect.Y, area.Y, std::max(area.Y, area.Y + area.Height - out.Height));
    return out;
}

// A stored entry holds its size in millimetres and its offsets as shares of the area, so it adapts
// to other screens. A control without an entry gets its default rectangle, which does not pass
// through ButtonRect.
TouchRect TouchControls::LayoutEntry(TouchControl control, const TouchLayout& layout, float width, float height,
                                     const TouchRect& safe, float unitsPerMillimetre) {
    auto found = layout.find(control);
    if (found == layout.end()) {
        return DefaultRect(control, width, height, safe, unitsPerMillimetre);
    }
    const TouchLayoutEntry& e = found->second;
    TouchRect area = Area(width, height, safe);
    float u = Units(unitsPerMillimetre, height);
    TouchRect r;
    r.Width = e.Width * u;
    r.Height = e.Height * u;
    // A nonzero anchor measures from the far edge to the control's far side: in an area 1000 wide
    // starting at 0, X = 0.1 and a width of 100 give 1000 - 100 - 100 = 800.
    r.X = e.AnchorX == 0 ? area.X + e.X * area.Width : area.X + area.Width - e.X * area.Width - r.Width;
    r.Y = e.AnchorY == 0 ? area.Y + e.Y * area.Height : area.Y + area.Height - e.Y * area.Height - r.Height;
    return ButtonRect(control, r, width, height, safe, unitsPerMillimetre);
}

// Reverses LayoutEntry: turns a rectangle on the screen into an entry to store. Each axis is
// anchored to the edge nearer the centre of the rectangle. At x = 800 and 100 wide in an area of
// 1000, the centre 850 is past 500, so the anchor is 1 and X is (1000 - 900) / 1000 = 0.1.
TouchLayoutEntry TouchControls::HitRect(const TouchRect& rect, float width, float height, const TouchRect& safe,
                                        float unitsPerMillimetre) {
    TouchRect area = Area(width, height, safe);
    float u = Units(unitsPerMillimetre, height);
    TouchLayoutEntry e;
    e.AnchorX = rect.X + rect.Width / 2 >= area.X + area.Width / 2 ? 1 : 0;
    e.AnchorY = rect.Y + rect.Height / 2 >= area.Y + area.Height / 2 ? 1 : 0;
    float dx = e.AnchorX == 0 ? rect.X - area.X : area.X + area.Width - (rect.X + rect.Width);
    float dy = e.AnchorY == 0 ? rect.Y - area.Y : area.Y + area.Height - (rect.Y + rect.Height);
    // A rectangle reaching past its edge would give a negative share, which becomes 0.
    e.X = std::clamp(dx / area.Width, 0.0f, 1.0f);
    e.Y = std::clamp(dy / area.Height, 0.0f, 1.0f);
    e.Width = rect.Width / u;
    e.Height = rect.Height / u;
    return e;
}

// True when the control's rectangle overlaps that of another button. The stick is left out on both
// sides, and a control without a rectangle gives false.
bool TouchControls::HasButton(TouchControl control, const std::map<TouchControl, TouchRect>& rects) {
    if (control == TouchControl::Stick) {
        return false;
    }
    auto self = rects.find(control);
    if (self == rects.end()) {
        return false;
    }
    for (const auto& [other, rect] : rects) {
        if (other != control && other != TouchControl::Stick && Overlaps(self->second, rect)) {
            return true;
        }
    }
    return false;
}

void TouchControls::SetLayout(const TouchLayout& layout, float opacity) {
    m_opacity = opacity;
    // Opacity does not move anything, so a change to it alone keeps the cached rectangles.
    if (!SameLayout(layout, m_layout)) {
        m_layout = layout;
        m_layoutDirty = true;
    }
}

void TouchControls::SetMetrics(float unitsPerMillimetre, const TouchRect& safeArea) {
    m_unitsPerMillimetre = unitsPerMillimetre;
    m_safeArea = safeArea;
}

// The returned reference points at the cached list, which the next rebuild overwrites. The stick
// is not in the list; its rectangle goes to m_stickRect, where FingerDown reads it.
const std::vector<TouchButton>& TouchControls::Layout(float width, float height) {
    CacheKey key{width, height, m_unitsPerMillimetre, m_safeArea};
    if (m_cacheKey == key && !m_layoutDirty) {
        return m_buttons;
    }
    m_buttons.clear();
    for (TouchControl control : DefaultButtons()) {
        if (control == TouchControl::Stick) {
            continue;
        }
        m_buttons.push_back({ButtonAction(control), ButtonLabel(control),
                             LayoutEntry(control, m_layout, width, height, m_safeArea, m_unitsPerMillimetre)});
    }
    m_stickRect = LayoutEntry(TouchControl::Stick, m_layout, width, height, m_safeArea, m_unitsPerMillimetre);
    m_cacheKey = key;
    m_layoutDirty = false;
    return m_buttons;
}

// Buttons are tested before the stick, so a button lying over the wide stick region still works. A
// second finger in that region while the stick is in use becomes a look finger.
void TouchControls::FingerDown(std::uint64_t finger, TouchPoint position, float width, float height, Input& input) {
    for (const TouchButton& button : Layout(width, height)) {
        if (button.Rect.Contains(position.X, position.Y)) {
            m_fingers.GetOrAdd(finger) = Finger{FingerKind::Button, position, button.ButtonAction};
            input.SetTouchHold(button.ButtonAction, true);
            // The pause button also sends the menu's back key.
            if (button.ButtonAction == Action::Escape) {
                input.PressMenuKey(MenuKey::Back);
            }
            return;
        }
    }
    if (m_stickRect.Contains(position.X, position.Y) && !m_stickActive) {
        // The action is only a filler here: for stick and look fingers the later handlers go by
        // Kind alone.
        m_fingers.GetOrAdd(finger) = Finger{FingerKind::Stick, position, Action::Fire};
        m_stickFinger = finger;
        m_stickActive = true;
        // The stick is centred where the finger lands, not in the middle of its region.
        m_stickOrigin = position;
        return;
    }
    m_fingers.GetOrAdd(finger) = Finger{FingerKind::Look, position, Action::Fire};
}

void TouchControls::FingerMove(std::uint64_t finger, TouchPoint position, float, float height, Input& input) {
    if (!m_fingers.ContainsKey(finger)) {
        return;
    }
    Finger& record = m_fingers.At(finger);
    // The old position is saved before it is overwritten, as look movement is the difference
    // between the two.
    TouchPoint previous = record.Last;
    record.Last = position;
    if (record.Kind == FingerKind::Stick) {
        float radius = LayoutScale(0.12f, 14, height, m_unitsPerMillimetre);
        TouchPoint origin = m_stickOrigin.value_or(position);
        // Offsets are in radii, with y growing downwards. With a radius of 100, a finger 40 right
        // and 80 up gives 0.4 and -0.8, which holds Forward and StrafeRight; the distance of about
        // 0.89 is too short for Turbo.
        float ox = (position.X - origin.X) / radius;
        float oy = (position.Y - origin.Y) / radius;
        input.SetTouchHold(Action::Forward, oy < -kStickThreshold);
        input.SetTouchHold(Action::Back, oy > kStickThreshold);
        input.SetTouchHold(Action::StrafeLeft, ox < -kStickThreshold);
        input.SetTouchHold(Action::StrafeRight, ox > kStickThreshold);
        input.SetTouchHold(Action::Turbo, std::sqrt(ox * ox + oy * oy) > kStickTurbo);
        return;
    }
    // A finger on the fire button also turns the view, so one finger can fire and aim; other
    // buttons ignore movement.
    if (record.Kind == FingerKind::Look || record.ButtonAction == Action::Fire) {
        input.AddMouseLook((position.X - previous.X) * kTouchLookScale, (position.Y - previous.Y) * kTouchLookScale);
    }
}

void TouchControls::ReleaseStick(Input& input) {
    // All five are released without asking which were held, since releasing an action that is not
    // held does nothing.
    for (Action action : {Action::Forward, Action::Back, Action::StrafeLeft, Action::StrafeRight, Action::Turbo}) {
        input.SetTouchHold(action, false);
    }
    m_stickActive = false;
    m_stickOrigin.reset();
}

void TouchControls::FingerUp(std::uint64_t finger, Input& input) {
    Finger record;
    // Removal also hands back the record, so a second release of the same finger, or an unknown
    // one, ends here.
    if (!m_fingers.Remove(finger, record)) {
        return;
    }
    if (record.Kind == FingerKind::Button) {
        input.SetTouchHold(record.ButtonAction, false);
    } else if (record.Kind == FingerKind::Stick) {
        ReleaseStick(input);
    }
}

void TouchControls::ReleaseAll(Input& input) {
    // The ids are copied first because FingerUp removes entries from the map being walked.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, record] : m_fingers) {
        ids.push_back(id);
    }
    for (std::uint64_t id : ids) {
        FingerUp(id, input);
    }
}

// Looks at fingers on buttons only, so actions held through the stick are not found.
bool TouchControls::FindButton(Action action) const {
    for (const auto& [id, record] : m_fingers) {
        if (record.Kind == FingerKind::Button && record.ButtonAction == action) {
            return true;
        }
    }
    return false;
}

std::optional<TouchPoint> TouchControls::MoveStickCentre() const {
    if (!m_stickActive || !m_fingers.ContainsKey(m_stickFinger)) {
        return std::nullopt;
    }
    // This is the finger's latest position, not the origin that FingerMove measures from.
    return m_fingers.At(m_stickFinger).Last;
}

} // namespace Qor::Engine::Platform
