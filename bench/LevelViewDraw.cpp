// One frame of the level view's draws into the real draw queue (no device): 40 arenas, each with
// 8 triangle groups drawing 16 materials (13 still textures and 3 animated ones), every arena
// visible. The level, its groups, the material resolver and the view are built once; each
// iteration queues the frame and empties the queue.

#include "formats/data/QorData.h"
#include "game/level/LevelData.h"
#include "game/level/MaterialResolver.h"
#include "game/level/TriangleGroups.h"
#include "game/scripts/AnimatedTextures.h"
#include "game/views/LevelView.h"

#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/RecordingRenderTarget.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Qor;

// One arena gets 8 * 16 * 2 = 256 triangles with three vertices of their own each, so 768
// vertices; the whole level has 40 * 256 = 10240 triangles. Raising these counts is bounded by the
// 16-bit vertex indices and node count that ViewArena casts to.
constexpr int ArenaCount = 40;
constexpr int GroupsPerArena = 8;
constexpr int MaterialsPerArena = 16;
constexpr int AnimatedPerArena = 3;
constexpr int TrianglesPerBatch = 2;

// The one source of texture names: the texture table, the geometry's material list and the
// SetFrame calls must agree on them. Every arena uses the same sixteen, TEX0 to TEX15.
std::string MaterialName(int m) {
    return "TEX" + std::to_string(m);
}

// Triangles side by side in the plane z = 0, none overlapping another, so all are decal layer 0.
Authoring::ArenaFixture ViewArena(int index) {
    Authoring::ArenaFixture arena;
    arena.Name = "AR" + std::to_string(index);
    arena.Colours = Tests::DataFolderBuilder::ArenaColours(static_cast<std::uint8_t>(index));
    for (int m = 0; m < MaterialsPerArena; ++m) {
        // The last three materials are the animated ones: 16 - 3 = 13, so TEX13, TEX14 and TEX15.
        // Scene's constructor repeats this range.
        const bool animated = m >= MaterialsPerArena - AnimatedPerArena;
        // A still picture takes 16 * 16 = 256 bytes and an animated one four times that, 1024,
        // matching the sizes given to the record writers below.
        const Authoring::Bytes pixels(static_cast<std::size_t>(16 * 16 * (animated ? 4 : 1)), static_cast<std::uint8_t>(m + 1));
        arena.Textures.push_back(animated ? Authoring::TextureTableEntry{MaterialName(m), 0x10000, 0,
                                                                     Authoring::AnimatedRecord(4, 16, 16, pixels)}
                                          : Authoring::TextureTableEntry{MaterialName(m), 0, 0,
                                                                     Authoring::PictureRecord(16, 16, pixels)});
        // Pushed in the order of m, so a triangle's material number m is also the index of its
        // name here.
        arena.Geometry.Materials.push_back(MaterialName(m));
    }
    int t = 0;
    for (int g = 1; g <= GroupsPerArena; ++g) {
        for (int m = 0; m < MaterialsPerArena; ++m) {
            for (int k = 0; k < TrianglesPerBatch; ++k, ++t) {
                // Each triangle is one unit wide and starts two units after the last, which leaves
                // a gap of one between neighbours.
                const auto x = static_cast<float>(t * 2);
                // Taken before the insert, so it is the index of the first of the three new
                // vertices: triangle t starts at 3 * t, at most 765.
                const auto v = static_cast<std::int16_t>(arena.Geometry.Vertices.size());
                arena.Geometry.Vertices.insert(arena.Geometry.Vertices.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
                // The group number goes into the top byte of the last field: group 3 gives
                // 0x03000000.
                arena.Geometry.Triangles.push_back(Authoring::TriangleFixture{
                    v, static_cast<std::int16_t>(v + 1), static_cast<std::int16_t>(v + 2), static_cast<std::int16_t>(m),
                    {0, 0, 16, 0, 0, 16}, g << 24});
            }
        }
    }
    // A single node holds the whole arena, with its normal along z like the triangles' plane. Its
    // count is read from t after the loops, so it is 256.
    Authoring::NodeFixture root;
    root.Normal = {0, 0, 1};
    root.FirstCount = static_cast<std::uint16_t>(t);
    arena.Geometry.Nodes = {root};
    return arena;
}

struct Scene {
    Scene() {
        Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
        // The tiny level only supplies the rest of the fixture; its own arenas, objects and script
        // arenas go, so that the item count comes from the generated arenas alone.
        level.Arenas.clear();
        level.Description.Arenas.clear(); // no records: every arena is visible by default
        level.Objects.clear();
        level.Scripts.Arenas.clear();
        for (int i = 0; i < ArenaCount; ++i) {
            level.Arenas.push_back(ViewArena(i));
            level.Scripts.Arenas.push_back({level.Arenas.back().Name, "", {}});
        }
        // The level has to be written to the builder's folder before LevelData reads it from
        // there.
        Builder.Level(level);
        Level = std::make_shared<Game::Level::LevelData>(Formats::QorData(Builder.Root()), 3);
        auto groups = std::make_shared<Game::Level::TriangleGroups>(Level);
        auto resolver = std::make_shared<Game::Level::MaterialResolver>(Target, Level->Dti,
                                                                         Engine::Render::Shading::Enhanced, nullptr);
        resolver->PreloadLevel(*Level);
        View = std::make_unique<Game::Level::LevelView>(Target, Level, groups, Engine::Render::Shading::Enhanced,
                                                         resolver);
        for (const auto& arena : Level->Arenas) {
            // Frames are set once here, and the timed loops do not advance them, so each iteration
            // draws the same animation state.
            for (int m = MaterialsPerArena - AnimatedPerArena; m < MaterialsPerArena; ++m) {
                Animated.SetFrame(arena->Name, MaterialName(m), Game::Scripts::AnimatedTextures::SelectFrame, 2, 1);
            }
        }
    }

    // Members are destroyed in reverse order, so View goes before the Level and Target it was
    // built with.
    Tests::DataFolderBuilder Builder;
    Tests::RecordingRenderTarget Target;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::unique_ptr<Game::Level::LevelView> View;
    // Answers 4 for any pair of names, the frame count ViewArena gives its animated records.
    Game::Scripts::AnimatedTextures Animated{[](const std::string&, const std::string&) { return 4; }};
};

// The scene is built ahead of the loop and so stays out of the timing, though the library may call
// this function several times while it settles on an iteration count.
void DrawLevel(benchmark::State& state) {
    Scene scene;
    std::size_t items = 0;
    for (auto _ : state) {
        scene.View->Draw({}, scene.Animated, "AR0");
        items = scene.Target.Queue.MainList().size();
        benchmark::DoNotOptimize(scene.Target.Queue.MainList().data());
        // Without this the queue would grow by a frame per iteration, and items would count all
        // frames so far. The size is therefore read before it, and the clearing is part of the
        // measured time.
        scene.Target.Queue.ClearMainList();
    }
    state.counters["items"] = static_cast<double>(items);
}

// The same frame through the scripts' active list, every arena named, the camera in the first.
void DrawActiveList(benchmark::State& state) {
    Scene scene;
    // Collected ahead of the loop, so the timing covers drawing from the list but not building it.
    std::vector<std::string> names;
    for (const auto& arena : scene.Level->Arenas) {
        names.push_back(arena->Name);
    }
    std::size_t items = 0;
    for (auto _ : state) {
        scene.View->Draw(names, scene.Animated, "AR0");
        items = scene.Target.Queue.MainList().size();
        benchmark::DoNotOptimize(scene.Target.Queue.MainList().data());
        scene.Target.Queue.ClearMainList();
    }
    // The size of the last frame, not a sum over iterations, so it can be compared directly with
    // DrawLevel's counter.
    state.counters["items"] = static_cast<double>(items);
}

BENCHMARK(DrawLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawActiveList)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
