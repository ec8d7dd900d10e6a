// Float formatting next to std::to_chars and number parsing next to strtod, on the same values.

#include "runtime/text/NumberFormatting.h"
#include "runtime/text/NumberParsing.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ValueCount = 4096;

// Values of the kinds the system writes: coordinates, angles, small fractions and large counts.
const std::vector<float>& Floats() {
    static const std::vector<float> values = [] {
        std::mt19937 generator(1234);
        std::uniform_real_distribution<float> coordinates(-4096.0f, 4096.0f);
        std::uniform_real_distribution<float> fractions(0.0f, 1.0f);
        std::uniform_int_distribution<int> whole(0, 100000);
        std::vector<float> result;
        for (std::size_t i = 0; i < ValueCount; ++i) {
            switch (i % 4) {
            case 0: result.push_back(coordinates(generator)); break;
            case 1: result.push_back(fractions(generator)); break;
            case 2: result.push_back(static_cast<float>(whole(generator))); break;
            default: result.push_back(fractions(generator) * 1e-6f); break;
            }
        }
        return result;
    }();
    return values;
}

const std::vector<double>& Doubles() {
    static const std::vector<double> values = [] {
        std::vector<double> result;
        for (const float value : Floats()) {
            result.push_back(static_cast<double>(value) * 1.000000123);
        }
        return result;
    }();
    return values;
}

// The texts parsed, written by the system's own formatter.
const std::vector<std::string>& FloatTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        for (const float value : Floats()) {
            result.push_back(Qor::Single::ToString(value));
        }
        return result;
    }();
    return texts;
}

void SingleToString(benchmark::State& state) {
    for (auto _ : state) {
        for (const float value : Floats()) {
            std::string text = Qor::Single::ToString(value);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(SingleToString);

void FloatToChars(benchmark::State& state) {
    std::array<char, 32> buffer;
    for (auto _ : state) {
        for (const float value : Floats()) {
            const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(FloatToChars);

void DoubleToString(benchmark::State& state) {
    for (auto _ : state) {
        for (const double value : Doubles()) {
            std::string text = Qor::Double::ToString(value);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(DoubleToString);

void DoubleToChars(benchmark::State& state) {
    std::array<char, 32> buffer;
    for (auto _ : state) {
        for (const double value : Doubles()) {
            const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(DoubleToChars);

void SingleTryParse(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : FloatTexts()) {
            float value = 0.0f;
            benchmark::DoNotOptimize(Qor::Single::TryParse(text, value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(SingleTryParse);

void Strtod(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : FloatTexts()) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(end);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(Strtod);

} // namespace

BENCHMARK_MAIN();
