// The level screen on software Vulkan: building a level screen (each after the previous one was
// released and its renderer resources freed), and one frame of Viewer::Update with 1/60 s, the
// render included, with the current and the second arena in sight. Hidden window, off-screen
// target 1280 x 720, Original look unless QOR_BENCH_ENHANCED is set.
//
// The build's level: the largest compiled level, the "rooms on storeys" layout of seed 1 in its
// large size (three storeys, about 37,000 triangles) as one arena, its seven materials textures
// of the level's texture archive as the demo campaign's are (64 x 64 patterns, the ceiling's of 8
// frames); 50 placed objects of 10 types with 12-triangle box models on spots of its room floors.
// A second build runs on the demo campaign's largest level, in the data folder that
// qor-demo-data writes.
//
// The frame's level: 4 arenas, each the benchmarks' compiled level (LevelArena.h: rooms on
// storeys, about 24,000 triangles; the header lists its triangle, node and plane counts), side by
// side 250 units apart; 100 textures of 64 x 64, 25 per arena, given to runs of four triangles in
// turn; 200 placed objects of 10 types with 12-triangle box models, 50 in each arena on spots of
// its room floors; the player starts on a spot of arena 0 and arena 1 is shown as the second
// arena.
//
// Run it under an X server (the tests' Xvfb) with LP_NUM_THREADS=8; p50, p95 and p99 are
// reported as counters in milliseconds, from the times of the single iterations, and the lines
// after the table set the builds' p50 and p95 beside their goals.

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/GameState.h"
#include "game/run/LoadProgress.h"
#include "game/run/Settings.h"
#include "game/menu/Ui.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/viewer/Viewer.h"
#include "runtime/core/Console.h"
#include "runtime/core/Stopwatch.h"
#include "runtime/core/TextWriter.h"

#include "Comparison.h"
#include "DemoData.h"
#include "LevelArena.h"
#include "runtime/math/Random.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"
#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/PlayerAnimations.h"
#include "fixtures/RuntimeLevelBuilder.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace Qor;

constexpr int ArenaCount = 4;
constexpr float ArenaSpacing = 250.0f;
constexpr int TexturesPerArena = 25;
constexpr int TrianglesPerTexture = 4;
constexpr int TextureSize = 64;
constexpr int ObjectsPerArena = 50;
constexpr int ObjectTypes = 10;

std::string ArenaName(int i) { return fmt::format("A{:02}", i); }
std::string TextureName(int arena, int t) { return fmt::format("T{:02}_{:02}", arena, t); }
std::string TypeName(int t) { return fmt::format("BOX{}", t); }

// A closed box of 12 triangles.
Authoring::ModelFixture BoxModel(float size, const std::string& material = "T00_00") {
    Authoring::ModelFixture model;
    model.FlagWord = 0;
    model.Materials = {material};
    std::vector<Vector3> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back((i & 1) ? size : 0, (i & 2) ? size : 0, (i & 4) ? size : 0);
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    std::vector<Authoring::TriangleFixture> triangles;
    for (const auto& f : faces) {
        for (const auto& [a, b, c] : {std::array{f[0], f[1], f[2]}, std::array{f[0], f[2], f[3]}}) {
            Authoring::TriangleFixture t;
            t.A = static_cast<std::int16_t>(a);
            t.B = static_cast<std::int16_t>(b);
            t.C = static_cast<std::int16_t>(c);
            triangles.push_back(t);
        }
    }
    model.Parts.push_back({"BODY", {}, v, triangles, {0, size, 0, size, 0, size}});
    model.Box = {0, size, 0, size, 0, size};
    return model;
}

Tests::LevelFixture FrameLevel() {
    Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
    for (auto& entry : Tests::PlayerAnimations())
        level.Sprites.push_back(std::move(entry));
    level.Number = 3;
    level.Description.StartArena = 0;
    const Bench::LevelArena& compiled = Bench::LevelArena::Get();
    level.Description.StartPosition = Bench::LevelArena::Point(compiled.Spot(0) + Vector3{0, 0, 1});
    level.Description.Arenas.clear();
    level.Arenas.clear();
    level.Scripts.Arenas.clear();
    for (int i = 0; i < ArenaCount; ++i) {
        Authoring::ArenaFixture arena;
        arena.Name = ArenaName(i);
        arena.Colours = Tests::DataFolderBuilder::ArenaColours(static_cast<std::uint8_t>(i));
        arena.Geometry = compiled.Geometry({ArenaSpacing * static_cast<float>(i), 0, 0});
        arena.Geometry.Materials.clear();
        for (int t = 0; t < TexturesPerArena; ++t) {
            arena.Geometry.Materials.push_back(TextureName(i, t));
            Authoring::Bytes pixels(TextureSize * TextureSize);
            for (std::size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = static_cast<std::uint8_t>((p + static_cast<std::size_t>(t)) & 0xFF);
            arena.Textures.push_back({TextureName(i, t), 0, 0, Authoring::PictureRecord(TextureSize, TextureSize, pixels)});
        }
        for (std::size_t k = 0; k < arena.Geometry.Triangles.size(); ++k)
            arena.Geometry.Triangles[k].Material =
                static_cast<std::int16_t>((k / TrianglesPerTexture) % TexturesPerArena);
        level.Arenas.push_back(std::move(arena));

        Authoring::DtiArenaRecord record{ArenaName(i), 4.0f, {}};
        for (int o = 0; o < ObjectsPerArena; ++o) {
            const Vector3 spot = compiled.Spot(static_cast<std::size_t>(o + 1)) + Vector3{ArenaSpacing * static_cast<float>(i), 0, 0};
            record.Spots.push_back(Tests::PlacementSpot(2, i * ObjectsPerArena + o + 1, TypeName(o % ObjectTypes),
                                                        Bench::LevelArena::Point(spot), 0));
        }
        level.Description.Arenas.push_back(std::move(record));
        level.Scripts.Arenas.push_back({ArenaName(i), "", {}});
    }
    level.Scripts.Templates.clear();
    level.Scripts.ObjectScripts.clear();
    level.Scripts.SpawnScripts.clear();
    for (int t = 0; t < ObjectTypes; ++t)
        level.Scripts.Templates.push_back({TypeName(t), BoxModel(2.0f + static_cast<float>(t) * 0.2f)});
    return level;
}

// The largest compiled level, once per program.
constexpr int MaterialFrames = 8;
constexpr const char* AnimatedMaterial = "CEILING";

// A material's pattern as the demo campaign draws its own: blocks of a few shades with grain.
Authoring::Bytes MaterialPixels(Random& random, int frames) {
    const auto base = static_cast<std::uint8_t>(64 + random.Next(128));
    const int block = 4 << random.Next(3);
    Authoring::Bytes pixels;
    pixels.reserve(static_cast<std::size_t>(TextureSize * TextureSize * frames));
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < TextureSize; ++y) {
            for (int x = 0; x < TextureSize; ++x) {
                const int shade = ((x + f) / block + y / block) % 4 * 6 + random.Next(4);
                pixels.push_back(static_cast<std::uint8_t>(base + shade));
            }
        }
    }
    return pixels;
}

Tests::LevelFixture LargeLevel() {
    Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
    for (auto& entry : Tests::PlayerAnimations())
        level.Sprites.push_back(std::move(entry));
    level.Number = 3;
    const Bench::LevelArena& compiled = Bench::LevelArena::Large();
    const std::vector<Vector3>& spots = compiled.Layout.Spots;
    level.Description.StartArena = 0;
    level.Description.StartPosition = Bench::LevelArena::Point(spots.front() + Vector3{0, 0, 1});
    level.Description.Arenas.clear();
    level.Arenas.clear();
    level.Scripts.Arenas.clear();
    level.Textures.clear();

    Authoring::ArenaFixture arena;
    arena.Name = ArenaName(0);
    arena.Colours = Tests::DataFolderBuilder::ArenaColours(0);
    arena.Geometry = Authoring::GeometryOf(*compiled.Arena);
    Random random(7);
    for (const std::string& name : arena.Geometry.Materials) {
        const bool animated = name == AnimatedMaterial;
        const Authoring::Bytes pixels = MaterialPixels(random, animated ? MaterialFrames : 1);
        level.Textures.push_back({name, animated ? 0x10000 : 0, 0,
                                  animated ? Authoring::AnimatedRecord(MaterialFrames, TextureSize, TextureSize, pixels)
                                           : Authoring::PictureRecord(TextureSize, TextureSize, pixels)});
    }
    level.Arenas.push_back(std::move(arena));

    Authoring::DtiArenaRecord record{ArenaName(0), 4.0f, {}};
    for (int o = 0; o < ObjectsPerArena; ++o) {
        const Vector3 spot = spots[static_cast<std::size_t>(o + 1) * spots.size() / (ObjectsPerArena + 1)];
        record.Spots.push_back(Tests::PlacementSpot(2, o + 1, TypeName(o % ObjectTypes), Bench::LevelArena::Point(spot), 0));
    }
    level.Description.Arenas.push_back(std::move(record));
    level.Scripts.Arenas.push_back({ArenaName(0), "", {}});
    level.Scripts.Templates.clear();
    level.Scripts.ObjectScripts.clear();
    level.Scripts.SpawnScripts.clear();
    for (int t = 0; t < ObjectTypes; ++t)
        level.Scripts.Templates.push_back({TypeName(t), BoxModel(2.0f + static_cast<float>(t) * 0.2f, "CRATE")});
    return level;
}

// Keeps the level screen's lines off the console, all but the triangle count of its load line.
class SilentWriter final : public TextWriter {
public:
    void Write(std::string_view text) override {
        static const std::regex loadLine(R"(^Level \d+: \d+ arenas, (\d+) triangles)");
        std::match_results<std::string_view::const_iterator> match;
        if (std::regex_search(text.begin(), text.end(), match, loadLine))
            Triangles = std::stod(match[1].str());
    }
    void Flush() override {}
    double Triangles = 0;
};

struct Rig {
    // The level written into a data folder of its own.
    explicit Rig(const Tests::LevelFixture& level) : builder(std::in_place) {
        builder->Level(level);
        Start(builder->Root(), level.Number);
    }
    // A level of a data folder written elsewhere.
    Rig(const std::string& root, std::int32_t level) { Start(root, level); }
    ~Rig() { Console::SetOut(nullptr); }

    void Start(const std::string& root, std::int32_t level) {
        window = std::make_unique<Engine::Platform::Window>("QOR", 1280, 720, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = 1280;
        renderer->OffscreenHeight = 720;
        renderer->RenderFrame({}, {0, 0, 0, 1});
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        if (std::getenv("QOR_BENCH_ENHANCED")) {
            settings.Graphics = Engine::Render::Shading::Enhanced;
            renderer->EnhancedLook = true;
        }
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(root), *window, *renderer,
                                              *audio, input, settings, user.Path());
        options.Level = level;
        mark = renderer->Mark();
        Console::SetOut(&silent);
    }

    // Also records the seconds at each progress report, every report forwarded.
    std::shared_ptr<Game::Viewer> Build() {
        marks.clear();
        std::int64_t ticks = 0;
        Game::Flow::LoadProgress progress([this](float) { marks.push_back(Stopwatch::GetSeconds()); },
                                          [&ticks] { return ticks += 10'000'000; });
        return std::make_shared<Game::Viewer>(*ui, options, state, progress);
    }

    std::vector<double> marks;

    // The level screen gone, and everything it made on the renderer.
    void Release(std::shared_ptr<Game::Viewer>& viewer) {
        if (viewer)
            viewer->Leave();
        viewer.reset();
        renderer->ReleaseSince(mark);
    }

    std::optional<Tests::DataFolderBuilder> builder;
    Tests::TempFolder user;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    std::unique_ptr<Game::Menu::Ui> ui;
    Game::Flow::GameState state;
    Game::ViewerOptions options;
    Engine::Render::ResourceMark mark;
    SilentWriter silent;
};

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Builds level screens one after another, each after the last one's release, and gives the
// p50 and p95 of the single builds and the medians of the phases between the progress reports.
void MeasureBuilds(benchmark::State& state, Rig& rig) {
    std::shared_ptr<Game::Viewer> viewer;
    std::vector<double> times;
    std::vector<double> phases[6];
    for (auto _ : state) {
        rig.Release(viewer);
        const double start = Stopwatch::GetSeconds();
        viewer = rig.Build();
        const double seconds = Stopwatch::GetSeconds() - start;
        times.push_back(seconds * 1000.0);
        state.SetIterationTime(seconds);
        // Milliseconds of the phases between the progress reports.
        for (std::size_t i = 0; i < rig.marks.size() && i < std::size(phases); ++i)
            phases[i].push_back(((i == 0 ? rig.marks[0] - start : rig.marks[i] - rig.marks[i - 1])) * 1000.0);
    }
    rig.Release(viewer);
    static const char* PhaseNames[] = {"to_0.06", "to_0.46", "to_0.55", "to_0.86", "to_0.89", "to_1.0"};
    for (std::size_t i = 0; i < std::size(phases); ++i) {
        if (!phases[i].empty())
            state.counters[PhaseNames[i]] = Percentile(phases[i], 0.5);
    }
    state.counters["p50_ms"] = Percentile(times, 0.50);
    state.counters["p95_ms"] = Percentile(times, 0.95);
    state.counters["triangles"] = rig.silent.Triangles;
}

void BM_BuildLevelScreen(benchmark::State& state) {
    Rig rig(LargeLevel());
    MeasureBuilds(state, rig);
}
BENCHMARK(BM_BuildLevelScreen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_BuildDemoLevelScreen(benchmark::State& state) {
    const Bench::DemoData& demo = Bench::DemoData::Get();
    Rig rig(demo.Root(), demo.LargestLevel);
    MeasureBuilds(state, rig);
    state.counters["level"] = demo.LargestLevel;
}
BENCHMARK(BM_BuildDemoLevelScreen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LevelFrame(benchmark::State& state) {
    Rig rig(FrameLevel());
    auto viewer = rig.Build();
    // The second arena, as arena 0's start script shows it, and the first ticks run.
    viewer->Runtime()->SetNeighbourArena(ArenaName(1));
    for (int i = 0; i < 30; ++i)
        viewer->Update(1.0f / 60.0f, nullptr);
    std::vector<double> times;
    for (auto _ : state) {
        const double start = Stopwatch::GetSeconds();
        viewer->Update(1.0f / 60.0f, nullptr);
        const double seconds = Stopwatch::GetSeconds() - start;
        times.push_back(seconds * 1000.0);
        state.SetIterationTime(seconds);
    }
    state.counters["p50_ms"] = Percentile(times, 0.50);
    state.counters["p99_ms"] = Percentile(times, 0.99);
    state.counters["objects"] = static_cast<double>(viewer->Runtime()->Objects.size());
    state.counters["arenas_drawn"] = static_cast<double>(viewer->Runtime()->ActiveArenaList.size());
    state.counters["draw_calls"] = static_cast<double>(rig.renderer->LastDrawCalls);
    rig.Release(viewer);
}
BENCHMARK(BM_LevelFrame)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Bench::LevelArena::AddContext("frame level", *Bench::LevelArena::Get().Arena);
    Bench::LevelArena::AddContext("build level", *Bench::LevelArena::Large().Arena);
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        Bench::PrintCounterAtMost(results, "level screen build p50", "BM_BuildLevelScreen/iterations:20/manual_time",
                                  "p50_ms", 80);
        Bench::PrintCounterAtMost(results, "level screen build p95", "BM_BuildLevelScreen/iterations:20/manual_time",
                                  "p95_ms", 150);
        Bench::PrintCounterAtMost(results, "demo level screen build p95",
                                  "BM_BuildDemoLevelScreen/iterations:20/manual_time", "p95_ms", 150);
    });
}
