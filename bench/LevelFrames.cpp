// Frames of the level view on the large compiled level at 1280 x 720, drawn through the real
// renderer into a shown window (the swapchain is acquired and presented as in the game), with
// the camera walking a fixed path through the rooms of all three storeys.
//
// The level: "rooms on storeys" of seed 1 at the large size (LevelLayouts::LargeSized: 16 rooms
// on three storeys, about 37,000 triangles; the header lists its figures), its seven materials
// textured with 64 x 64 patterns, a sky panorama behind it, Original look. Its geometry is too
// large for a level file's 16-bit triangle numbers, so the benchmark loads a data folder whose
// one arena holds the same materials and textures and puts the compiled arena in its place.
//
// Each frame queues the level view's draws and renders. Its own work is the frame's wall time
// from queueing to the end of its GPU work (the renderer waits for every frame here) less the
// present wait: acquiring the swapchain image. BM_LevelFrames reports p50 and p99 of both in
// milliseconds; BM_LevelFramesPipelined renders as the game does, without waiting for each frame,
// and counts the wait for the previous frame as present wait; BM_EmptyFrames draws neither level
// nor sky, the fixed cost of a frame. all_threads_cpu_ms is the CPU time of every thread a frame,
// the rasteriser's included, which depends less on the machine's load than the wall times.
// Run it under an X server:
//
//   DISPLAY=:61 SDL_VIDEO_DRIVER=x11 VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
//       build/rel/bench/bench_LevelFrames --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "bench/Comparison.h"
#include "bench/LevelArena.h"
#include "bench/ThreadClock.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/level/LevelData.h"
#include "game/level/MaterialResolver.h"
#include "game/level/TriangleGroups.h"
#include "game/scripts/AnimatedTextures.h"
#include "game/viewer/Viewer.h"
#include "game/views/CameraView.h"
#include "game/views/LevelView.h"
#include "game/views/RendererTarget.h"
#include "runtime/core/Stopwatch.h"

#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Qor;

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Frames = 600;
constexpr int TextureSize = 64;
constexpr float EyeHeight = 2.5f;
constexpr float FieldOfView = 60.0f;
constexpr int SkyWrap = 256;
constexpr int SkyHeight = 64;
const std::string ArenaName = "LARGE";

const Authoring::LevelLayout& Layout() { return Bench::LevelArena::Large().Layout; }
const Formats::Arena& Compiled() { return *Bench::LevelArena::Large().Arena; }

// A 64 x 64 pattern of its own for each material, so that a wrong texture shows.
Authoring::TextureTableEntry MaterialTexture(const std::string& name, int index) {
    Authoring::Bytes pixels(TextureSize * TextureSize);
    for (std::size_t p = 0; p < pixels.size(); ++p) {
        const std::size_t x = p % TextureSize;
        const std::size_t y = p / TextureSize;
        pixels[p] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2 == 0 ? 16 : 96) + index * 4 + (x ^ y) % 4);
    }
    return {name, 0, 0, Authoring::PictureRecord(TextureSize, TextureSize, pixels)};
}

// One arena of the compiled arena's materials with their textures, a single triangle of
// geometry, and a sky panorama in the description.
Tests::LevelFixture FolderLevel() {
    Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
    level.Description.Arenas = {{ArenaName, 0.0f, {}}};
    level.Description.StartArena = 0;
    level.Description.WrapWidth = SkyWrap;
    level.Description.SkyHeight = SkyHeight;
    level.Description.HorizonRow = SkyHeight / 2;
    level.Description.Sky.resize(static_cast<std::size_t>((SkyWrap + 4) * SkyHeight));
    for (std::size_t p = 0; p < level.Description.Sky.size(); ++p)
        level.Description.Sky[p] = static_cast<std::uint8_t>(160 + (p / (SkyWrap + 4)) / 4);
    Authoring::ArenaFixture arena = level.Arenas[0];
    arena.Name = ArenaName;
    arena.Textures.clear();
    arena.Geometry.Materials = Compiled().Materials;
    for (std::size_t m = 0; m < Compiled().Materials.size(); ++m)
        arena.Textures.push_back(MaterialTexture(Compiled().Materials[m], static_cast<int>(m)));
    level.Arenas = {arena};
    level.Scripts.Arenas = {{ArenaName, "", {}}};
    return level;
}

// The loaded arena with the compiled geometry in place of its own.
std::shared_ptr<const Formats::Arena> LargeArena(const Formats::Arena& loaded) {
    auto arena = std::make_shared<Formats::Arena>(Compiled());
    arena->Name = loaded.Name;
    arena->PaletteRgb = loaded.PaletteRgb;
    arena->TextureTable = loaded.TextureTable;
    return arena;
}

// The camera's path: a run of points on the room floors, every room in turn.
std::vector<Vector3> Waypoints() {
    std::vector<Vector3> points;
    const std::vector<Vector3>& spots = Layout().Spots;
    const std::size_t step = std::max<std::size_t>(spots.size() / 24, 1);
    for (std::size_t i = 0; i < spots.size(); i += step)
        points.push_back(spots[i] + Vector3{0, 0, EyeHeight});
    return points;
}

// Frame f of the walk: along the waypoints, looking ahead to the next one and turning slowly.
Engine::Render::View CameraAt(const std::vector<Vector3>& path, int frame) {
    const float along = static_cast<float>(frame) / static_cast<float>(Frames) * static_cast<float>(path.size() - 1);
    const auto leg = std::min(static_cast<std::size_t>(along), path.size() - 2);
    const float t = along - static_cast<float>(leg);
    const Vector3 eye = path[leg] + (path[leg + 1] - path[leg]) * t;
    Vector3 ahead = path[leg + 1] - path[leg];
    ahead.Z = 0;
    const float turn = 0.8f * std::sin(static_cast<float>(frame) * 0.05f);
    Vector3 look{ahead.X * std::cos(turn) - ahead.Y * std::sin(turn), ahead.X * std::sin(turn) + ahead.Y * std::cos(turn), 0};
    if (Vector3::Dot(look, look) < 1e-6f)
        look = {1, 0, 0};
    look = Vector3::Normalize(look) + Vector3{0, 0, -0.15f};
    return Game::CameraView::Build(eye, look, {0, 0, 1}, FieldOfView, static_cast<float>(Width) / Height,
                                   Game::CameraView::NearPlane, Game::CameraView::FarPlane)
        .ToRenderView();
}

struct Scene {
    Scene() {
        builder.Level(FolderLevel());
        level = std::make_shared<Game::Level::LevelData>(Formats::QorData(builder.Root()), 3);
        level->Arenas[0] = LargeArena(*level->Arenas[0]);
        level->TriangleFlags[0] = level->Arenas[0]->TriangleFlags;
        window = std::make_unique<Engine::Platform::Window>("QOR", Width, Height, false);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->SetVSync(Engine::Render::VSync::IMMEDIATE);
        target = std::make_unique<Game::Level::RendererTarget>(*renderer);
        groups = std::make_shared<Game::Level::TriangleGroups>(level);
        auto resolver = std::make_shared<Game::Level::MaterialResolver>(*target, level->Dti,
                                                                         Engine::Render::Shading::Original, nullptr);
        resolver->PreloadLevel(*level);
        view = std::make_unique<Game::Level::LevelView>(*target, level, groups, Engine::Render::Shading::Original,
                                                         resolver);
        renderer->Sky = Game::Viewer::SkyFor(*target, *level->Dti);
        renderer->Background = Engine::Render::BackgroundMode::Sky;
    }

    // Queues and renders frame f; returns its wall milliseconds.
    double Frame(int f) {
        const double start = Stopwatch::GetSeconds();
        if (drawLevel)
            view->Draw(arenas, animated, ArenaName);
        renderer->RenderFrame(CameraAt(path, f), {0, 0, 0, 1});
        return (Stopwatch::GetSeconds() - start) * 1000.0;
    }

    Tests::DataFolderBuilder builder;
    std::shared_ptr<Game::Level::LevelData> level;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Game::Level::RendererTarget> target;
    std::shared_ptr<Game::Level::TriangleGroups> groups;
    std::unique_ptr<Game::Level::LevelView> view;
    Game::Scripts::AnimatedTextures animated{[](const std::string&, const std::string&) { return 1; }};
    std::vector<std::string> arenas{ArenaName};
    std::vector<Vector3> path = Waypoints();
    bool drawLevel = true;
};

// The CPU seconds of every thread of the process, the rasteriser's included.
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Draws the walk's frames; waitEveryFrame chooses whether each frame's GPU work ends within it,
// and without the level neither the level view nor the sky is drawn (the frame's fixed cost).
void WalkFrames(benchmark::State& state, bool waitEveryFrame, bool level) {
    Scene scene;
    scene.renderer->WaitEveryFrame = waitEveryFrame;
    scene.drawLevel = level;
    if (!level)
        scene.renderer->Sky.reset();
    for (int f = 0; f < 10; ++f)
        scene.Frame(f); // pipelines, targets and the swapchain made
    std::vector<double> own;
    std::vector<double> present;
    double cpu = 0;
    const double processStart = ProcessSeconds();
    std::int64_t triangles = 0;
    std::int64_t drawCalls = 0;
    for (auto _ : state) {
        for (int f = 0; f < Frames; ++f) {
            const double cpuStart = Bench::ThreadSeconds();
            const double wall = scene.Frame(f);
            cpu += Bench::ThreadSeconds() - cpuStart;
            const double wait = scene.renderer->LastPresentWaitMs;
            own.push_back(wall - wait);
            present.push_back(wait);
            triangles += scene.renderer->LastTriangles;
            drawCalls += scene.renderer->LastDrawCalls;
        }
    }
    const auto frames = static_cast<double>(own.size());
    state.counters["all_threads_cpu_ms"] = (ProcessSeconds() - processStart) * 1000.0 / frames;
    state.counters["own_p50_ms"] = Percentile(own, 0.50);
    state.counters["own_p99_ms"] = Percentile(own, 0.99);
    state.counters["present_p50_ms"] = Percentile(present, 0.50);
    state.counters["present_p99_ms"] = Percentile(present, 0.99);
    state.counters["main_cpu_ms"] = cpu * 1000.0 / frames;
    state.counters["draw_calls"] = static_cast<double>(drawCalls) / frames;
    state.counters["triangles"] = static_cast<double>(triangles) / frames;
}

void BM_LevelFrames(benchmark::State& state) {
    WalkFrames(state, true, true);
}
BENCHMARK(BM_LevelFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LevelFramesPipelined(benchmark::State& state) {
    WalkFrames(state, false, true);
}
BENCHMARK(BM_LevelFramesPipelined)->Iterations(1)->Unit(benchmark::kMillisecond);

// Clearing the targets and presenting alone.
void BM_EmptyFrames(benchmark::State& state) {
    WalkFrames(state, true, false);
}
BENCHMARK(BM_EmptyFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string LoadNow() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    return fmt::format("{:.2f} {:.2f} {:.2f}", load[0], load[1], load[2]);
}

} // namespace

int main(int argc, char** argv) {
    std::set<std::array<float, 4>> planes;
    for (const Formats::Arena::Node& node : Compiled().Nodes)
        planes.insert({node.Normal.X, node.Normal.Y, node.Normal.Z, node.D});
    benchmark::AddCustomContext("arena large", fmt::format("{} triangles, {} nodes, {} planes", Compiled().TriangleCount(),
                                                           Compiled().Nodes.size(), planes.size()));
    benchmark::AddCustomContext("load at start", LoadNow());
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        std::printf("load average now: %s\n", LoadNow().c_str());
        const std::string frames = "BM_LevelFrames/iterations:1";
        Bench::PrintCounterAtMost(results, "level frame p50", frames, "own_p50_ms", 6.0);
        Bench::PrintCounterAtMost(results, "level frame p99", frames, "own_p99_ms", 10.0);
        for (const char* name : {"BM_LevelFrames/iterations:1", "BM_LevelFramesPipelined/iterations:1",
                                 "BM_EmptyFrames/iterations:1"}) {
            const Bench::Results::Entry* entry = results.Find(name);
            if (entry == nullptr || !entry->Counters.contains("present_p50_ms"))
                continue;
            std::printf("%s present wait beside it: p50 %.2f ms, p99 %.2f ms\n", name,
                        entry->Counters.at("present_p50_ms"), entry->Counters.at("present_p99_ms"));
        }
    });
}
