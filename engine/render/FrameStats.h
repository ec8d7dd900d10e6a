#pragma once
// The renderer's counters of its last frame, as the performance log records them.

#include <cstdint>

namespace Qor::Engine::Render {

struct FrameStats {
    std::int32_t DrawCalls = 0;
    std::int32_t Triangles = 0;
    // Milliseconds spent waiting for the GPU at submission.
    float GpuWaitMs = 0;
};

} // namespace Qor::Engine::Render
