// Per-frame costs of script objects: the cached part-box look-up of an animated model, the part
// ray test on a model part of 2,048 triangles (a 32 x 32 grid of quads, turned and scaled), and
// one tick of the animation clock.

#include "fixtures/ObjectModels.h"
#include "game/objects/QorObject.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;
using Game::Objects::QorObject;

// Measures three calls on script objects, each on an object set up before the timed loop.
// GridModel builds the mesh for the ray test: (cells + 1) squared vertices in rows, then two
// triangles per quad, so 32 cells give 1,089 vertices and 2,048 triangles. The two benchmarks that
// fill the class-wide caches clear them at the end, so the next one starts without their entries.
std::shared_ptr<Formats::Model> GridModel(int cells) {
    auto part = std::make_shared<Formats::Model::Part>();
    part->Name = "GRID";
    for (int y = 0; y <= cells; ++y) {
        for (int x = 0; x <= cells; ++x) {
            part->Vertices.push_back({static_cast<float>(x), static_cast<float>(y), 0.1f * static_cast<float>((x * y) % 5)});
        }
    }
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            const std::int32_t a = y * (cells + 1) + x;
            const std::int32_t b = a + 1;
            const std::int32_t c = a + cells + 1;
            // Both triangles wind the same way. With 32 cells, the quad at x = 1, y = 2 has a =
            // 67, b = 68 and c = 100, giving 67, 68, 100 and 68, 101, 100.
            part->Indices.insert(part->Indices.end(), {a, b, c, b, c + 1, c});
        }
    }
    const std::size_t triangles = part->Indices.size() / 3;
    part->TriangleMaterials.assign(triangles, 0);
    part->MarkedTriangles.assign(triangles, 0);
    // The heights are 0.1 times a remainder of 0 to 4, hence the top of 0.4; change both together.
    part->Bounds = {{0, 0, 0}, {static_cast<float>(cells), static_cast<float>(cells), 0.4f}};
    return Tests::ModelOf("GRID", {part});
}

void BM_PartBoxesCached(benchmark::State& state) {
    auto object = std::make_shared<QorObject>();
    object->Model = Tests::BoxModel({0, 0, 0}, {1, 1, 1});
    object->SetAnimation(Tests::SyntheticAnimation(30), 1);
    // The first look-up happens here, outside the timing.
    object->PartBoxes();
    for (auto _ : state) {
        object->AnimationFrame = (object->AnimationFrame + 1) % 30;
        benchmark::DoNotOptimize(object->PartBoxes().data());
    }
    QorObject::ClearCaches();
}
BENCHMARK(BM_PartBoxesCached);

void BM_RaycastPartGrid(benchmark::State& state) {
    auto object = std::make_shared<QorObject>();
    object->Model = GridModel(32);
    object->Scale = 3;
    object->Yaw = 30;
    object->Position = {500, 200, 10};
    const Vector3 centre = Vector3::Transform({16, 16, 0}, object->WorldMatrix());
    int i = 0;
    for (auto _ : state) {
        // Shifts the ray by -8 to 8 world units, under 3 cells at scale 3, so it stays well inside
        // the grid.
        const float dx = static_cast<float>(i++ % 17) - 8;
        benchmark::DoNotOptimize(object->RaycastPart(0, centre + Vector3(dx, 3, 100), centre + Vector3(dx, 3, -100)));
    }
    QorObject::ClearCaches();
}
BENCHMARK(BM_RaycastPartGrid);

void BM_AdvanceAnimation(benchmark::State& state) {
    QorObject object;
    object.SetAnimation(Tests::SyntheticAnimation(40, 15.0f / 30.0f), 1);
    for (auto _ : state) {
        object.AdvanceAnimation(1.0f / 30.0f);
        benchmark::DoNotOptimize(object.Push);
    }
}
BENCHMARK(BM_AdvanceAnimation);

} // namespace

BENCHMARK_MAIN();
