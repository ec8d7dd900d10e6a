// The script runtime's whole 1/30 s tick (`ScriptRuntime::Update` of one tick) on the benchmarks'
// compiled level (LevelArena.h, the runtime test level's HALL replaced by it; the header lists its
// triangle, node and plane counts), with 100 and with 1,000 scripted objects in HALL, the
// player's arena; then the portal tracking of one move across an arena's portals, and spawning
// and deleting 1,000 objects.
//
// The objects are 2 x 2 x 4 boxes with gravity and collision standing on spots of the room floors
// (Spot(k) for k from 1; the player stands on Spot(0); the level has fewer spots than 1,000, so
// that many start a few to a spot, each facing its own way). Each runs a wanderer's script every
// tick: a timer variable, a test of the target's distance (never true) and of whether it sees
// the player (a ray within 10 units of the player), a wall ray 3 units ahead; when the ray hits,
// it turns by 90 degrees and stands for that tick, otherwise it steps forward at 3 units a second
// and turns by 20 degrees a second; then its motion step with gravity and sweeps through the
// level's tree. The tick also runs the arena tracking and triggers, the behaviours and HALL's
// controller.
//
// The tick cases time each tick and report mean_ms and p99_ms over the run, after 30 warm-up
// ticks, and the heap allocations per tick; the goals: with 100 objects a mean of at most 0.2 ms
// and a 99th percentile of at most 0.5 ms, with 1,000 objects a mean of at most 2 ms.

#include "bench/AllocationCounter.h"
#include "bench/BenchRuntime.h"
#include "bench/Comparison.h"
#include "bench/LevelArena.h"
#include "bench/TickTimes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace Qor;
using Authoring::ScriptAssembler;
using Game::Scripts::ScriptRuntime;

constexpr int ThousandObjects = 1000;
constexpr int HundredObjects = 100;
constexpr int WarmUpTicks = 30;
constexpr float Never = 1e9f;
const std::string WandererScript = "HALL$BOX_1";

ScriptAssembler Wanderer() {
    ScriptAssembler a;
    a.Label("start");
    a.Op(216).U8(2).U8(0).F32(1.0f);                // add_var_dt: a timer
    a.Op(188).Cond(2, Never).Goto("idle");          // if_target_dist2d: never
    a.Op(243).U8(0).U16(10).Goto("idle");           // if_point_sees_player: a ray when near
    a.Op(115).F32(0).F32(3).Goto("turn");           // if_wall 3 units ahead
    a.Op(39).Value(3);                              // push_forward
    a.Op(40).Value(20);                             // turn_yaw
    a.EndFrame();
    a.Label("turn");
    a.Op(40).Value(2700);                           // turn_yaw: 90 degrees this tick
    a.Op(64).Value(0);                              // wait: the rest of this tick
    a.Op(12).Targets({"start"});                    // goto: wander on next tick
    a.EndFrame();
    a.Label("idle");
    a.EndFrame();
    return a;
}

// The runtime test level with the compiled level as HALL, the box template and the wanderer's
// script; the player stands on the first spot.
struct Session : Bench::BenchRuntime {
    Session() : BenchRuntime(WandererLevel(), Bench::LevelArena::Get().Spot(0) + Vector3{0, 0, 1}) {}

    static Tests::LevelFixture WandererLevel() {
        Tests::LevelFixture fixture = CompiledLevel();
        fixture.Scripts.Templates.push_back({"BOX", BoxModel()});
        SetObjectScript(fixture, WandererScript, Wanderer());
        return fixture;
    }

    // Spawns the wanderers on the spots after the player's; false when one was not spawned.
    bool SpawnWanderers(int count) {
        const auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        const std::int32_t start = ScriptLabel(WandererScript, Wanderer(), "start");
        for (int k = 1; k <= count; ++k) {
            const Vector3 spot = Bench::LevelArena::Get().Spot(static_cast<std::size_t>(k));
            const auto box = Runtime->SpawnObject(*controller, "BOX", spot, 0, -1, start, 0);
            if (!box) {
                return false;
            }
            box->Flags |= ScriptRuntime::Object::FallsFlag | ScriptRuntime::Object::CollidesFlag;
            box->Yaw = static_cast<float>((37 * k) % 360);
        }
        return true;
    }

    void Tick() { Runtime->Update(1.0f / 30); }

    // An error when the player left HALL, an update did not run exactly one tick, or a wanderer
    // died or stopped running its script.
    const char* Check(std::int32_t ticks, int count) const {
        if (Runtime->CurrentArena != "HALL") {
            return "the player left HALL";
        }
        if (Runtime->TickCount != ticks) {
            return "an update did not run exactly one tick";
        }
        const auto wanderers = std::count_if(Runtime->Objects.begin(), Runtime->Objects.end(), [](const auto& object) {
            return object->TypeName == "BOX" && !object->Dead && object->Restart != 0;
        });
        return wanderers == count ? nullptr : "a wanderer died or stopped running its script";
    }
};

void TickOfWanderers(benchmark::State& state, int count) {
    Session session;
    if (!session.SpawnWanderers(count)) {
        state.SkipWithError("a wanderer was not spawned");
        return;
    }
    const std::int32_t ticksBefore = session.Runtime->TickCount;
    const std::int64_t allocationsBefore = Bench::AllocationCount();
    Bench::TimeTicks(state, WarmUpTicks, [&session] { session.Tick(); });
    const auto timedTicks = static_cast<double>(WarmUpTicks + state.iterations());
    state.counters["allocations_per_tick"] =
        static_cast<double>(Bench::AllocationCount() - allocationsBefore) / timedTicks;
    state.SetItemsProcessed(state.iterations() * count);
    const std::int32_t ticksAfter = ticksBefore + WarmUpTicks + static_cast<std::int32_t>(state.iterations());
    if (const char* error = session.Check(ticksAfter, count)) {
        state.SkipWithError(error);
    }
}

void BM_TickOfAHundredObjects(benchmark::State& state) {
    TickOfWanderers(state, HundredObjects);
}
BENCHMARK(BM_TickOfAHundredObjects)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_TickOfAThousandObjects(benchmark::State& state) {
    TickOfWanderers(state, ThousandObjects);
}
BENCHMARK(BM_TickOfAThousandObjects)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Over the runtime test level itself, with the player standing in HALL.
struct TestLevelSession : Bench::BenchRuntime {
    TestLevelSession() : BenchRuntime(Tests::RuntimeLevel(), {5, 5, 0}) {}

    std::shared_ptr<ScriptRuntime::Object> Spawn() {
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        return Runtime->SpawnObject(*controller, "GUARD", {5, 5, 0}, 0, -1, 0, 0);
    }
};

void BM_TrackAcrossPortals(benchmark::State& state) {
    TestLevelSession session;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.Runtime->TrackArena("YARD", {28, 5, 0}, {32, 5, 0}));
    }
}
BENCHMARK(BM_TrackAcrossPortals);

void BM_SpawnAndDeleteAThousand(benchmark::State& state) {
    TestLevelSession session;
    for (auto _ : state) {
        for (int i = 0; i < ThousandObjects; ++i) {
            session.Spawn();
        }
        while (!session.Runtime->Objects.empty()) {
            session.Runtime->DeleteObject(*session.Runtime->Objects.front());
        }
    }
    state.SetItemsProcessed(state.iterations() * ThousandObjects);
}
BENCHMARK(BM_SpawnAndDeleteAThousand);

} // namespace

int main(int argc, char** argv) {
    Bench::LevelArena::AddContext("level", *Bench::LevelArena::Get().Arena);
    // With more wanderers than spots, several start on one spot.
    benchmark::AddCustomContext("level spots", std::to_string(Bench::LevelArena::Get().Layout.Spots.size()));
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        Bench::PrintCounterAtMost(results, "tick of 100 objects, mean", "BM_TickOfAHundredObjects/iterations:3000",
                                  "mean_ms", 0.2);
        Bench::PrintCounterAtMost(results, "tick of 100 objects, 99th percentile",
                                  "BM_TickOfAHundredObjects/iterations:3000", "p99_ms", 0.5);
        Bench::PrintCounterAtMost(results, "tick of 1,000 objects, mean", "BM_TickOfAThousandObjects/iterations:1000",
                                  "mean_ms", 2.0);
    });
}
