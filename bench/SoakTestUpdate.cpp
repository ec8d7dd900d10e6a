// The level soak test's step (SoakTest::Update, tour off) on a level of 12 arenas of 5,000
// triangles each (60,000 in all; the shared bench arena of 50 x 25 tiles, its tree holding four
// triangles per range, its heights spread twenty times so that floors lie apart), laid out in a
// 4 x 3 grid, with 200 objects of which 20 are closed connecting doors. The player walks back and
// forth across the borders of four arenas, a hop of ten steps in the air every second, with the
// current arena following him as the runtime's tracking would. Nothing is reported on the way.
// Goal: at most 10 us per step on one core, under 0.1% of a 1/60 s step.

#include "bench/BenchArena.h"
#include "bench/BenchRuntime.h"
#include "game/devtools/SoakTest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qor;
using Bench::BenchArena;

constexpr std::int32_t Columns = 50;
constexpr std::int32_t Rows = 25;
constexpr std::int32_t GridColumns = 4;
constexpr std::int32_t GridRows = 3;
constexpr float HeightSpread = 20;
constexpr float ArenaWidth = Columns * BenchArena::TileSize;
constexpr float ArenaDepth = Rows * BenchArena::TileSize;
constexpr std::int32_t ObjectCount = 200;
constexpr std::int32_t DoorCount = 20;
constexpr std::int32_t StepsPerWalk = 2 * 4 * 1000; // 0.49 units a step over four arenas and back
constexpr float Pace = 4 * ArenaWidth / (StepsPerWalk / 2);

std::string ArenaName(std::int32_t column, std::int32_t row) {
    return "AR" + std::to_string(row * GridColumns + column);
}

Tests::LevelFixture SoakBenchLevel() {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    level.Arenas.clear();
    level.Description.Arenas.clear();
    level.Scripts.Arenas.clear();
    level.Scripts.ObjectScripts = {};
    level.Scripts.SpawnScripts = {};
    for (std::int32_t row = 0; row < GridRows; ++row) {
        for (std::int32_t column = 0; column < GridColumns; ++column) {
            Authoring::ArenaFixture arena;
            arena.Name = ArenaName(column, row);
            arena.Colours = Tests::DataFolderBuilder::ArenaColours(static_cast<std::uint8_t>(level.Arenas.size()));
            arena.Geometry = BenchArena::Geometry(Columns, Rows);
            for (Vector3& v : arena.Geometry.Vertices)
                v = {v.X + column * ArenaWidth, v.Y + row * ArenaDepth, v.Z * HeightSpread};
            for (Authoring::NodeFixture& node : arena.Geometry.Nodes)
                node.D *= HeightSpread;
            level.Arenas.push_back(arena);
            level.Description.Arenas.push_back({arena.Name, 0.0f, {}});
            level.Scripts.Arenas.push_back({arena.Name, "", {}});
        }
    }
    return level;
}

// The walk's point, the floor's height under it and the arena it lies in.
struct WalkStep {
    Vector3 Position;
    bool OnGround = true;
    std::string Arena;
};

std::vector<WalkStep> Walk() {
    std::vector<WalkStep> steps;
    const float y = 1.5f * ArenaDepth; // the middle row
    for (std::int32_t k = 0; k < StepsPerWalk; ++k) {
        const std::int32_t out = k < StepsPerWalk / 2 ? k : StepsPerWalk - k;
        const float x = 5 + Pace * static_cast<float>(out);
        const auto column = std::min(static_cast<std::int32_t>(x / ArenaWidth), GridColumns - 1);
        const float localX = x - column * ArenaWidth;
        const float localY = y - ArenaDepth;
        const float floor = HeightSpread * Bench::BenchRuntime::FloorAt(localX, localY);
        const std::int32_t hop = k % 60;
        const bool air = hop < 10;
        const float lift = air ? 0.1f * static_cast<float>(hop * (10 - hop)) : 0.0f;
        steps.push_back({{x, y, floor + lift}, !air, ArenaName(column, 1)});
    }
    return steps;
}

void BM_SoakTestStep(benchmark::State& state) {
    const Tests::LevelFixture fixture = SoakBenchLevel();
    const std::vector<WalkStep> walk = Walk();
    Bench::BenchRuntime session(fixture, walk[0].Position);
    auto& runtime = *session.Runtime;
    // The objects spread over the grid; every tenth a closed door to its right-hand neighbour.
    for (std::int32_t i = 0; i < ObjectCount; ++i) {
        auto object = std::make_shared<Game::Objects::QorObject>();
        const std::int32_t column = i % GridColumns;
        const std::int32_t row = (i / GridColumns) % GridRows;
        object->TypeName = i % 10 == 0 ? "DOOR" : "GUARD";
        object->InstanceId = i;
        object->Arena = ArenaName(column, row);
        object->Position = {column * ArenaWidth + 3.0f * static_cast<float>(i), row * ArenaDepth + 50, 1};
        if (i % (ObjectCount / DoorCount) == 0) {
            object->Flags |= Game::Scripts::ScriptRuntime::DoorFlag;
            object->DoorState = 8;
            object->Connects = ArenaName((column + 1) % GridColumns, row);
        }
        runtime.Objects.push_back(object);
    }
    runtime.ShownArenaList = {ArenaName(0, 1)};
    Game::SoakTest test(*session.Level, *session.Space, false, 60);
    auto& player = *session.Player;
    float t = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        const WalkStep& step = walk[k];
        k = (k + 1) % walk.size();
        player.position = step.Position;
        player.on_ground = step.OnGround;
        runtime.CurrentArena = step.Arena;
        t += Game::SoakTest::StepSeconds;
        test.Update(player, runtime, *session.Space, t);
    }
    // The walk stays clean: "problems 0" ends the report.
    const std::string report = test.Report(runtime, player, t);
    state.counters["problems"] = static_cast<double>(std::stoi(report.substr(report.rfind(' ') + 1)));
}
BENCHMARK(BM_SoakTestStep);

} // namespace

BENCHMARK_MAIN();
