#pragma once
// The game's bindable actions, the menu keys, the developer-console keys and the pad buttons.

#include <cstdint>
#include <string_view>

namespace Qor::Engine::Platform {

enum class Action : std::int32_t {
    Forward = 0, Back, StrafeLeft, StrafeRight, TurnLeft, TurnRight, Jump, Turbo,
    Fire, UseItem, ItemNext, ItemPrevious, Item1, Item2, Item3, Item4,
    Item5, Up, Down, Escape, Screenshot, Fly, Sniper, ZoomIn,
    ZoomOut, RollLeft, RollRight, Teleport, QuickSave, QuickLoad, AlwaysRun,
};
inline constexpr std::int32_t ActionCount = 31;

enum class MenuKey : std::int32_t { Up = 0, Down, Left, Right, Accept, Back, Backspace, Delete, Home, End };

enum class ConsoleKey : std::int32_t {
    Toggle = 0, Overlay, Complete, Submit, Erase, HistoryBack, HistoryForward, PageUp, PageDown, Close,
};

enum class PadButton : std::int32_t {
    A = 0, B, X, Y, Back, Start, L3, R3, LB, RB, DpadUp, DpadDown, DpadLeft, DpadRight, LT, RT,
};
inline constexpr std::int32_t PadButtonCount = 16;

// The action's name, as the settings keys after "bind." and "pad." spell it; empty outside 0-30.
std::string_view ActionName(Action action);
bool IsValidAction(Action action);

} // namespace Qor::Engine::Platform
