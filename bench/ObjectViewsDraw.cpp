// One frame of the object, rope and effects views on the renderer of a hidden window (software
// Vulkan under Xvfb): 150 objects of one 200-triangle model (4 parts, 2 textured materials, a
// two-frame animation blended at 0.5) standing on the first 150 spots of the room floors of the
// benchmarks' compiled level (LevelArena.h; the header lists its triangle, node and plane
// counts), which is the runtime's current arena; 600 debris tetrahedra, 96 sparks of a 4-frame
// 16 x 16 sprite, 20 twisters with full 5-point ribbons and 50 rope objects of 4 rope points laid
// out on a 140 x 90 area around the objects' centre; the camera 105 units before that centre and
// 40 above it, looking at it.
// Measured: the thread CPU time of the views' Draw calls; the frame is rendered afterwards. The
// output ends with the heap allocations of the object view's draws per frame (after the first
// frame, which makes the layouts) beside its goal of none.

#include "bench/AllocationCounter.h"
#include "bench/Comparison.h"
#include "bench/LevelArena.h"
#include "bench/ThreadClock.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/scripts/behaviours/Twister.h"
#include "game/views/CameraView.h"
#include "game/views/FrameBlend.h"
#include "game/views/EffectsView.h"
#include "game/views/ObjectView.h"
#include "game/views/RendererTarget.h"
#include "game/views/RopeView.h"

#include "tests/game/views/ObjectViewsFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;
using Game::Objects::QorObject;

constexpr int TargetWidth = 640;
constexpr int TargetHeight = 480;
constexpr int Columns = 15;
constexpr int Rows = 10;
constexpr int ObjectCount = Columns * Rows;
constexpr float Spacing = 10.0f;

// The first spots of the level, in room order.
Vector3 ObjectSpot(int k) {
    return Bench::LevelArena::Get().Layout.Spots[static_cast<std::size_t>(k)];
}

Vector3 ObjectsCentre() {
    Vector3 sum;
    for (int k = 0; k < ObjectCount; ++k) {
        sum = sum + ObjectSpot(k);
    }
    return sum * (1.0f / ObjectCount);
}

// The corner of the area the effects are laid out on.
Vector3 GridCorner() {
    return ObjectsCentre() - Vector3((Columns - 1) * Spacing / 2, (Rows - 1) * Spacing / 2, 0);
}
constexpr int PartCount = 4;
constexpr int TrianglesPerPart = 50;

Tests::LevelFixture BenchLevel() {
    Tests::LevelFixture level = Tests::ViewsLevel();
    level.Arenas[0].Geometry = Bench::LevelArena::Get().Geometry();
    return level;
}

// 4 parts of 50 triangles, STONE and WMIBTEX (material 2) alternating, with five model points.
std::shared_ptr<Formats::Model> BenchModel() {
    std::vector<std::vector<std::int32_t>> parts;
    for (int p = 0; p < PartCount; ++p) {
        std::vector<std::int32_t> materials;
        for (int t = 0; t < TrianglesPerPart; ++t) {
            materials.push_back(t % 2 == 0 ? Tests::Stone : 2);
        }
        parts.push_back(materials);
    }
    auto model = Tests::PartsModel(parts);
    model->Materials.push_back("WMIBTEX");
    model->Points = {{0, 0, 0}, {0, 0, 4}, {1, 0, 4}, {0, 1, 4}, {1, 1, 4}};
    return model;
}

struct ViewsBench {
    ViewsBench()
        : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto),
          target(renderer), rig(BenchLevel()) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        resolver = std::make_shared<Game::Level::MaterialResolver>(target, rig.Level->Dti,
                                                                   Engine::Render::Shading::Original, nullptr);
        objects = std::make_unique<Game::Objects::ObjectView>(target, resolver);
        ropes = std::make_unique<Game::Objects::RopeView>(target, *rig.Level);
        effects = std::make_unique<Game::Objects::EffectsView>(target, resolver, *rig.Level, 0);
        Scripts().CurrentArena = "HALL";
        arena = Scripts().CurrentArena;
        palette = Game::Level::PaletteSet::For(*rig.Level, arena);
        BuildScene();
        const Vector3 centre = ObjectsCentre();
        const Vector3 eye{centre.X, GridCorner().Y - 60, centre.Z + 40};
        camera = Game::CameraView::Build(eye, Vector3::Normalize(centre - eye), {0, 0, 1}, 60,
                                         static_cast<float>(TargetWidth) / TargetHeight,
                                         Game::CameraView::NearPlane, Game::CameraView::FarPlane);
        view = camera.ToRenderView();
    }

    Game::Scripts::ScriptRuntime& Scripts() { return *rig.Runtime; }

    void BuildScene() {
        model = BenchModel();
        // The two frames: the stored vertices and the same raised by 2; drawn halfway.
        frame = model->GetPartVertices();
        for (auto& part : frame) {
            for (Vector3& vertex : part) {
                vertex.Z += 0.5f * 2.0f;
            }
        }
        for (int k = 0; k < ObjectCount; ++k) {
            auto object = std::make_shared<QorObject>();
            object->Model = model;
            object->Arena = arena;
            object->Position = ObjectSpot(k);
            gridObjects.push_back(object);
            worlds.push_back(Matrix4x4::CreateScale(0.15f, 0.15f, 0.15f) * Matrix4x4::CreateTranslation(object->Position));
        }
        const Vector3 centre = ObjectsCentre();
        const Vector3 corner = GridCorner();
        Scripts().Debris->Spawn(arena, centre + Vector3(0, 0, 5), 600, 1, 64, 16, 1, 0);
        for (int k = 0; k < 96; ++k) {
            auto spark = std::make_shared<Game::Scripts::Effects::Effect>();
            spark->kind = Game::Scripts::Effects::SparkKind;
            spark->arena = arena;
            spark->name = "SPARK";
            spark->frameCount = 4;
            spark->position = corner + Vector3((k % 12) * 12.0f, (k / 12) * 11.0f, 8);
            spark->scale = 256;
            spark->remaining = static_cast<float>(k % 16);
            Scripts().Effects->effects.push_back(spark);
        }
        for (int k = 0; k < 20; ++k) {
            const Vector3 start = corner + Vector3(k * 7.0f, 20, 3);
            auto twister = std::make_shared<Game::Scripts::Twister>(Scripts().Services(), arena, start, 0.0f);
            for (int p = 0; p < 5; ++p) {
                twister->ribbon->Push(corner + Vector3(k * 7.0f + p, 20, 3 + p * 0.5f));
            }
            Scripts().Items->twisters.push_back(twister);
        }
        for (int k = 0; k < 50; ++k) {
            auto rope = std::make_shared<QorObject>();
            rope->Model = model;
            rope->Arena = arena;
            rope->Position = corner + Vector3((k % 10) * 14.0f, (k / 10) * 18.0f + 5, 10);
            rope->RopeMask = Game::Objects::RopeView::PerPointMask;
            for (int p = 0; p < 4; ++p) {
                rope->RopePoints[static_cast<std::size_t>(p)] = rope->Position + Vector3(p - 1.5f, 0, 15);
            }
            rope->RopeColor = 200;
            ropeObjects.push_back(rope);
        }
    }

    // The views' CPU time for one frame; the frame is rendered afterwards.
    double DrawFrame() {
        const double start = ThreadSeconds();
        const std::int64_t allocationsBefore = Bench::AllocationCount();
        for (std::size_t k = 0; k < gridObjects.size(); ++k) {
            objects->Draw(*gridObjects[k], palette, worlds[k], frame);
        }
        objectAllocations += Bench::AllocationCount() - allocationsBefore;
        const double afterObjects = ThreadSeconds();
        ropes->Draw(ropeObjects, blend, arena);
        const double afterRopes = ThreadSeconds();
        effects->Draw(Scripts(), camera, 0.5f, arena);
        const double end = ThreadSeconds();
        const double seconds = end - start;
        objectSeconds += afterObjects - start;
        ropeSeconds += afterRopes - afterObjects;
        effectSeconds += end - afterRopes;
        renderer.RenderFrame(view, {0, 0, 0, 1});
        return seconds;
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    Game::Level::RendererTarget target;
    Game::Scripts::RuntimeTests::RuntimeRig rig;
    std::shared_ptr<Game::Level::MaterialResolver> resolver;
    std::unique_ptr<Game::Objects::ObjectView> objects;
    std::unique_ptr<Game::Objects::RopeView> ropes;
    std::unique_ptr<Game::Objects::EffectsView> effects;
    std::string arena;
    Game::Level::PaletteSet palette;
    std::shared_ptr<Formats::Model> model;
    Game::Objects::PartMeshes frame;
    std::vector<std::shared_ptr<QorObject>> gridObjects;
    std::vector<Matrix4x4> worlds;
    std::vector<std::shared_ptr<QorObject>> ropeObjects;
    Game::FrameBlend blend{false};
    double objectSeconds = 0;
    double ropeSeconds = 0;
    double effectSeconds = 0;
    std::int64_t objectAllocations = 0;
    Game::CameraView camera;
    Engine::Render::View view;
};

void BM_ObjectViewsFrame(benchmark::State& state) {
    ViewsBench bench;
    bench.DrawFrame(); // layouts, materials and uploads
    bench.objectSeconds = bench.ropeSeconds = bench.effectSeconds = 0;
    bench.objectAllocations = 0;
    for (auto _ : state) {
        state.SetIterationTime(bench.DrawFrame());
    }
    // The mean milliseconds of each view per frame, and the items of the last frame.
    const double frames = static_cast<double>(state.iterations());
    state.counters["objects_ms"] = bench.objectSeconds * 1e3 / frames;
    state.counters["ropes_ms"] = bench.ropeSeconds * 1e3 / frames;
    state.counters["effects_ms"] = bench.effectSeconds * 1e3 / frames;
    state.counters["items"] = static_cast<double>(bench.renderer.LastDrawCalls);
    state.counters["object_allocations_per_frame"] = static_cast<double>(bench.objectAllocations) / frames;
}
BENCHMARK(BM_ObjectViewsFrame)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Bench::LevelArena::AddContext("level", *Bench::LevelArena::Get().Arena);
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        // Per frame and object the object view allocates nothing of its own.
        Bench::PrintCounterAtMost(results, "object view allocations", "BM_ObjectViewsFrame/iterations:1000/manual_time",
                                  "object_allocations_per_frame", 0);
    });
}
