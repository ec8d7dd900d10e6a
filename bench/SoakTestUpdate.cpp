// The level soak test's step (SoakTest::Update, tour off) on a level of 4 arenas, each the
// benchmarks' compiled level (LevelArena.h: rooms on storeys, about 24,000 triangles; the header
// lists its triangle, node and plane counts), laid out in a 2 x 2 grid, with 200 objects on spots
// of their room floors of which 20 are closed connecting doors. The player walks back and forth
// along the first row of rooms of the ground storey of the first arena, through its corridors and
// over the crates on the way, a hop of ten steps in the air every second. Nothing is reported on the way.
// Goal: at most 10 us per step on one core, under 0.1% of a 1/60 s step.

#include "bench/BenchRuntime.h"
#include "bench/LevelArena.h"
#include "game/collision/Bsp.h"
#include "game/devtools/SoakTest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qor;
using Bench::LevelArena;

constexpr std::int32_t GridColumns = 2;
constexpr std::int32_t GridRows = 2;
constexpr float ArenaWidth = 200;
constexpr float ArenaDepth = 140;
constexpr std::int32_t ObjectCount = 200;
constexpr std::int32_t DoorCount = 20;
constexpr std::int32_t StepsPerWalk = 2 * 4 * 1000;
// The line the first row of rooms and its corridors share, and a height below their ceilings.
constexpr float WalkY = 32;
constexpr float UnderCeiling = 6;

std::string ArenaName(std::int32_t column, std::int32_t row) {
    return "AR" + std::to_string(row * GridColumns + column);
}

Vector3 ArenaOffset(std::int32_t column, std::int32_t row) {
    return {static_cast<float>(column) * ArenaWidth, static_cast<float>(row) * ArenaDepth, 0};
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
            arena.Geometry = LevelArena::Get().Geometry(ArenaOffset(column, row));
            level.Arenas.push_back(arena);
            level.Description.Arenas.push_back({arena.Name, 0.0f, {}});
            level.Scripts.Arenas.push_back({arena.Name, "", {}});
        }
    }
    return level;
}

// The walk's point and whether the player stands on the floor there.
struct WalkStep {
    Vector3 Position;
    bool OnGround = true;
};

// From the westmost to the eastmost spot of the ground storey's first row and back.
std::vector<WalkStep> Walk() {
    float west = std::numeric_limits<float>::max();
    float east = -west;
    for (const Vector3& spot : LevelArena::Get().Layout.Spots) {
        if (spot.Z == 0 && spot.Y < 2 * WalkY) {
            west = std::min(west, spot.X);
            east = std::max(east, spot.X);
        }
    }
    const float pace = (east - west) / (StepsPerWalk / 2);
    Game::Collision::Bsp tree(LevelArena::Get().Arena);
    std::vector<WalkStep> steps;
    for (std::int32_t k = 0; k < StepsPerWalk; ++k) {
        const std::int32_t out = k < StepsPerWalk / 2 ? k : StepsPerWalk - k;
        const std::int32_t hop = k % 60;
        const bool air = hop < 10;
        const float lift = air ? 0.1f * static_cast<float>(hop * (10 - hop)) : 0.0f;
        // Over the crates on the way, not through them.
        const float x = west + pace * static_cast<float>(out);
        Vector3 floor;
        tree.RayCast({x, WalkY, UnderCeiling}, {x, WalkY, -1}, Game::Collision::Bsp::FloorMode, floor, 0);
        steps.push_back({{x, WalkY, floor.Z + lift}, !air});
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
        object->Position = LevelArena::Get().Spot(static_cast<std::size_t>(i)) + ArenaOffset(column, row);
        if (i % (ObjectCount / DoorCount) == 0) {
            object->Flags |= Game::Scripts::ScriptRuntime::DoorFlag;
            object->DoorState = 8;
            object->Connects = ArenaName((column + 1) % GridColumns, row);
        }
        runtime.Objects.push_back(object);
    }
    runtime.ShownArenaList = {ArenaName(1, 0)};
    Game::SoakTest test(*session.Level, *session.Space, false, 60);
    auto& player = *session.Player;
    float t = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        const WalkStep& step = walk[k];
        k = (k + 1) % walk.size();
        player.position = step.Position;
        player.on_ground = step.OnGround;
        runtime.CurrentArena = ArenaName(0, 0);
        t += Game::SoakTest::StepSeconds;
        test.Update(player, runtime, *session.Space, t);
    }
    // The walk stays clean: "problems 0" ends the report.
    const std::string report = test.Report(runtime, player, t);
    state.counters["problems"] = static_cast<double>(std::stoi(report.substr(report.rfind(' ') + 1)));
}
BENCHMARK(BM_SoakTestStep);

} // namespace

int main(int argc, char** argv) {
    return LevelArena::Run(argc, argv, {{"level", LevelArena::Get().Arena.get()}});
}
