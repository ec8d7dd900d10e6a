#pragma once
// Timing of whole script ticks one by one: a few warm-up ticks, then one timed tick per benchmark
// iteration, reported as the counters mean_ms and p99_ms (the mean and the 99th percentile of the
// single ticks), so that a rare slow tick shows beside the mean.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace Qor::Bench {

inline void TimeTicks(benchmark::State& state, int warmUpTicks, const std::function<void()>& tick) {
    for (int i = 0; i < warmUpTicks; ++i) {
        tick();
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        tick();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times) {
        sum += t;
    }
    state.counters["mean_ms"] = sum / static_cast<double>(times.size());
    const auto p99 = std::min(times.size() - 1, static_cast<std::size_t>(static_cast<double>(times.size()) * 0.99));
    state.counters["p99_ms"] = times[p99];
}

} // namespace Qor::Bench
