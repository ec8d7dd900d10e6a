#pragma once
// The measurement of a --perf run: after a warm-up of game time it sums every frame's section
// times, frame time, GPU wait and the renderer's counters, and reports the means when the run ends.
// This system counts no allocations or collections: their figures are 0 and keep their places.

#include "engine/render/FrameStats.h"
#include "game/devtools/FrameTimings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Game::DevTools {

class PerfLog {
public:
    explicit PerfLog(float warmUpSeconds, TimestampClock clock = &Qor::Stopwatch::GetTimestamp);

    // The level's load time in ticks of 100 ns.
    void SetLoadTime(std::int64_t ticks);
    // Once per frame, after the timings closed it. The first frame at or after the warm-up only
    // starts the measurement; each frame is counted when the next one is recorded, so the frame
    // still pending at the end is left out.
    void Record(float t, const FrameTimings& timings, const Engine::Render::FrameStats& stats);
    // "Perf: no frame measured", or three "Perf: " lines of means and totals.
    std::vector<std::string> Report() const;

private:
    struct Frame {
        std::int64_t Allocated = 0;
        float Time = 0;
        std::int32_t DrawCalls = 0;
        std::int32_t Triangles = 0;
        float GpuWait = 0;
        std::array<float, FrameTimings::SectionCount> Sections{};
    };

    void Accumulate(const Frame& frame);
    double SecondsSince(std::int64_t timestamp) const;

    TimestampClock m_clock;
    float m_warmUp;
    std::array<double, FrameTimings::SectionCount> m_sectionSums{};
    std::array<std::int32_t, 3> m_collectionBaselines{};
    std::int64_t m_created;
    std::int64_t m_measureStart = 0;
    std::int64_t m_allocationBaseline = -1;
    std::int64_t m_allocatedTotal = 0;
    std::int64_t m_allocatedMaximum = 0;
    double m_frameSum = 0;
    double m_gpuWaitSum = 0;
    std::int32_t m_frames = 0;
    double m_load = 0;
    Frame m_pending;
    std::int32_t m_lastDrawCalls = 0;
    std::int32_t m_lastTriangles = 0;
};

} // namespace Qor::Game::DevTools
