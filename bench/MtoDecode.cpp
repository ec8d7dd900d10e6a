// Loading and decoding a large MTO file beside reading its bytes into memory: 40 arenas of
// 20,000 triangles each (about 37 MB), every arena decoded (geometry, collision tree, textures,
// object block). The decode alone, from bytes already in memory, is measured too.

#include "formats/geometry/Mto.h"
#include "runtime/io/File.h"

#include "bench/Comparison.h"
#include "fixtures/MtoWriter.h"
#include "fixtures/PictureWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace Qor;

constexpr int ArenaCount = 40;
constexpr int TrianglesPerArena = 20000;
constexpr int VerticesPerArena = 10000;
constexpr int NodesPerArena = 2000;

Tests::ArenaFixture LargeArena(int index) {
    Tests::ArenaFixture arena;
    arena.Name = "AR" + std::to_string(index);
    arena.Textures = {Tests::TextureTableEntry{"WALL", 0, 0, Tests::PictureRecord(64, 64, Tests::Bytes(64 * 64, 0))}};
    arena.Geometry.Materials = {"WALL", "FLOOR", "ROOF"};
    for (int v = 0; v < VerticesPerArena; ++v) {
        arena.Geometry.Vertices.emplace_back(static_cast<float>(v), static_cast<float>(v % 17), 1.0f);
    }
    for (int t = 0; t < TrianglesPerArena; ++t) {
        auto a = static_cast<std::int16_t>(t % VerticesPerArena);
        auto b = static_cast<std::int16_t>((t + 1) % VerticesPerArena);
        auto c = static_cast<std::int16_t>((t + 2) % VerticesPerArena);
        arena.Geometry.Triangles.push_back(Tests::TriangleFixture{a, b, c, static_cast<std::int16_t>(t % 3),
                                                               {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}, t & 7});
    }
    for (int n = 0; n < NodesPerArena; ++n) {
        auto child = static_cast<std::int16_t>(2 * n + 1 < NodesPerArena ? 2 * n + 1 : -1);
        arena.Geometry.Nodes.push_back(Tests::NodeFixture{{0, 0, 1}, 1.0f, child, static_cast<std::int16_t>(child + 1), 10,
                                                       static_cast<std::int16_t>((n * 10) % TrianglesPerArena), 0, 0});
    }
    arena.Sounds = {Tests::SoundFixture{"STEP.WAV", Tests::Bytes(4096, 1)}};
    return arena;
}

// The fixture file, written once to a temporary folder.
const std::string& FixturePath() {
    static const std::string path = [] {
        std::vector<Tests::ArenaFixture> arenas;
        for (int i = 0; i < ArenaCount; ++i) {
            arenas.push_back(LargeArena(i));
        }
        std::string file = "/tmp/qor_bench_mto_" + std::to_string(getpid()) + ".mto";
        File::WriteAllBytes(file, Tests::MtoFile(arenas));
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
    std::remove(FixturePath().c_str());
    return result;
}
