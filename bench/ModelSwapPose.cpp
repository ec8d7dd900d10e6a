// ModelSwap::Pose of a swapped model of 20 parts, each of 200 base vertices and 300 triangles,
// on one core. Moved: every part carried by its own affine map (a turn, a stretch and a shift),
// so every part is fitted; goal at most 120 us a call. Base: the frame equals the base pose, the
// early return of every fit; goal at most 3 us. Neither may allocate.

#include "bench/AllocationCounter.h"
#include "bench/Comparison.h"

#include "game/mods/GltfModel.h"
#include "game/mods/ModelSwap.h"
#include "runtime/math/Random.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qor;
using Game::Mods::ModelSwap;

// Measures posing with two prepared frames. PoseBench makes a base model and a glTF model with one
// mesh per part, creates the swap from them, and keeps the base pose beside a transformed copy of
// it. Run passes one of the two to ModelSwap::Pose over and over while counting allocations, and
// main holds the times and counts against the goals.
constexpr std::int32_t Parts = 20;
constexpr std::int32_t Vertices = 200;
constexpr std::int32_t Triangles = 300;

struct PoseBench {
    PoseBench() {
        auto model = std::make_shared<Formats::Model>();
        model->Name = "BENCH";
        Game::Mods::GltfModel gltf;
        Random random(7);
        for (std::int32_t p = 0; p < Parts; ++p) {
            auto part = std::make_shared<Formats::Model::Part>();
            part->Name = fmt::format("P{}", p);
            for (std::int32_t v = 0; v < Vertices; ++v) {
                part->Vertices.push_back({random.NextSingle() * 4, random.NextSingle() * 4, random.NextSingle() * 4});
            }
            for (std::int32_t t = 0; t < Triangles; ++t) {
                for (std::int32_t k = 0; k < 3; ++k) {
                    // The corners lie 61 apart modulo 200, so they are always three different
                    // vertices: triangle 30 gets 10, 71 and 132. As 7 shares no factor with 200,
                    // the first 200 triangles already reach every vertex.
                    part->Indices.push_back((t * 7 + k * 61) % Vertices);
                }
                part->TriangleMaterials.push_back(0);
            }
            part->MarkedTriangles.assign(Triangles, 0);
            model->Parts.push_back(part);
            Game::Mods::GltfPrimitive primitive;
            primitive.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            primitive.TexCoords.assign(3, {0, 0});
            primitive.Indices = {0, 1, 2};
            // The mesh bears the name of its part. Its single triangle has nothing to do with the
            // part's 200 vertices, which are what the frames move.
            gltf.Meshes.push_back({part->Name, {primitive}});
        }
        std::vector<std::string> missing;
        swap = ModelSwap::Create(gltf, *model, missing);
        base = model->GetPartVertices();
        moved = base;
        for (std::size_t p = 0; p < moved.size(); ++p) {
            const float f = static_cast<float>(p);
            // Part 0 has no turn and no stretch in z, but its 1.1 by 0.9 scale and the 0.5 shift
            // still move it, so it does not equal the base pose either. Part 10 turns by 1 radian,
            // stretches z by 1.1 and shifts by (10, -10, 0.5).
            Matrix4x4 map = Matrix4x4::CreateRotationZ(0.1f * f) * Matrix4x4::CreateScale(1.1f, 0.9f, 1 + 0.01f * f) *
                            Matrix4x4::CreateTranslation({f, -f, 0.5f});
            map.M21 += 0.2f; // a shear
            for (Vector3& v : moved[p]) {
                v = Vector3::Transform(v, map);
            }
        }
        modelKeep = model;
    }

    // Create receives the model by reference, which carries no ownership, so this pointer keeps it
    // alive. Being declared before swap, it is destroyed after it.
    std::shared_ptr<const Formats::Model> modelKeep;
    std::shared_ptr<ModelSwap> swap;
    std::vector<std::vector<Vector3>> base;
    std::vector<std::vector<Vector3>> moved;
};

void Run(benchmark::State& state, bool animated) {
    PoseBench bench;
    const auto& frame = animated ? bench.moved : bench.base;
    // Read after the bench is built, so the allocations of the set-up are left out.
    const std::int64_t before = Bench::AllocationCount();
    for (auto _ : state) {
        bench.swap->Pose(frame, 0);
        benchmark::DoNotOptimize(bench.swap->Transforms.data());
    }
    // An average over all passes: a single allocation in 1000 calls shows as 0.001, which is still
    // above the limit of 0. The max avoids a division by zero when there were no iterations.
    state.counters["allocations_per_call"] = static_cast<double>(Bench::AllocationCount() - before) /
                                             static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_PoseMoved(benchmark::State& state) { Run(state, true); }
void BM_PoseBase(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_PoseMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoseBase)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        for (const auto& [name, goal] : {std::pair{"BM_PoseMoved", 120.0}, std::pair{"BM_PoseBase", 3.0}}) {
            const Bench::Results::Entry* entry = results.Find(name);
            // A benchmark filter on the command line can leave an entry out; that is reported and
            // the other one is still judged.
            if (entry == nullptr) {
                std::printf("%s: not measured in this run\n", name);
                continue;
            }
            // Results are in nanoseconds and the goals in microseconds: 95,000 becomes 95 and
            // meets the goal of 120.
            const double micros = entry->Nanoseconds / 1000.0;
            Bench::PrintVerdict(fmt::format("{}: {:.2f} us a call (goal at most {:.0f})", name, micros, goal),
                                micros <= goal);
            Bench::PrintCounterAtMost(results, fmt::format("{} allocations", name), name, "allocations_per_call", 0);
        }
    });
}
