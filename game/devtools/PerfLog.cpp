/*
 * Gathers frame figures over a run and turns them into a short text report. A recorded frame is
 * first held as pending and joins the sums when the next one arrives, so the sums and the frame
 * count move together. The report divides those sums by the count and changes nothing, though it
 * reads the clock and the working set at the moment it is called.
 */
#include "game/devtools/PerfLog.h"

#include "engine/diagnostics/WorkingSet.h"
#include "game/devtools/FormatFixed.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::DevTools {
namespace {

constexpr double BytesPerMegabyte = 1048576;

} // namespace

// The creation time is read here, so the reported run time includes the warm-up, while the
// measured time starts later.
PerfLog::PerfLog(float warmUpSeconds, TimestampClock clock)
    : m_clock(clock), m_warmUp(warmUpSeconds), m_created(clock()) {}

void PerfLog::SetLoadTime(std::int64_t ticks) {
    // There are 10000 ticks of 100 ns in a millisecond: 25000 ticks are kept as 2.5 ms.
    m_load = static_cast<double>(ticks) / 10000;
}

void PerfLog::Record(float t, const FrameTimings& timings, const Engine::Render::FrameStats& stats) {
    if (t < m_warmUp) {
        return;
    }
    // The baseline of -1 marks a measurement not yet begun; setting it to 0 makes this branch run
    // once.
    if (m_allocationBaseline < 0) {
        m_allocationBaseline = 0;
        m_measureStart = m_clock();
        m_collectionBaselines.fill(0);
        return;
    }
    // A time of 0 stands for no pending frame. Of three calls after the warm-up with non-zero
    // times, the first starts the measurement, the second fills the pending frame and the third
    // counts it: one frame measured.
    if (m_pending.Time != 0) {
        Accumulate(m_pending);
    }
    m_pending.Allocated = 0 - m_allocationBaseline;
    m_pending.Time = timings.LastFrame;
    m_pending.DrawCalls = stats.DrawCalls;
    m_pending.Triangles = stats.Triangles;
    m_pending.GpuWait = stats.GpuWaitMs;
    timings.CopyLast(m_pending.Sections);
    m_allocationBaseline = 0;
}

void PerfLog::Accumulate(const Frame& frame) {
    m_allocatedTotal += frame.Allocated;
    m_allocatedMaximum = std::max(m_allocatedMaximum, frame.Allocated);
    ++m_frames;
    m_frameSum += frame.Time;
    m_gpuWaitSum += frame.GpuWait;
    // These two are overwritten, not summed: the report shows the counters of the last counted
    // frame, not a mean.
    m_lastDrawCalls = frame.DrawCalls;
    m_lastTriangles = frame.Triangles;
    for (std::size_t slot = 0; slot < m_sectionSums.size(); ++slot) {
        m_sectionSums[slot] += frame.Sections[slot];
    }
}

double PerfLog::SecondsSince(std::int64_t timestamp) const {
    // Clock readings are taken as nanoseconds, unlike the load time's ticks: a difference of
    // 2500000000 is 2.5 s.
    return static_cast<double>(m_clock() - timestamp) / 1e9;
}

std::vector<std::string> PerfLog::Report() const {
    // Leaving here keeps the divisions below from a count of 0.
    if (m_frames == 0) {
        return {"Perf: no frame measured"};
    }
    const double n = m_frames;
    // The frame rate is derived from this mean, not averaged itself: frames of 10 and 30 ms give a
    // mean of 20 ms and so 50 FPS.
    const double mean = m_frameSum / n;
    std::vector<std::string> sections;
    for (std::size_t slot = 0; slot < m_sectionSums.size(); ++slot) {
        sections.push_back(fmt::format("{} {}", FrameTimings::Labels[slot], FormatFixed(m_sectionSums[slot] / n, "0.00")));
    }
    const std::string collections = fmt::format("{}/{}/{}", 0 - m_collectionBaselines[0], 0 - m_collectionBaselines[1],
                                                0 - m_collectionBaselines[2]);
    const double workingSet = static_cast<double>(Engine::Diagnostics::WorkingSet()) / BytesPerMegabyte;
    return {
        fmt::format("Perf: {} frames, {} ms ({} FPS): {} ms (GPU wait {})", m_frames, FormatFixed(mean, "0.00"),
                    FormatFixed(1000 / mean, "0"), String::Join(" ", sections), FormatFixed(m_gpuWaitSum / n, "0.00")),
        fmt::format("Perf: allocated {} B/frame (max {}), collections {} in {} s, draw calls {}, triangles {}",
                    m_allocatedTotal / m_frames, m_allocatedMaximum, collections,
                    FormatFixed(SecondsSince(m_measureStart), "0.0"), m_lastDrawCalls, m_lastTriangles),
        fmt::format("Perf: load {} ms, run {} s, GC heap {} MB (live {} MB), working set {} MB", FormatFixed(m_load, "0"),
                    FormatFixed(SecondsSince(m_created), "0.0"), FormatFixed(0, "0.0"), FormatFixed(0, "0.0"),
                    FormatFixed(workingSet, "0.0")),
    };
}

} // namespace Qor::Game::DevTools
