#pragma once
// The display settings the window applies: windowed size, desktop or exclusive fullscreen.

#include <cstdint>

namespace Qor::Engine::Platform {

enum class FullscreenKind : std::int32_t { Off = 0, Desktop = 1, Exclusive = 2 };

// The touch_controls setting: "Auto", "Off", "On".
enum class TouchSetting : std::int32_t { Auto = 0, Off = 1, On = 2 };

struct DisplayMode {
    FullscreenKind Kind = FullscreenKind::Off;
    std::int32_t WindowWidth = 0;
    std::int32_t WindowHeight = 0;
    std::int32_t ExclusiveWidth = 0;
    std::int32_t ExclusiveHeight = 0;
    bool ExclusiveSizeSet = false;
};

// Equal kind and window size, and either no exclusive size on both sides or the same one.
bool SameDisplayMode(const DisplayMode& a, const DisplayMode& b);

} // namespace Qor::Engine::Platform
