// Float and double formatting beside std::to_chars, and parsing beside std::from_chars, on the same
// values in the same run. Since the project's functions return a string, the formatting peers build
// the same string from std::to_chars's text; the bare conversions are measured too. strtod, which
// the parsing rules are written after, is listed for comparison.

#include "runtime/text/NumberFormatting.h"
#include "runtime/text/NumberParsing.h"

#include "bench/Comparison.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Each benchmark walks one shared table of 4,096 values, or the texts made from it, and converts
// every entry once per iteration. Floats() is the root: Doubles() widens it, and FloatTexts() and
// DoubleTexts() format the two, so the project's functions and their standard peers work on
// identical input. The tables are static locals built on first use, each pulling in the one it
// depends on. After the runs, main sets four pairs of results against each other; the other
// benchmarks are reported without a ratio.
constexpr std::size_t ValueCount = 4096;

// Values of the kinds the system writes: coordinates, angles, small fractions and large counts.
const std::vector<float>& Floats() {
    // The static local runs its lambda once and later calls return the same vector, so references
    // into it stay valid. The fixed seed repeats the same values on each run of one build.
    static const std::vector<float> values = [] {
        std::mt19937 generator(1234);
        std::uniform_real_distribution<float> coordinates(-4096.0f, 4096.0f);
        std::uniform_real_distribution<float> fractions(0.0f, 1.0f);
        std::uniform_int_distribution<int> whole(0, 100000);
        std::vector<float> result;
        for (std::size_t i = 0; i < ValueCount; ++i) {
            // Neighbouring values differ in kind: of any four in a row starting at a multiple of
            // 4, one comes from each case, which gives 1,024 values of each kind.
            switch (i % 4) {
            case 0: result.push_back(coordinates(generator)); break;
            case 1: result.push_back(fractions(generator)); break;
            case 2: result.push_back(static_cast<float>(whole(generator))); break;
            // A fraction of 0.5 becomes about 5e-7, small enough that std::to_chars picks the
            // exponent form because it is shorter.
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
            // The factor gives the doubles digits a float cannot hold. A count of 500 becomes
            // about 500.0000615 instead of staying a three-digit text.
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
            // Both parsers of a pair read these same strings, so a difference in time comes from
            // the parsing and not from the text's length or form.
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
            // Handing the pointer to DoNotOptimize makes the string's characters count as used;
            // otherwise the compiler could drop the conversion.
            benchmark::DoNotOptimize(text.data());
        }
    }
    // One iteration converts the whole table, so the count is iterations times 4,096 and the
    // reported rate is in conversions per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(SingleToString);

void FloatToChars(benchmark::State& state) {
    // The shortest text of a float or a double that reads back exactly takes at most 24
    // characters, as in -2.2250738585072014e-308, so 32 are enough and the error code needs no
    // look.
    std::array<char, 32> buffer;
    for (auto _ : state) {
        for (const float value : Floats()) {
            const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
            benchmark::DoNotOptimize(result.ptr);
            // The text stays in the buffer and nothing reads it. The clobber makes the compiler
            // assume that it is read, so the character writes are kept.
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(FloatToChars);

// The fair peer of SingleToString: the same conversion as FloatToChars plus the building of a
// string, which Single::ToString also has to pay for.
void FloatToCharsString(benchmark::State& state) {
    std::array<char, 32> buffer;
    for (auto _ : state) {
        for (const float value : Floats()) {
            const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
            // std::to_chars writes no terminating null, so the string is bounded by the returned
            // end pointer.
            std::string text(buffer.data(), result.ptr);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(FloatToCharsString);

// Doubles often need 16 or 17 digits, so their texts can outgrow a string's internal buffer and
// the time can include a heap allocation, here as well as in DoubleToCharsString.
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

// The bare conversion without a string. The gap between this and DoubleToCharsString is the price
// of building the string.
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

void DoubleToCharsString(benchmark::State& state) {
    std::array<char, 32> buffer;
    for (auto _ : state) {
        for (const double value : Doubles()) {
            const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
            std::string text(buffer.data(), result.ptr);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(DoubleToCharsString);

// Holds the doubles' texts for DoubleTryParse and DoubleFromChars, built once from Doubles() as
// FloatTexts() is from Floats().
const std::vector<std::string>& DoubleTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        for (const double value : Doubles()) {
            result.push_back(Qor::Double::ToString(value));
        }
        return result;
    }();
    return texts;
}

void SingleTryParse(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : FloatTexts()) {
            float value = 0.0f;
            // Both the returned result and the parsed value are marked as used, so neither the
            // success check nor the conversion can be optimised away.
            benchmark::DoNotOptimize(Qor::Single::TryParse(text, value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(SingleTryParse);

// Parses straight to float. It is only listed, since Single::TryParse takes the way through
// double; set against FloatFromCharsViaDouble it shows what that way costs.
void FloatFromChars(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : FloatTexts()) {
            float value = 0.0f;
            // std::from_chars takes an explicit end and leaves the value untouched on failure, so
            // a text it could not read would leave the 0 set above.
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(FloatFromChars);

// Single::TryParse reads a double and rounds it to float (a direct float conversion would round
// differently in rare halfway cases), so its peer is the same: from-chars of a double, rounded.
void FloatFromCharsViaDouble(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : FloatTexts()) {
            double value = 0.0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(result.ptr);
            // The rounding to float is inside the measured work, because Single::TryParse does it
            // too.
            benchmark::DoNotOptimize(static_cast<float>(value));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(FloatFromCharsViaDouble);

void DoubleTryParse(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : DoubleTexts()) {
            double value = 0.0;
            benchmark::DoNotOptimize(Qor::Double::TryParse(text, value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(DoubleTryParse);

void DoubleFromChars(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : DoubleTexts()) {
            double value = 0.0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(DoubleFromChars);

// Reads the float texts to double, like FloatFromCharsViaDouble but without the final rounding.
void Strtod(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : FloatTexts()) {
            char* end = nullptr;
            // strtod has no length argument and stops at the first character it cannot use, so it
            // needs the terminated text of c_str().
            const double value = std::strtod(text.c_str(), &end);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(end);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ValueCount));
}
BENCHMARK(Strtod);

} // namespace

// The callback finds its results by name, and BENCHMARK registers a function under its own name,
// so renaming a benchmark means changing the string here as well.
int main(int argc, char** argv) {
    using namespace Qor::Bench;
    return RunAndCompare(argc, argv, [](const Results& results) {
        PrintRatio(results, "Single::ToString beside std::to_chars", "SingleToString", "FloatToCharsString", 1.1);
        PrintRatio(results, "Double::ToString beside std::to_chars", "DoubleToString", "DoubleToCharsString", 1.1);
        // The peer is the benchmark that goes through double, not FloatFromChars, so that both
        // sides do the same two steps.
        PrintRatio(results, "Single::TryParse beside std::from_chars", "SingleTryParse", "FloatFromCharsViaDouble", 1.5);
        PrintRatio(results, "Double::TryParse beside std::from_chars", "DoubleTryParse", "DoubleFromChars", 1.5);
    });
}
