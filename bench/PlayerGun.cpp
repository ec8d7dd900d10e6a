// One tick of the script runtime's services on the player's behalf: the pickups the player walks
// into, the timed chain gun and the object under the sniper scope, in the benchmarks' runtime
// session whose current arena is the shared benchmark arena (BenchRuntime.h). The player stands at its
// centre (500, 250) on the floor facing +x, fires the timed chain gun and looks through the scope
// at zoom 0.5, level. 300 boxes of 2 x 2 x 4 units (one model of twelve triangles) stand on a
// 20 x 15 grid 10 units apart centred on the player, every tenth one a pickup out of the player's
// reach. The boxes the gun hits are in the indestructible health range, so every tick sees the
// same objects: the hits ricochet and nothing dies.

#include "bench/BenchRuntime.h"
#include "game/player/Inventory.h"
#include "game/player/Scope.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;
using Bench::BenchRuntime;
using Game::Scripts::ScriptRuntime;

constexpr Vector3 Centre{500, 250, 0};
constexpr std::int32_t Columns = 20;
constexpr std::int32_t Rows = 15;
constexpr float Spacing = 10;
constexpr Vector3 BoxSize{2, 2, 4};

struct Session : BenchRuntime {
    Session() : BenchRuntime(BenchLevel(), {Centre.X, Centre.Y, FloorAt(Centre.X, Centre.Y)}) {
        Runtime->Objects.clear();
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        for (std::int32_t j = 0; j < Rows; ++j) {
            for (std::int32_t i = 0; i < Columns; ++i) {
                const float x = Centre.X + Spacing * (static_cast<float>(i) - (Columns - 1) / 2.0f);
                const float y = Centre.Y + Spacing * static_cast<float>(j - Rows / 2);
                auto box = Runtime->SpawnBoxObject(*controller, {x, y, FloorAt(x, y) + BoxSize.Z / 2}, BoxSize, "CRATE", 0);
                box->Health = box->MaxHealth = 65000;
                if ((j * Columns + i) % 10 == 0) {
                    box->Flags = ScriptRuntime::PickupFlags;
                }
            }
        }

        const Vector3 stand{Centre.X, Centre.Y, FloorAt(Centre.X, Centre.Y)};
        Player->PlaceAt(stand, 0);
        Player->firing = true;
        Player->inventory->super_chain_gun = 1 << 30;
        Player->sniper_mode = true;
        Player->scope->zoom = 0.5f;
        Player->scope->pitch = 0;
        Runtime->PlayerPosition = Runtime->PreviousPlayerPosition = stand;
        Runtime->PlayerYaw = Runtime->TargetYaw = 0;
    }
};

void PlayerServicesTick(benchmark::State& state) {
    Session session;
    ScriptRuntime& runtime = *session.Runtime;
    for (auto _ : state) {
        runtime.CollectPickups();
        runtime.FirePlayerGun();
        runtime.UpdateScopeTarget();
        benchmark::DoNotOptimize(runtime.ScopeTarget);
    }
    if (!runtime.ScopeTarget || runtime.Stats->ShotHits != static_cast<std::int32_t>(state.iterations())) {
        state.SkipWithError("the scope found no target, or the gun missed");
    }
    for (const auto& object : runtime.Objects) {
        if ((object->Flags & 0x40000) != 0) {
            state.SkipWithError("a pickup out of reach was taken");
            break;
        }
    }
}
BENCHMARK(PlayerServicesTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The three services one by one, for where the time goes.
void CollectPickupsTick(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        session.Runtime->CollectPickups();
    }
}
BENCHMARK(CollectPickupsTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void FirePlayerGunTick(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        session.Runtime->FirePlayerGun();
    }
}
BENCHMARK(FirePlayerGunTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void UpdateScopeTargetTick(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        session.Runtime->UpdateScopeTarget();
        benchmark::DoNotOptimize(session.Runtime->ScopeTarget);
    }
}
BENCHMARK(UpdateScopeTargetTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
