#pragma once
// Default key, mouse and pad bindings and the names that show and store them.

#include "engine/platform/Action.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Qor::Engine::Platform {

// Mouse input codes beyond SDL's button numbers.
inline constexpr std::int32_t MouseWheelUp = 256;
inline constexpr std::int32_t MouseWheelDown = 257;
inline constexpr std::int32_t MouseLeft = 1;
inline constexpr std::int32_t MouseMiddle = 2;
inline constexpr std::int32_t MouseRight = 3;

template <typename T>
using CodeTable = std::vector<std::pair<std::int32_t, T>>;

// Fixed tables, in their insertion order; built once before main runs.
const CodeTable<Action>& DefaultKeyBindings();
const CodeTable<Action>& DefaultZoomKeys();
const CodeTable<Action>& FlyKeys();
const CodeTable<Action>& DefaultMouseBindings();
const CodeTable<MenuKey>& MenuKeyTable();
const CodeTable<ConsoleKey>& ConsoleKeyTable();

// SDL's name of a key's scancode ("F12", "`"); empty for a code without one.
std::string ScancodeName(std::int32_t scancode);
std::string MouseInputName(std::int32_t code);
std::optional<std::int32_t> MouseCodeFromName(std::string_view text);

// "A" to "RT"; a value outside 0-15 throws std::out_of_range with the missing-key text.
std::string PadButtonName(PadButton button);
std::optional<PadButton> PadButtonFromName(std::string_view text);
std::optional<Action> DefaultPadAction(PadButton button);
std::optional<MenuKey> DefaultPadMenuKey(PadButton button);

} // namespace Qor::Engine::Platform
