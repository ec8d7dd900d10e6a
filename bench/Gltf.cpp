// Writing and reading a large GLB model: 16 meshes holding 1,000,000 vertices and 2,000,000
// triangles in all, with two 256 x 256 PNG materials (about 44 MB of GLB).

#include "game/mods/Gltf.h"

#include "runtime/imaging/Png.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Qor::Game::Mods;

constexpr int kMeshes = 16;
constexpr int kVerticesPerMesh = 62'500;   // 1,000,000 in all
constexpr int kTrianglesPerMesh = 125'000; // 2,000,000 in all

// Here i >> 10 is the pixel row, as a row takes 256 * 4 = 1024 bytes. Each row shifts the pattern
// by seed: row 1 starts at 1 for seed 1 and at 2 for seed 2, so the two materials get different
// pictures.
Qor::Formats::ByteVector TexturePng(std::uint8_t seed) {
    std::vector<std::uint8_t> rgba(256 * 256 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<std::uint8_t>((i * 7 + seed * (i >> 10)) & 0xFF);
    }
    return Qor::Formats::Png::Encode(256, 256, rgba, true);
}

GltfModel LargeModel() {
    GltfModel model;
    for (int m = 0; m < kMeshes; ++m) {
        GltfPrimitive primitive;
        // Indexes the two materials set after the loop: even meshes use "a", odd ones "b".
        primitive.Material = m % 2;
        for (int v = 0; v < kVerticesPerMesh; ++v) {
            // A grid of 250 columns by 250 rows; vertex 251 lands at x 1, y 1.
            float x = static_cast<float>(v % 250), y = static_cast<float>(v / 250);
            primitive.Positions.push_back({x, y, static_cast<float>(m) + 0.001f * static_cast<float>(v % 97)});
            primitive.TexCoords.push_back({x / 250.0f, y / 250.0f});
        }
        for (int t = 0; t < kTrianglesPerMesh; ++t) {
            // The modulus keeps base + 2 at or below 62,499, the last vertex. For t = 8, 63,352 %
            // 62,498 gives 854. The product peaks near 990 million, within int; about 271,000
            // triangles per mesh would overflow it.
            int base = (t * 7919) % (kVerticesPerMesh - 2);
            primitive.Indices.insert(primitive.Indices.end(), {base, base + 1, base + 2});
        }
        model.Meshes.push_back({"mesh" + std::to_string(m), {std::move(primitive)}});
    }
    model.Materials = {{"a", {1, 1, 1, 1}, TexturePng(1)}, {"b", {0.5f, 0.5f, 0.5f, 1}, TexturePng(2)}};
    return model;
}

// Built on the first call and then shared by both benchmarks.
const GltfModel& Model() {
    static const GltfModel model = LargeModel();
    return model;
}

void BM_GltfWrite(benchmark::State& state) {
    for (auto _ : state) {
        Qor::Formats::ByteVector bytes = Gltf::Write(Model());
        benchmark::DoNotOptimize(bytes.data());
        state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    }
}
BENCHMARK(BM_GltfWrite)->Unit(benchmark::kMillisecond);

void BM_GltfRead(benchmark::State& state) {
    // Encoded before the loop, so only reading is timed.
    const Qor::Formats::ByteVector bytes = Gltf::Write(Model());
    for (auto _ : state) {
        GltfModel model = Gltf::Read(bytes);
        benchmark::DoNotOptimize(model.Meshes.data());
    }
}
BENCHMARK(BM_GltfRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
