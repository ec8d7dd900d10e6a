#pragma once
// The member names by which the settings file and the scripted presses spell enumerations; each
// name's position is its value.

#include <array>
#include <span>
#include <string_view>

namespace Qor::Game::Flow::SettingNames {

inline constexpr std::array<std::string_view, 2> OffOn = {"Off", "On"};
inline constexpr std::array<std::string_view, 2> OnOff = {"On", "Off"};
inline constexpr std::array<std::string_view, 3> AutoOffOn = {"Auto", "Off", "On"};
inline constexpr std::array<std::string_view, 3> Fullscreen = {"Off", "Desktop", "Exclusive"};
inline constexpr std::array<std::string_view, 3> VSync = {"On", "Off", "Adaptive"};
inline constexpr std::array<std::string_view, 4> GpuBackend = {"Auto", "Direct3D12", "Vulkan", "Metal"};
inline constexpr std::array<std::string_view, 3> Difficulty = {"Easy", "Normal", "Hard"};
inline constexpr std::array<std::string_view, 2> Shading = {"Original", "Enhanced"};
inline constexpr std::array<std::string_view, 3> Antialiasing = {"Off", "X2", "X4"};
inline constexpr std::array<std::string_view, 9> TouchControl = {"Fire",   "Jump",    "Use",   "Sniper", "Item",
                                                                 "ZoomIn", "ZoomOut", "Pause", "Stick"};
inline constexpr std::array<std::string_view, 10> MenuKey = {"Up",     "Down",      "Left",   "Right", "Accept",
                                                             "Back",   "Backspace", "Delete", "Home",  "End"};

// The 31 action names of the input system and the nine stereo mode names, in value order.
std::span<const std::string_view> Actions();
std::span<const std::string_view> StereoModes();

// The name of a value, or its number when it lies outside the names.
std::string NameOf(std::span<const std::string_view> names, std::int32_t value);

} // namespace Qor::Game::Flow::SettingNames
