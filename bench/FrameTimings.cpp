// One frame's diagnostics as the frame loop and the level screen pay for them: five section
// scopes, closing the frame's timings and recording it in the performance log, on the real clock.
// The goal is at most 600 ns a frame with no heap allocation.

#include "bench/AllocationCounter.h"
#include "bench/Comparison.h"

#include "game/devtools/FrameTimings.h"
#include "game/devtools/PerfLog.h"
#include "game/devtools/ProfileScope.h"

#include <benchmark/benchmark.h>

namespace {

using Qor::Game::DevTools::FrameTimings;
using Qor::Game::DevTools::PerfLog;
using Qor::Game::DevTools::ProfileScope;

void BM_FrameDiagnostics(benchmark::State& state) {
    FrameTimings timings;
    PerfLog log(0);
    const Qor::Engine::Render::FrameStats stats{120, 40000, 0.5f};
    float t = 0;
    std::int64_t work = 0;
    const std::int64_t allocationsBefore = Qor::Bench::AllocationCount();
    for (auto _ : state) {
        for (std::int32_t slot = 0; slot < FrameTimings::SectionCount; ++slot) {
            const ProfileScope scope(timings, slot);
            benchmark::DoNotOptimize(work += slot);
        }
        timings.EndFrame();
        log.Record(t, timings, stats);
        t += 1.0f / 60;
    }
    const std::int64_t allocations = Qor::Bench::AllocationCount() - allocationsBefore;
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    benchmark::DoNotOptimize(log.Report());
}
BENCHMARK(BM_FrameDiagnostics);

} // namespace

int main(int argc, char** argv) {
    return Qor::Bench::RunAndCompare(argc, argv, [](const Qor::Bench::Results& results) {
        const Qor::Bench::Results::Entry* frame = results.Find("BM_FrameDiagnostics");
        if (frame == nullptr) {
            std::printf("frame diagnostics: not measured in this run\n");
            return;
        }
        Qor::Bench::PrintVerdict(fmt::format("frame diagnostics: {:.0f} ns a frame (goal at most 600)", frame->Nanoseconds),
                                 frame->Nanoseconds <= 600);
        Qor::Bench::PrintCounterAtMost(results, "frame diagnostics allocations", "BM_FrameDiagnostics",
                                       "allocations_per_frame", 0);
    });
}
