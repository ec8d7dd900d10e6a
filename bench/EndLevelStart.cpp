// The start of the end-of-level break-up: queuing the current arena's visible, drawable
// triangles by their highest corner. The runtime test level's HALL is replaced by the benchmarks'
// compiled level (LevelArena.h, about 24,000 triangles, none hidden, all of one textured material,
// so every triangle is queued; the header lists its triangle, node and plane counts); the player
// stands on a spot of its floors. Each repetition times one Start, as it runs inside one tick;
// the median of 20 is the figure.

#include "bench/BenchRuntime.h"
#include "game/scripts/behaviours/EndLevel.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;

// A level session over the runtime test level whose HALL is the compiled level.
struct Session : Bench::BenchRuntime {
    Session() : BenchRuntime(CompiledLevel(), Bench::LevelArena::Get().Spot(0) + Vector3{0, 0, 1}) {}
};

void BM_EndLevelStart(benchmark::State& state) {
    Session session;
    const auto triangles = static_cast<std::size_t>(Bench::LevelArena::Get().Arena->TriangleCount());
    std::size_t queued = 0;
    for (auto _ : state) {
        Game::Scripts::EndLevel breakUp;
        breakUp.Start(*session.Runtime);
        queued = breakUp.queue.size();
        benchmark::DoNotOptimize(queued);
    }
    if (session.Runtime->CurrentArena != "HALL" || queued != triangles) {
        state.SkipWithError("the player is not in the benchmark arena, or not every triangle was queued");
    }
}
BENCHMARK(BM_EndLevelStart)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return Bench::LevelArena::Run(argc, argv, {{"level", Bench::LevelArena::Get().Arena.get()}});
}
