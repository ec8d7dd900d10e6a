// One tick of the sniper rounds and the air strike of a script runtime whose current arena is the
// benchmarks' compiled level (LevelArena.h, the runtime test level's HALL replaced by it; the
// header lists its triangle, node and plane counts): three plain rounds, each fired 3 units west
// of one of the first three of 200 modelled boxes standing on spots of the room floors and
// entering it, and a bomber on its path over the level short of its bombing stretch. Rounds and
// plane are put back before every measured tick, outside the timing.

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
    Session() : BenchRuntime(BoxLevel(), Bench::LevelArena::Get().Spot(BoxCount) + Vector3{0, 0, 1}) {}

    static constexpr int BoxCount = 200;
    static constexpr int Rounds = 3;

    static Tests::LevelFixture BoxLevel() {
        Tests::LevelFixture fixture = CompiledLevel();
        fixture.Scripts.Templates.push_back({"BOX", BoxModel()});
        fixture.Scripts.Templates.push_back({"X_STRIKE", Tests::SmallModel()});
        return fixture;
    }
};

void RoundsAndStrikeTick(benchmark::State& state) {
    Session session;
    ScriptRuntime& runtime = *session.Runtime;
    const auto controller = runtime.ArenaStateOf("HALL")->Controller;
    const Bench::LevelArena& level = Bench::LevelArena::Get();
    // The first boxes: a round's hit takes some of their health, given back outside the timing so
    // that they never die.
    std::vector<std::shared_ptr<ScriptRuntime::Object>> targets;
    for (int k = 0; k < Session::BoxCount; ++k) {
        const auto box = runtime.SpawnObject(*controller, "BOX", level.Spot(static_cast<std::size_t>(k)), 0, -1, 0, 0);
        if (!box) {
            state.SkipWithError("no box was spawned");
            return;
        }
        if (k < Session::Rounds) {
            targets.push_back(box);
        }
    }
    Game::Scripts::SniperRounds& rounds = *runtime.SniperRounds;
    Game::Scripts::AirStrike& strike = *runtime.AirStrike;
    strike.Launch((level.Layout.Min + level.Layout.Max) * 0.5f, 0);
    if (runtime.CurrentArena != "HALL" || !strike.plane) {
        state.SkipWithError("the player is not in the benchmark arena, or the plane did not start");
        return;
    }
    const float planeStart = strike.targetDistance - 150;

    auto reset = [&] {
        for (std::size_t r = 0; r < Session::Rounds; ++r) {
            rounds.slots[r]->state = Game::Scripts::SniperRounds::Free;
            rounds.Fire(0, level.Spot(r) + Vector3{-3, 0, 2}, 0, 0, nullptr);
        }
        for (const auto& box : targets) {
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

int main(int argc, char** argv) {
    return Bench::LevelArena::Run(argc, argv, {{"level", Bench::LevelArena::Get().Arena.get()}});
}
