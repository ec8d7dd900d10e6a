// The script runtime's tick on the runtime test level: 1,000 objects in the current arena, each
// running a one-instruction script and its motion step (gravity off, no collision), then the
// arenas' controllers; the portal tracking of one move across an arena's portals; and spawning
// and deleting 1,000 objects.

#include "bench/BenchRuntime.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Qor;

constexpr int ObjectCount = 1000;

// A level session over the runtime test level, with the player standing in HALL.
struct Session : Bench::BenchRuntime {
    Session() : BenchRuntime(Tests::RuntimeLevel(), {5, 5, 0}) {}

    void Tick() {
        Runtime->Update(1.0f / 60);
        Runtime->Update(1.0f / 60);
    }

    std::shared_ptr<Game::Scripts::ScriptRuntime::Object> Spawn(std::int32_t restart) {
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        return Runtime->SpawnObject(*controller, "GUARD", {5, 5, 0}, 0, -1, restart, 0);
    }
};

void BM_TickOfAThousandObjects(benchmark::State& state) {
    Session session;
    const std::int32_t script = session.Runtime->ScriptFile->ObjectScripts.At("HALL$GUARD_5");
    for (int i = 0; i < ObjectCount; ++i) {
        session.Spawn(script);
    }
    for (auto _ : state) {
        session.Tick();
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_TickOfAThousandObjects);

void BM_TrackAcrossPortals(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.Runtime->TrackArena("YARD", {28, 5, 0}, {32, 5, 0}));
    }
}
BENCHMARK(BM_TrackAcrossPortals);

void BM_SpawnAndDeleteAThousand(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        for (int i = 0; i < ObjectCount; ++i) {
            session.Spawn(0);
        }
        while (!session.Runtime->Objects.empty()) {
            session.Runtime->DeleteObject(*session.Runtime->Objects.front());
        }
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_SpawnAndDeleteAThousand);

} // namespace

BENCHMARK_MAIN();
