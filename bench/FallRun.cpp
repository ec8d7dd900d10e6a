// One whole fall at 60 steps a second: the 150-tick intro and 33 s of falling, Hard, fall index 4,
// seed 1, eight pickup names of the inventory's list, steering changed every half second from a
// second generator of seed 2.

#include "game/fall/FallSim.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qor::Game::Fall;

void BM_WholeFall(benchmark::State& state) {
    FallSetup setup;
    setup.FallIndex = 4;
    setup.Difficulty = 2;
    setup.PickupNames = {"SW_HOME", "SW_SGREN", "SW_HGREN", "SW_LGREN", "SW_ZIBBO", "SW_H25", "SW_H50", "SW_H100"};
    setup.Fall = {20, 1.0f};
    setup.Hit = {10, 1.0f};
    setup.Zibbo = {30, 1.0f};
    int steps = 0;
    for (auto _ : state) {
        FallSim sim(setup, std::make_shared<Qor::Random>(1));
        sim.OnSound = [](const std::string&) {};
        Qor::Random steering(2);
        float x = 0, y = 0;
        for (steps = 0; sim.State == FallSim::Running && steps < 100000; ++steps) {
            if (steps % 30 == 0) {
                x = static_cast<float>(steering.Next(-1, 2));
                y = static_cast<float>(steering.Next(-1, 2));
            }
            sim.Step(1.0f / 60.0f, x, y);
        }
        benchmark::DoNotOptimize(sim.Position);
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_WholeFall)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
