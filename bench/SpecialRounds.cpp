// One tick of the sniper rounds and the air strike of a script runtime whose current arena is the
// shared benchmark arena (the runtime test level's HALL replaced by it): three plain rounds, each
// entering the first box of its row among 200 modelled objects, and a bomber on its path over the
// grid short of its bombing stretch. Rounds and plane are put back before every measured tick,
// outside the timing.

#include "bench/BenchRuntime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Game::Scripts::ScriptRuntime;

// The runtime over the benchmark level with the box and the strike plane as object templates;
// the player stands in HALL.
struct Session : Bench::BenchRuntime {
    Session() : BenchRuntime(BoxLevel(), {500, 5, 1}) {}

    static Tests::LevelFixture BoxLevel() {
        Tests::LevelFixture fixture = BenchLevel();
        fixture.Scripts.Templates.push_back({"BOX", BoxModel()});
        fixture.Scripts.Templates.push_back({"X_STRIKE", Tests::SmallModel()});
        return fixture;
    }
};

void RoundsAndStrikeTick(benchmark::State& state) {
    Session session;
    ScriptRuntime& runtime = *session.Runtime;
    const auto controller = runtime.ArenaStateOf("HALL")->Controller;
    constexpr float Left = 405, Bottom = 205, Spacing = 10;
    // The first box of each row: a round's hit takes some of its health, given back outside the
    // timing so that it never dies.
    std::vector<std::shared_ptr<ScriptRuntime::Object>> rowStarts;
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 20; ++i) {
            const float x = Left + Spacing * static_cast<float>(i), y = Bottom + Spacing * static_cast<float>(j);
            const Vector3 on{x, y, Bench::BenchArena::TileHeight(static_cast<std::int32_t>(x / 10),
                                                                 static_cast<std::int32_t>(y / 10))};
            const auto box = runtime.SpawnObject(*controller, "BOX", on, 0, -1, 0, 0);
            if (!box) {
                state.SkipWithError("no box was spawned");
                return;
            }
            if (i == 0) {
                rowStarts.push_back(box);
            }
        }
    }
    Game::Scripts::SniperRounds& rounds = *runtime.SniperRounds;
    Game::Scripts::AirStrike& strike = *runtime.AirStrike;
    strike.Launch({500, 250, 0}, 0);
    if (runtime.CurrentArena != "HALL" || !strike.plane) {
        state.SkipWithError("the player is not in the benchmark arena, or the plane did not start");
        return;
    }
    const float planeStart = strike.targetDistance - 150;

    auto reset = [&] {
        for (std::size_t r = 0; r < 3; ++r) {
            rounds.slots[r]->state = Game::Scripts::SniperRounds::Free;
            const float y = Bottom + Spacing * static_cast<float>(r);
            const float ground = Bench::BenchArena::TileHeight(static_cast<std::int32_t>((Left - 30) / 10),
                                                               static_cast<std::int32_t>(y / 10));
            rounds.Fire(0, {Left - 30, y, ground + 2}, 0, 0, nullptr);
        }
        for (const auto& box : rowStarts) {
            box->Health = 100;
        }
        strike.plane->Dead = false;
        strike.travelled = planeStart;
        strike.teethDropped = 0;
    };
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        rounds.Update(1);
        strike.Update(1);
        benchmark::DoNotOptimize(rounds.slots[0]->state);
    }
    if (rounds.slots[0]->state != Game::Scripts::SniperRounds::HitSurvivor || strike.teethDropped != 0) {
        state.SkipWithError("the rounds did not hit their boxes, or the plane bombed");
    }
}
BENCHMARK(RoundsAndStrikeTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
