#pragma once
// What one rebuild of the developer overlay's text reads: the frame's section timings, the
// renderer's counters, the memory figures, the current screen's description and the display
// status lines.

#include "game/devtools/FrameTimings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Game::DevTools {

// The memory figures of the overlay. This program has no collected heap: its heap size stays 0
// and its list of collection counts empty, and the overlay prints them as they are.
struct MemoryInfo {
    std::int64_t HeapBytes = 0;
    std::int64_t WorkingSetBytes = 0;
    std::vector<std::int32_t> CollectionCounts;
};

struct OverlayInfo {
    const FrameTimings& Timings;
    std::int32_t DrawCalls = 0;
    std::int32_t Triangles = 0;
    float GpuWaitMs = 0;
    MemoryInfo Memory;
    std::vector<std::string> ScreenLines;
    std::vector<std::string> StatusLines;
};

} // namespace Qor::Game::DevTools
