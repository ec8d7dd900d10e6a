// Loading and decoding a large MTO file beside reading its bytes into memory: 40 arenas of
// 20,000 triangles each (about 37 MB), every arena decoded (geometry, collision tree, textures,
// object block). The decode alone, from bytes already in memory, is measured too.

#include "formats/geometry/Mto.h"
#include "runtime/io/File.h"

#include "bench/Comparison.h"
#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include "LargeArena.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace Qor;

// Compares three ways through one generated file: reading its bytes, decoding from bytes already
// in memory, and both together. The first call of FixturePath writes the file, later calls return
// the same path, and main deletes it once the runs and the comparison are over.
constexpr int ArenaCount = 40;

// The index goes on to the shared generator, and t & 7 cycles through 0 to 7, so 10 gives 2. The
// qualified call reaches the generator in Bench rather than this function.
Authoring::ArenaFixture LargeArena(int index) {
    Authoring::ArenaFixture arena = Bench::LargeArena(index, [](int t) { return t & 7; });
    arena.Sounds = {Authoring::SoundFixture{"STEP.WAV", Authoring::Bytes(4096, 1)}};
    return arena;
}

// The fixture file, written once to a temporary folder.
const std::string& FixturePath() {
    static const std::string path = [] {
        std::vector<Authoring::ArenaFixture> arenas;
        for (int i = 0; i < ArenaCount; ++i) {
            arenas.push_back(LargeArena(i));
        }
        // The process id keeps two runs at the same time from writing to, or deleting, each
        // other's file.
        std::string file = "/tmp/qor_bench_mto_" + std::to_string(getpid()) + ".mto";
        File::WriteAllBytes(file, Authoring::MtoFile(arenas));
        return file;
    }();
    return path;
}

void ReadBytes(benchmark::State& state) {
    const std::string& path = FixturePath();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = File::ReadAllBytes(path);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void DecodeArenas(benchmark::State& state) {
    auto bytes = std::make_shared<const Formats::ByteVector>(File::ReadAllBytes(FixturePath()));
    for (auto _ : state) {
        // A new Mto each pass, so no arena decoded in an earlier pass can be reused; only the raw
        // bytes are shared.
        auto mto = Formats::Mto::Read(bytes);
        for (const std::string& name : mto->GetArenaNames()) {
            benchmark::DoNotOptimize(mto->GetArena(name).get());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes->size()));
}

void LoadAndDecodeArenas(benchmark::State& state) {
    const std::string& path = FixturePath();
    std::size_t size = 0;
    for (auto _ : state) {
        auto mto = Formats::Mto::Load(path);
        for (const std::string& name : mto->GetArenaNames()) {
            benchmark::DoNotOptimize(mto->GetArena(name).get());
        }
        // Taken here because mto is gone once the pass ends. Counting file bytes, not decoded
        // ones, keeps the throughput comparable with ReadBytes.
        size = mto->Bytes->size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

BENCHMARK(ReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndDecodeArenas)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeArenas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int result = Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        Bench::PrintRatio(results, "MTO load and decode beside reading the file", "LoadAndDecodeArenas", "ReadBytes", 3.0);
    });
    // Runs after the comparison and before the return, hence the stored result. If a filter left
    // out every benchmark, this call itself writes the file and then removes it.
    std::remove(FixturePath().c_str());
    return result;
}
