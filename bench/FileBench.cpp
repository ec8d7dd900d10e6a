// Whole-file writes (each one a temporary file, a data flush and a rename), whole-file reads,
// sorted listings and the wildcard match.
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <vector>

namespace {

void WriteAllBytes(benchmark::State& state) {
    Qor::Tests::TempFolder folder;
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    const std::string target = folder / "settings.cfg";
    for (auto _ : state) {
        Qor::File::WriteAllBytes(target, bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(WriteAllBytes)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void ReadAllBytes(benchmark::State& state) {
    Qor::Tests::TempFolder folder;
    const std::string target = folder / "data.bin";
    Qor::File::WriteAllBytes(target, std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 0x5A));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qor::File::ReadAllBytes(target));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ReadAllBytes)->Arg(4 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void GetFiles(benchmark::State& state) {
    Qor::Tests::TempFolder folder;
    for (int i = 0; i < state.range(0); ++i) {
        Qor::File::WriteAllBytes(folder / fmt::format("{}.{}", i * 7919 % 10007, i % 2 ? "png" : "PNG"), {});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qor::Directory::GetFiles(folder.Path(), "*.png"));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(GetFiles)->Arg(1000)->Unit(benchmark::kMicrosecond);

void MatchPattern(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qor::Directory::MatchPattern("texture_archive_level7_0042.png", "*level?_*.PNG"));
    }
}
BENCHMARK(MatchPattern);

} // namespace

BENCHMARK_MAIN();
