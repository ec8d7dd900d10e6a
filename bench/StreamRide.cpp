// A whole Normal stream ride to its end at 60 steps a second: seed 1, difficulty 2 (Hard), stream
// index 3 (the hardest Normal ride the game makes), steering changed every half second from a
// second generator of seed 2. The tube's generation is part of the cost.

#include "game/stream/StreamSim.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qor::Game::Stream;

void BM_NormalRide(benchmark::State& state) {
    int steps = 0;
    for (auto _ : state) {
        auto random = std::make_shared<WatcomRandom>(1);
        auto tube = std::make_shared<StreamTube>(3, 2, 0, random);
        StreamSim sim(tube, 0, 2, random, 100, {20, 1.0f}, {40, 1.0f}, {10, 1.0f});
        WatcomRandom steering(2);
        int horizontal = 0, vertical = 0;
        for (steps = 0; !sim.Ended && steps < 100000; ++steps) {
            if (steps % 30 == 0) {
                horizontal = steering.Next() % 3 - 1;
                vertical = steering.Next() % 3 - 1;
            }
            sim.Step(1.0f / 60.0f, horizontal, vertical);
        }
        benchmark::DoNotOptimize(sim.Position);
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_NormalRide)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
