// Compiling level-shaped descriptions with the level compiler: the "rooms on storeys" layout of
// seed 1 at level size (about 24,000 triangles once the tree has cut them) and at large size
// (about 37,000), the description made before the timing. Each run reports the arena's triangle,
// node and plane counts. Goal: a level of 25,000 triangles compiles in under 1 s.

#include "bench/Comparison.h"
#include "bench/LevelArena.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace Qor;

void Compile(benchmark::State& state, const Authoring::RoomsOnStoreysOptions& options) {
    const Authoring::LevelLayout layout = Authoring::LevelLayouts::RoomsOnStoreys(options);
    std::shared_ptr<const Formats::Arena> arena;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        arena = Authoring::LevelCompiler::Compile(layout.Description).Arena;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(arena);
    }
    state.counters["real_s"] = seconds / static_cast<double>(state.iterations());
    state.counters["triangles"] = arena->TriangleCount();
    state.counters["nodes"] = static_cast<double>(arena->Nodes.size());
    state.SetLabel(Bench::LevelArena::Figures(*arena));
}

void BM_CompileLevel(benchmark::State& state) {
    Compile(state, Authoring::LevelLayouts::LevelSized(1));
}
BENCHMARK(BM_CompileLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompileLargeLevel(benchmark::State& state) {
    Compile(state, Authoring::LevelLayouts::LargeSized(1));
}
BENCHMARK(BM_CompileLargeLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        Bench::PrintCounterAtMost(results, "compiling a level of about 25,000 triangles, seconds",
                                  "BM_CompileLevel/real_time", "real_s", 1.0);
    });
}
