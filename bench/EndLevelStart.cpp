// The start of the end-of-level break-up: queuing the current arena's visible, drawable
// triangles by their highest corner. The runtime test level's HALL is replaced by the shared
// benchmark arena (20,000 triangles, none hidden, all of its one textured material, so every
// triangle is queued); the player stands in it. Each repetition times one Start, as it runs
// inside one tick; the median of 20 is the figure.

#include "bench/BenchRuntime.h"
#include "game/scripts/behaviours/EndLevel.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;

// A level session over the runtime test level whose HALL is the benchmark arena.
struct Session : Bench::BenchRuntime {
    Session() : BenchRuntime(BenchLevel(), {5, 5, 1}) {}
};

void BM_EndLevelStart(benchmark::State& state) {
    Session session;
    constexpr std::size_t Triangles = std::size_t{Bench::BenchArena::DefaultColumns} * Bench::BenchArena::DefaultRows *
                                      Bench::BenchArena::TrianglesPerTile;
    std::size_t queued = 0;
    for (auto _ : state) {
        Game::Scripts::EndLevel breakUp;
        breakUp.Start(session.Runtime->Services());
        queued = breakUp.queue.size();
        benchmark::DoNotOptimize(queued);
    }
    if (session.Runtime->CurrentArena != "HALL" || queued != Triangles) {
        state.SkipWithError("the player is not in the benchmark arena, or not every triangle was queued");
    }
}
BENCHMARK(BM_EndLevelStart)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
