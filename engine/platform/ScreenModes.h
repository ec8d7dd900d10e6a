#pragma once
// Window sizes and fullscreen modes as the options pages list them.

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Engine::Platform {

struct WindowSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct ScreenMode {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    float RefreshRate = 0;
    friend bool operator==(const ScreenMode&, const ScreenMode&) = default;
};

// "1280x720" for 1280 by 720.
std::string SizeText(std::int32_t width, std::int32_t height);

// The standard window sizes that fit in the bounds, plus the current size, by area then width.
std::vector<WindowSize> StandardWindowSizes(std::int32_t boundWidth, std::int32_t boundHeight, WindowSize current);

// One entry per size, at the highest refresh rate of that size, in the place of the size's first
// mode, then sorted by area and width.
std::vector<ScreenMode> MergeScreenModes(const std::vector<ScreenMode>& modes);

// The size step places from current in sizes, wrapping at both ends; the first size when current
// is not listed, current itself for an empty list.
WindowSize StepSize(const std::vector<WindowSize>& sizes, WindowSize current, std::int32_t step);

} // namespace Qor::Engine::Platform
