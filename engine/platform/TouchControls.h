/*
 * Declares the data and entry points that turn finger contacts into game input, plus the text form
 * of a layout entry. The owner gives the layout and screen metrics first, then passes finger
 * events with the window size they were measured in; Window does this on each pump, metrics before
 * events. Finger state is keyed by finger id, so the down, move and up of one contact must carry
 * the same id.
 */
#pragma once
// On-screen touch controls: a movement stick, eight buttons and drag-to-look, laid out by default
// rules or by a player's layout.

#include "engine/platform/Action.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Engine::Platform {

class Input;

enum class TouchControl : std::int32_t { Fire = 0, Jump, Use, Sniper, Item, ZoomIn, ZoomOut, Pause, Stick };
// Stick is counted too: the buttons run from 0 to 7 and Stick is 8. The count is written by hand,
// so it must be raised when a control is added.
inline constexpr std::int32_t TouchControlCount = 9;

struct TouchRect {
    float X = 0, Y = 0, Width = 0, Height = 0;
    // The left and top edges are inside, the right and bottom edges outside. With X 10 and Width
    // 5, 10 and 14.9 are inside but 15 is not, so neighbours sharing an edge do not both claim it.
    // A zero width or height contains nothing.
    bool Contains(float px, float py) const { return X <= px && px < X + Width && Y <= py && py < Y + Height; }
    friend bool operator==(const TouchRect&, const TouchRect&) = default;
};

struct TouchPoint {
    float X = 0, Y = 0;
    friend bool operator==(const TouchPoint&, const TouchPoint&) = default;
};

// TouchLayoutText::Read accepts X and Y from 0 to 1, and sizes above 0 up to 1000. The struct
// checks nothing itself, and its default zero size would be refused there.
struct TouchLayoutEntry {
    std::int32_t AnchorX = 0; // 0 Left, 1 Right
    float X = 0;
    std::int32_t AnchorY = 0; // 0 Top, 1 Bottom
    float Y = 0;
    float Width = 0;
    float Height = 0;
};

using TouchLayout = std::map<TouchControl, TouchLayoutEntry>;

struct TouchButton {
    Action ButtonAction = Action::Fire;
    std::string Label;
    TouchRect Rect;
};

class TouchControls {
public:
    void SetLayout(const TouchLayout& layout, float opacity);
    // Window calls this at the start of every pump, changed or not. The safe area is in window
    // coordinates, like the finger positions.
    void SetMetrics(float unitsPerMillimetre, const TouchRect& safeArea);
    const std::vector<TouchButton>& Layout(float width, float height);
    const TouchRect& StickRect() const { return m_stickRect; }

    // The position is in the same units as width and height: Window scales SDL's normalised finger
    // coordinates before the call.
    void FingerDown(std::uint64_t finger, TouchPoint position, float width, float height, Input& input);
    void FingerMove(std::uint64_t finger, TouchPoint position, float width, float height, Input& input);
    // Takes no position, so a finger is let go by its id alone. Window sends cancelled fingers
    // here as well as lifted ones.
    void FingerUp(std::uint64_t finger, Input& input);
    // Window calls this on every pump while the look mode is 0, so it must cope with no finger
    // being down.
    void ReleaseAll(Input& input);
    bool FindButton(Action action) const;
    std::optional<TouchPoint> MoveStickCentre() const;
    std::optional<TouchPoint> StickOrigin() const { return m_stickOrigin; }
    float Opacity() const { return m_opacity; }
    // The display's pixels per millimetre the layout was last measured with (0 unknown).
    float UnitsPerMillimetre() const { return m_unitsPerMillimetre; }

    static const std::vector<TouchControl>& DefaultButtons();
    static Action ButtonAction(TouchControl control);
    static std::string ButtonLabel(TouchControl control);
    static float DefaultStickSize(float unitsPerMillimetre, float width, float height);
    static float LayoutScale(float fraction, float millimetres, float windowHeight, float unitsPerMillimetre);
    static TouchRect LayoutEntry(TouchControl control, const TouchLayout& layout, float width, float height,
                                 const TouchRect& safeArea, float unitsPerMillimetre);
    static TouchRect DefaultRect(TouchControl control, float width, float height, const TouchRect& safeArea,
                                 float unitsPerMillimetre);
    static TouchRect ButtonRect(TouchControl control, const TouchRect& rect, float width, float height,
                                const TouchRect& safeArea, float unitsPerMillimetre);
    static TouchLayoutEntry HitRect(const TouchRect& rect, float width, float height, const TouchRect& safeArea,
                                    float unitsPerMillimetre);
    static bool HasButton(TouchControl control, const std::map<TouchControl, TouchRect>& rects);

private:
    enum class FingerKind : std::int32_t { Stick = 0, Button = 1, Look = 2 };
    struct Finger {
        FingerKind Kind = FingerKind::Look;
        TouchPoint Last;
        Action ButtonAction = Action::Fire;
    };
    // Equality compares every field exactly, so the smallest change in size, density or safe area
    // makes a different key. The -1 defaults differ from a measured key, whose unit value may be 0
    // for unknown.
    struct CacheKey {
        float Width = -1, Height = -1, UnitsPerMillimetre = -1;
        TouchRect SafeArea;
        friend bool operator==(const CacheKey&, const CacheKey&) = default;
    };

    void ReleaseStick(Input& input);

    Qor::Dictionary<std::uint64_t, Finger> m_fingers;
    std::uint64_t m_stickFinger = 0;
    bool m_stickActive = false;
    std::optional<TouchPoint> m_stickOrigin;
    TouchLayout m_layout;
    bool m_layoutDirty = true;
    float m_opacity = 1;
    float m_unitsPerMillimetre = 0;
    TouchRect m_safeArea;
    std::vector<TouchButton> m_buttons;
    TouchRect m_stickRect;
    std::optional<CacheKey> m_cacheKey;
};

namespace TouchLayoutText {
std::string Write(const TouchLayoutEntry& entry);
// False, with an all-zero entry, when the text is not a valid layout entry.
bool Read(std::string_view text, TouchLayoutEntry& entry);
} // namespace TouchLayoutText

} // namespace Qor::Engine::Platform
