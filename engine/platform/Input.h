#pragma once
// The input state the game reads: held and pressed actions per source, menu and console keys,
// pointer, typed text, look delta, wheel and sniper zoom. Devices feed it; screens read it.

#include "engine/platform/Action.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Qor::Engine::Platform {

class Input {
public:
    using ActionSet = std::unordered_set<Action>;
    using MenuKeySet = std::unordered_set<MenuKey>;
    template <typename T>
    using CodeMap = Qor::Dictionary<std::int32_t, T>;

    Input();

    // Settings.
    bool SniperMode = false;
    float MouseSensitivity = 1.0f;
    bool InvertMouse = false;
    float PadSensitivity = 1.0f;
    bool InvertPad = false;

    // Bindings.
    CodeMap<Action> KeyBindings;
    CodeMap<Action> ZoomKeys;
    CodeMap<Action> MouseBindings;
    CodeMap<Action> ZoomMouse;
    CodeMap<Action> PadBindings;
    std::unordered_set<std::int32_t> DefaultZoomKeySet;
    std::unordered_set<std::int32_t> WheelZoom;

    // Held actions, one set per source.
    ActionSet KeysHeld;
    ActionSet MouseHeld;
    ActionSet FlyHeld;
    ActionSet WheelHeld;
    ActionSet VirtualHeld;
    ActionSet TouchHeld;
    ActionSet PadHeld;
    CodeMap<Action> KeysDown;
    CodeMap<Action> MouseDown;

    MenuKeySet MenuKeysHeldByKeys;
    MenuKeySet MenuKeysHeldByPad;
    std::unordered_set<PadButton> PadButtonsHeld;
    std::unordered_set<std::int32_t> PointerButtonsHeld;
    float PointerX = 0;
    float PointerY = 0;

    // Per frame.
    ActionSet PressedActions;
    MenuKeySet PressedMenuKeys;
    std::unordered_set<ConsoleKey> ConsoleKeys;
    std::unordered_set<std::int32_t> PointerClicks;
    bool PointerMoved = false;
    // A key, mouse button or pad button went down (repeats aside).
    bool ButtonWentDown = false;
    std::string TypedText;
    std::string LastInputName;
    std::string LastPadButtonName;
    std::int32_t Digit = -1;

    // Accumulated.
    float LookX = 0;
    float LookY = 0;
    float Wheel = 0;
    float Zoom = 0;

    // Locks.
    bool CapsLock = false;
    bool RunToggle = false;

    bool IsDown(Action action) const;
    bool WasPressed(Action action) const { return PressedActions.count(action) != 0; }
    bool WasMenuKeyPressed(MenuKey key) const { return PressedMenuKeys.count(key) != 0; }
    // Whether this frame's events pressed anything: a key or button went down, or an action or a
    // menu key became pressed from any source, injected presses included.
    bool AnyPressed() const { return ButtonWentDown || !PressedActions.empty() || !PressedMenuKeys.empty(); }
    void PressAction(Action action) { PressedActions.insert(action); }
    void PressMenuKey(MenuKey key) { PressedMenuKeys.insert(key); }
    void SetVirtualHold(Action action, std::int32_t on);
    float TakeLookX();
    float TakeLookY();

    void ClearFrameEvents();
    void ClearHeld();
    void BeginFrame();

    void OnKey(std::int32_t scancode, bool down, bool repeat);
    void OnMouseButton(std::int32_t button, bool down);
    void OnWheel(float y);
    void AddMouseLook(float x, float y);
    // The pointer moved to (x, y): a move of the player's, which menus take for hovering.
    void SetPointer(float x, float y);
    // The pointer is at (x, y) without having been moved by the player.
    void PlacePointer(float x, float y);
    void AddGyroLook(float x, float y);
    void AddStickLook(float x, float y);
    void OnPadButton(PadButton button, bool down);
    void SetPadActionHold(Action action, bool held);
    void SetPadMenuKeyHold(MenuKey key, bool held);
    void SetTouchHold(Action action, bool held);

    // Bindings.
    bool BindKey(Action action, std::string_view text);
    bool BindPadButton(Action action, std::string_view text);
    void ResetBindings();
    void ResetPadBindings();
    std::string KeyNamesFor(Action action) const;
    std::string PadNamesFor(Action action) const;
    void UnbindAction(Action action);

private:
    std::optional<Action> ResolveKey(std::int32_t scancode) const;
    std::optional<Action> ResolveMouse(std::int32_t code) const;
};

} // namespace Qor::Engine::Platform
