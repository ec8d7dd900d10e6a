/*
 * Turns keyboard, mouse, wheel, pad and touch input into the held and pressed state that game code
 * reads, and keeps the tables that bind codes to actions. A device handler looks its code up in
 * those tables, updates the held set of its own source and records a press only when that source
 * did not hold the action yet. IsDown then joins the sets of all sources. Look, wheel and zoom
 * amounts add up until they are taken or cleared. ClearFrameEvents drops one-frame events but
 * leaves holds alone, so it belongs after the frame's readers and before the next events.
 */
#include "engine/platform/Input.h"

#include "engine/platform/Bindings.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>

#include <cmath>

namespace Qor::Engine::Platform {
namespace {

// Dividing degrees by this gives the units that mouse look adds up, so 15 degrees become 100
// units.
constexpr float kDegreesPerLookUnit = 0.15f;

// Scans in table order, so the first entry wins if a code is listed twice.
template <typename T>
std::optional<T> Find(const CodeTable<T>& table, std::int32_t code) {
    for (const auto& [key, value] : table) {
        if (key == code) {
            return value;
        }
    }
    return std::nullopt;
}

// Wraps the map's out-parameter lookup in an optional, so an unbound code cannot be mistaken for
// the action whose value is zero.
template <typename T>
std::optional<T> Lookup(const Input::CodeMap<T>& map, std::int32_t code) {
    T value{};
    if (map.TryGetValue(code, value)) {
        return value;
    }
    return std::nullopt;
}

// Inserts a value into a held set; true when it was not there before.
template <typename Set, typename T>
bool Hold(Set& set, T value, bool held) {
    // A release returns false too, so callers that record a press on true do so once per hold.
    if (!held) {
        set.erase(value);
        return false;
    }
    return set.insert(value).second;
}

// SDL numbers 1 to 9 in a row and puts 0 after 9, on the main row and the keypad alike, so 0 needs
// its own test. SDL_SCANCODE_3 lies two past SDL_SCANCODE_1 and gives 2 + 1 = 3.
std::optional<std::int32_t> DigitOf(std::int32_t scancode) {
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return scancode - SDL_SCANCODE_1 + 1;
    }
    if (scancode == SDL_SCANCODE_0 || scancode == SDL_SCANCODE_KP_0) {
        return 0;
    }
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return scancode - SDL_SCANCODE_KP_1 + 1;
    }
    return std::nullopt;
}

// Zoom actions live in ZoomKeys and ZoomMouse, apart from the other bindings, so one key can carry
// a zoom action and a normal one.
bool IsZoomAction(Action action) {
    return action == Action::ZoomIn || action == Action::ZoomOut;
}

// Searches the bindings backwards, from action to code; with several codes for one action, the
// map's iteration order decides which is returned.
template <typename T>
std::optional<std::int32_t> FirstCodeOf(const Input::CodeMap<T>& map, T value) {
    for (const auto& [code, bound] : map) {
        if (bound == value) {
            return code;
        }
    }
    return std::nullopt;
}

// Gathers the codes into a list first, so that callers can remove them without changing the map
// while iterating over it.
template <typename T>
std::vector<std::int32_t> CodesOf(const Input::CodeMap<T>& map, T value) {
    std::vector<std::int32_t> codes;
    for (const auto& [code, bound] : map) {
        if (bound == value) {
            codes.push_back(code);
        }
    }
    return codes;
}

} // namespace

Input::Input() {
    ResetBindings();
    ResetPadBindings();
}

// One source letting go does not end an action that another source still holds. Only Turbo has
// further inputs, the run toggle and caps lock.
bool Input::IsDown(Action action) const {
    for (const ActionSet* set : {&KeysHeld, &MouseHeld, &FlyHeld, &WheelHeld, &VirtualHeld, &TouchHeld, &PadHeld}) {
        if (set->count(action) != 0) {
            return true;
        }
    }
    if (action != Action::Turbo) {
        return false;
    }
    if (RunToggle) {
        return true;
    }
    // The lock counts only while the caps lock key is bound to AlwaysRun; an unbound key gives an
    // empty optional, which equals no action.
    return CapsLock && Lookup(KeyBindings, SDL_SCANCODE_CAPSLOCK) == Action::AlwaysRun;
}

// Only the value 1 holds, and any other number releases. Hold's result is dropped, so a virtual
// hold shows in IsDown but records no press.
void Input::SetVirtualHold(Action action, std::int32_t on) {
    Hold(VirtualHeld, action, on == 1);
}

// Taking the amount resets it, so each movement is used once and a second call without new input
// returns 0.
float Input::TakeLookX() {
    float value = LookX;
    LookX = 0;
    return value;
}

float Input::TakeLookY() {
    float value = LookY;
    LookY = 0;
    return value;
}

void Input::ClearFrameEvents() {
    PressedActions.clear();
    PressedMenuKeys.clear();
    ConsoleKeys.clear();
    PointerClicks.clear();
    PointerMoved = false;
    ButtonWentDown = false;
    TypedText.clear();
    LastInputName.clear();
    LastPadButtonName.clear();
    // Zero is a valid digit, so -1 stands for none.
    Digit = -1;
}

// Of the held sets only the wheel's is emptied. The wheel has no release event, so without this
// its action would stay down and later notches would not count as new presses.
void Input::ClearHeld() {
    LookX = LookY = Wheel = Zoom = 0;
    WheelHeld.clear();
}

// Forgets key, mouse, fly, wheel and pad holds along with the frame's events, but leaves
// VirtualHeld and TouchHeld as they are. A key that is still physically down then counts as newly
// pressed at its next repeat event, because KeysDown no longer knows it.
void Input::BeginFrame() {
    ClearFrameEvents();
    LookX = LookY = Wheel = Zoom = 0;
    KeysHeld.clear();
    MouseHeld.clear();
    FlyHeld.clear();
    WheelHeld.clear();
    PadHeld.clear();
    KeysDown = CodeMap<Action>();
    MouseDown = CodeMap<Action>();
    PointerButtonsHeld.clear();
    MenuKeysHeldByKeys.clear();
    MenuKeysHeldByPad.clear();
    PadButtonsHeld.clear();
}

// One event can serve as menu key, console key, digit, fly key and bound action at once. Menu and
// console keys are recorded again on every repeat, while a bound action is pressed once per hold.
void Input::OnKey(std::int32_t scancode, bool down, bool repeat) {
    if (std::optional<MenuKey> menu = Find(MenuKeyTable(), scancode)) {
        if (down) {
            PressedMenuKeys.insert(*menu);
            MenuKeysHeldByKeys.insert(*menu);
        } else {
            MenuKeysHeldByKeys.erase(*menu);
        }
    }
    if (down) {
        // The loop runs on after a match, since one scancode may be listed for several console
        // keys.
        for (const auto& [code, key] : ConsoleKeyTable()) {
            if (code == scancode) {
                ConsoleKeys.insert(key);
            }
        }
        if (scancode == SDL_SCANCODE_BACKSPACE) {
            // Backspace is stored as a character among the typed ones, one for each repeat, so
            // readers of TypedText must handle it.
            TypedText.push_back('\b');
        }
    }
    if (down && !repeat) {
        ButtonWentDown = true;
        LastInputName = ScancodeName(scancode);
        if (std::optional<std::int32_t> digit = DigitOf(scancode)) {
            Digit = *digit;
        }
    }
    if (std::optional<Action> fly = Find(FlyKeys(), scancode)) {
        Hold(FlyHeld, *fly, down);
    }
    if (!down) {
        Action action{};
        // The release uses the action remembered at the press. Resolving it again could give
        // another action if SniperMode or the bindings changed meanwhile, and the first would stay
        // held.
        if (KeysDown.Remove(scancode, action)) {
            KeysHeld.erase(action);
        }
        return;
    }
    // A repeat keeps the action from the first press for the same reason.
    std::optional<Action> action = Lookup(KeysDown, scancode);
    if (!action) {
        action = ResolveKey(scancode);
    }
    if (!action) {
        return;
    }
    KeysDown.GetOrAdd(scancode) = *action;
    // Caps lock bound to AlwaysRun acts as a lock and not as a hold; IsDown reads the CapsLock
    // flag for it.
    if (*action == Action::AlwaysRun && scancode == SDL_SCANCODE_CAPSLOCK) {
        return;
    }
    if (KeysHeld.insert(*action).second) {
        PressedActions.insert(*action);
    }
}

// Sniper mode only changes which table is asked first. A key bound in both tables zooms with it on
// and does its normal action with it off; a key bound in one table works either way.
std::optional<Action> Input::ResolveKey(std::int32_t scancode) const {
    const CodeMap<Action>& first = SniperMode ? ZoomKeys : KeyBindings;
    const CodeMap<Action>& second = SniperMode ? KeyBindings : ZoomKeys;
    if (std::optional<Action> action = Lookup(first, scancode)) {
        return action;
    }
    return Lookup(second, scancode);
}

// Follows the same order as ResolveKey, for mouse buttons and for the wheel codes that OnWheel
// passes in.
std::optional<Action> Input::ResolveMouse(std::int32_t code) const {
    const CodeMap<Action>& first = SniperMode ? ZoomMouse : MouseBindings;
    const CodeMap<Action>& second = SniperMode ? MouseBindings : ZoomMouse;
    if (std::optional<Action> action = Lookup(first, code)) {
        return action;
    }
    return Lookup(second, code);
}

void Input::OnMouseButton(std::int32_t button, bool down) {
    std::optional<std::int32_t> pointer;
    if (button == MouseLeft) {
        pointer = 0;
    } else if (button == MouseRight) {
        pointer = 1;
    }
    // Left and right also count as pointer buttons 0 and 1, whatever actions they are bound to.
    if (pointer) {
        Hold(PointerButtonsHeld, *pointer, down);
    }
    if (!down) {
        Action action{};
        if (MouseDown.Remove(button, action)) {
            MouseHeld.erase(action);
        }
        return;
    }
    ButtonWentDown = true;
    LastInputName = MouseInputName(button);
    if (pointer) {
        PointerClicks.insert(*pointer);
    }
    std::optional<Action> action = Lookup(MouseDown, button);
    if (!action) {
        action = ResolveMouse(button);
    }
    if (!action) {
        return;
    }
    MouseDown.GetOrAdd(button) = *action;
    if (MouseHeld.insert(*action).second) {
        PressedActions.insert(*action);
    }
}

// Wheel takes every amount. In sniper mode a zoom binding comes first, then the built-in wheel
// zoom, and only a direction with neither reaches the normal bindings.
void Input::OnWheel(float y) {
    Wheel += y;
    if (y == 0) {
        return;
    }
    std::int32_t code = y > 0 ? MouseWheelUp : MouseWheelDown;
    LastInputName = MouseInputName(code);
    if (SniperMode) {
        if (std::optional<Action> zoom = Lookup(ZoomMouse, code)) {
            // The bound action sets the sign, not the direction of the turn: ZoomIn on wheel down
            // with y = -2 adds +2.
            Zoom += *zoom == Action::ZoomIn ? std::fabs(y) : -std::fabs(y);
            return;
        }
        // WheelZoom lists the directions that BindKey has not claimed; for these, up zooms in and
        // down zooms out.
        if (WheelZoom.count(code) != 0) {
            Zoom += y;
            return;
        }
    }
    if (std::optional<Action> action = ResolveMouse(code)) {
        // The action stays held until the set is cleared, so several notches before that make one
        // press.
        if (WheelHeld.insert(*action).second) {
            PressedActions.insert(*action);
        }
    }
}

// Touch look comes through here as well, so it follows the mouse sensitivity and inversion.
void Input::AddMouseLook(float x, float y) {
    LookX += x * MouseSensitivity;
    LookY += (InvertMouse ? -y : y) * MouseSensitivity;
}

void Input::SetPointer(float x, float y) {
    PointerX = x;
    PointerY = y;
    PointerMoved = true;
}

void Input::PlacePointer(float x, float y) {
    PointerX = x;
    PointerY = y;
}

// Neither sensitivity nor inversion applies to the gyro.
void Input::AddGyroLook(float x, float y) {
    LookX += x / kDegreesPerLookUnit;
    LookY += y / kDegreesPerLookUnit;
}

// With PadSensitivity 2, an x of 3 gives 3 * 2 / 0.15 = 40 units.
void Input::AddStickLook(float x, float y) {
    LookX += x * PadSensitivity / kDegreesPerLookUnit;
    LookY += (InvertPad ? -y : y) * PadSensitivity / kDegreesPerLookUnit;
}

void Input::OnPadButton(PadButton button, bool down) {
    if (down) {
        // A repeated down event for a held button changes neither the name nor ButtonWentDown.
        if (PadButtonsHeld.insert(button).second) {
            ButtonWentDown = true;
            LastPadButtonName = PadButtonName(button);
        }
    } else {
        PadButtonsHeld.erase(button);
    }
    if (std::optional<Action> action = Lookup(PadBindings, static_cast<std::int32_t>(button))) {
        SetPadActionHold(*action, down);
    }
    if (std::optional<MenuKey> key = DefaultPadMenuKey(button)) {
        SetPadMenuKeyHold(*key, down);
    }
}

// May be called again with an unchanged state: only the change from released to held records a
// press.
void Input::SetPadActionHold(Action action, bool held) {
    if (Hold(PadHeld, action, held)) {
        PressedActions.insert(action);
    }
}

void Input::SetPadMenuKeyHold(MenuKey key, bool held) {
    if (Hold(MenuKeysHeldByPad, key, held)) {
        PressedMenuKeys.insert(key);
    }
}

void Input::SetTouchHold(Action action, bool held) {
    if (Hold(TouchHeld, action, held)) {
        PressedActions.insert(action);
    }
}

// Tries mouse names before SDL key names. The old bindings go only once the name is known to be
// valid, so a bad name changes nothing. A code already used in the same table passes to the new
// action.
bool Input::BindKey(Action action, std::string_view text) {
    if (!IsValidAction(action)) {
        return false;
    }
    if (std::optional<std::int32_t> code = MouseCodeFromName(text)) {
        UnbindAction(action);
        // A wheel direction loses its built-in zoom here, so that the new binding decides in
        // sniper mode too.
        WheelZoom.erase(*code);
        (IsZoomAction(action) ? ZoomMouse : MouseBindings).GetOrAdd(*code) = action;
        return true;
    }
    // SDL needs a terminated string, which a string_view does not promise.
    std::string name(text);
    SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN) {
        return false;
    }
    UnbindAction(action);
    if (IsZoomAction(action)) {
        ZoomKeys.GetOrAdd(scancode) = action;
        // The key is now a chosen zoom key, so binding a normal action to it later leaves the zoom
        // binding in place.
        DefaultZoomKeySet.erase(scancode);
        return true;
    }
    KeyBindings.GetOrAdd(scancode) = action;
    // A default zoom binding gives way to the new action, while a chosen one stays and shares the
    // key by sniper mode.
    if (DefaultZoomKeySet.erase(scancode) != 0) {
        ZoomKeys.Remove(scancode);
    }
    return true;
}

// Covers all four key and mouse tables, since an action may sit in several; pad bindings are not
// touched.
void Input::UnbindAction(Action action) {
    for (std::int32_t code : CodesOf(KeyBindings, action)) {
        KeyBindings.Remove(code);
    }
    for (std::int32_t code : CodesOf(ZoomKeys, action)) {
        ZoomKeys.Remove(code);
        DefaultZoomKeySet.erase(code);
    }
    for (std::int32_t code : CodesOf(MouseBindings, action)) {
        MouseBindings.Remove(code);
    }
    for (std::int32_t code : CodesOf(ZoomMouse, action)) {
        ZoomMouse.Remove(code);
    }
}

// Start cannot be given an action here. Every check comes before the removal, so a refused call
// keeps the old button.
bool Input::BindPadButton(Action action, std::string_view text) {
    std::optional<PadButton> button = PadButtonFromName(text);
    if (!button || *button == PadButton::Start || !IsValidAction(action)) {
        return false;
    }
    for (std::int32_t code : CodesOf(PadBindings, action)) {
        PadBindings.Remove(code);
    }
    PadBindings.GetOrAdd(static_cast<std::int32_t>(*button)) = action;
    return true;
}

// DefaultZoomKeySet must match the default entries of ZoomKeys, because BindKey uses it to tell
// them from chosen ones. ZoomMouse starts empty, as WheelZoom covers the wheel.
void Input::ResetBindings() {
    KeyBindings = CodeMap<Action>();
    ZoomKeys = CodeMap<Action>();
    MouseBindings = CodeMap<Action>();
    ZoomMouse = CodeMap<Action>();
    DefaultZoomKeySet.clear();
    WheelZoom = {MouseWheelUp, MouseWheelDown};
    for (const auto& [code, action] : DefaultZoomKeys()) {
        ZoomKeys.GetOrAdd(code) = action;
        DefaultZoomKeySet.insert(code);
    }
    for (const auto& [code, action] : DefaultKeyBindings()) {
        KeyBindings.GetOrAdd(code) = action;
    }
    for (const auto& [code, action] : DefaultMouseBindings()) {
        MouseBindings.GetOrAdd(code) = action;
    }
}

void Input::ResetPadBindings() {
    PadBindings = CodeMap<Action>();
    for (std::int32_t b = 0; b < PadButtonCount; ++b) {
        if (std::optional<Action> action = DefaultPadAction(static_cast<PadButton>(b))) {
            PadBindings.GetOrAdd(b) = *action;
        }
    }
}

// Names a single input, a key before a mouse button, and gives "-" when nothing is bound or the
// key has no name.
std::string Input::KeyNamesFor(Action action) const {
    bool zoom = IsZoomAction(action);
    if (std::optional<std::int32_t> scancode = FirstCodeOf(zoom ? ZoomKeys : KeyBindings, action)) {
        std::string name = ScancodeName(*scancode);
        return name.empty() ? "-" : name;
    }
    if (std::optional<std::int32_t> code = FirstCodeOf(zoom ? ZoomMouse : MouseBindings, action)) {
        return MouseInputName(*code);
    }
    return "-";
}

std::string Input::PadNamesFor(Action action) const {
    if (std::optional<std::int32_t> button = FirstCodeOf(PadBindings, action)) {
        return PadButtonName(static_cast<PadButton>(*button));
    }
    return "-";
}

} // namespace Qor::Engine::Platform
