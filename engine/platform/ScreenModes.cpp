/*
 * Builds the lists of window sizes and screen modes and steps through them. Both lists leave here
 * without duplicate sizes and sorted by area, and StepSize moves by position in the list it is
 * given, so the sort order is also the stepping order.
 */
#include "engine/platform/ScreenModes.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace Qor::Engine::Platform {
namespace {

constexpr std::array<WindowSize, 11> kStandardSizes{{
    {640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1600, 900},
    {1600, 1200}, {1920, 1080}, {1920, 1440}, {2560, 1440}, {3840, 2160},
}};

// Width times height in 32-bit arithmetic, wrapping as the sort key always has.
std::int32_t Area(std::int32_t width, std::int32_t height) {
    // Unsigned multiplication makes the wrap well defined, which signed overflow is not.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height));
}

template <typename T>
void SortByArea(std::vector<T>& sizes) {
    std::stable_sort(sizes.begin(), sizes.end(), [](const T& a, const T& b) {
        std::int32_t areaA = Area(a.Width, a.Height);
        std::int32_t areaB = Area(b.Width, b.Height);
        // Width breaks ties between equal areas, which keeps the order the same from run to run.
        return areaA != areaB ? areaA < areaB : a.Width < b.Width;
    });
}

} // namespace

std::string SizeText(std::int32_t width, std::int32_t height) {
    return fmt::format("{}{}{}", width, 'x', height);
}

std::vector<WindowSize> StandardWindowSizes(std::int32_t boundWidth, std::int32_t boundHeight, WindowSize current) {
    std::vector<WindowSize> sizes;
    auto add = [&sizes](WindowSize size) {
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) {
            sizes.push_back(size);
        }
    };
    for (const WindowSize& size : kStandardSizes) {
        if (size.Width <= boundWidth && size.Height <= boundHeight) {
            add(size);
        }
    }
    // The current size is listed even when it exceeds the bounds, so StepSize can find it; add
    // skips it if it is already there.
    add(current);
    SortByArea(sizes);
    return sizes;
}

std::vector<ScreenMode> MergeScreenModes(const std::vector<ScreenMode>& modes) {
    std::vector<ScreenMode> merged;
    for (const ScreenMode& mode : modes) {
        auto same = std::find_if(merged.begin(), merged.end(), [&mode](const ScreenMode& entry) {
            return entry.Width == mode.Width && entry.Height == mode.Height;
        });
        if (same == merged.end()) {
            merged.push_back(mode);
        } else if (mode.RefreshRate > same->RefreshRate) {
            same->RefreshRate = mode.RefreshRate;
        }
    }
    SortByArea(merged);
    return merged;
}

WindowSize StepSize(const std::vector<WindowSize>& sizes, WindowSize current, std::int32_t step) {
    if (sizes.empty()) {
        return current;
    }
    const auto found = std::find(sizes.begin(), sizes.end(), current);
    if (found == sizes.end()) {
        return sizes.front();
    }
    // The count is signed so that a negative position stays negative in the remainder below.
    const auto count = static_cast<std::int64_t>(sizes.size());
    // The second remainder handles steps below zero: from index 0 of 3 with step -1, -1 % 3 is -1,
    // plus 3 is 2, the last entry.
    const std::int64_t index = ((found - sizes.begin() + step) % count + count) % count;
    return sizes[static_cast<std::size_t>(index)];
}

} // namespace Qor::Engine::Platform
