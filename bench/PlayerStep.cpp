// One player step of 1/60 s: the player runs forward while turning slowly, so every step makes a
// horizontal move, a vertical move onto the floor and the pit test, and chooses its state with
// the footsteps. The mixer runs over a muted audio engine with a short sound for every name. The
// player is put back where it started when it has gone too far.
//
// Three arenas (the header lists their triangle, node and plane counts):
// - Level: the benchmarks' compiled level (LevelArena.h); the player starts on a spot of a room
//   floor and runs in circles among its walls, pillars and crates, put back after 15 units.
// - Terrain: a flat floor of 100 x 50 tiles of 10 x 10 units, four triangles each, whose tree
//   splits space by vertical planes (halving the longer side of the tiles' rectangle at every
//   level, depth 13) down to one node per tile; a sweep walks only the nodes near the box.
// - BenchArena: the tiled arena, whose tree is balanced by height. Every tile's plane lies within
//   the sweeps' margin of the player's box, so each sweep walks the whole tree: the worst case
//   for the moves, not a typical one. On both floors the player is put back after 150 units.
//
// The step on the level ends the output beside its goal: at most 20 microseconds of real time.

#include "bench/BenchArena.h"
#include "bench/Comparison.h"
#include "bench/LevelArena.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/Sound.h"
#include "engine/platform/Input.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/player/Yelt.h"

#include <benchmark/benchmark.h>

#include "tools/authoring/io/ByteWriter.h"
#include "tools/authoring/geometry/MtoWriter.h"

#include <cstdio>
#include <memory>

namespace {

using namespace Qor;
using Bench::BenchArena;
using Engine::Platform::Action;
using Game::Yelt::Yelt;

constexpr float Dt = 1.0f / 60.0f;
// The goal for one step on the level.
constexpr double StepGoalMicroseconds = 20.0;

std::shared_ptr<const Engine::Audio::Sound> ShortSound() {
    auto sound = std::make_shared<Engine::Audio::Sound>();
    sound->Samples.assign(441, 0.1f);
    sound->Channels = 1;
    sound->Rate = 44100;
    return sound;
}

// The terrain's tree over the tiles [i0, i1) x [j0, j1); returns the index of its root node.
std::int16_t AddTerrain(Authoring::GeometryFixture& geometry, std::int32_t i0, std::int32_t i1, std::int32_t j0,
                        std::int32_t j1) {
    auto index = static_cast<std::int16_t>(geometry.Nodes.size());
    geometry.Nodes.emplace_back();
    if (i1 - i0 == 1 && j1 - j0 == 1) {
        float x = BenchArena::TileSize * static_cast<float>(i0);
        float y = BenchArena::TileSize * static_cast<float>(j0);
        float size = BenchArena::TileSize;
        auto first = static_cast<std::int16_t>(geometry.Vertices.size());
        geometry.Vertices.insert(geometry.Vertices.end(), {{x, y, 0},
                                                           {x + size, y, 0},
                                                           {x + size, y + size, 0},
                                                           {x, y + size, 0},
                                                           {x + size / 2, y + size / 2, 0}});
        auto start = static_cast<std::int16_t>(geometry.Triangles.size());
        for (std::int16_t k = 0; k < 4; ++k) {
            geometry.Triangles.push_back(Authoring::TriangleFixture{static_cast<std::int16_t>(first + k),
                                                                static_cast<std::int16_t>(first + (k + 1) % 4),
                                                                static_cast<std::int16_t>(first + 4), 0, {}, 0});
        }
        Authoring::NodeFixture& node = geometry.Nodes[static_cast<std::size_t>(index)];
        node.Normal = {0, 0, 1};
        node.FirstCount = BenchArena::TrianglesPerTile;
        node.FirstStart = start;
        return index;
    }
    // A plane x = c or y = c without triangles; its front holds the higher half.
    bool alongX = i1 - i0 >= j1 - j0;
    std::int32_t mid = alongX ? (i0 + i1) / 2 : (j0 + j1) / 2;
    std::int16_t front = alongX ? AddTerrain(geometry, mid, i1, j0, j1) : AddTerrain(geometry, i0, i1, mid, j1);
    std::int16_t back = alongX ? AddTerrain(geometry, i0, mid, j0, j1) : AddTerrain(geometry, i0, i1, j0, mid);
    Authoring::NodeFixture& node = geometry.Nodes[static_cast<std::size_t>(index)];
    node.Normal = alongX ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    node.D = -BenchArena::TileSize * static_cast<float>(mid);
    node.Front = front;
    node.Back = back;
    return index;
}

std::shared_ptr<const Formats::Arena> Terrain() {
    Authoring::GeometryFixture geometry;
    geometry.Materials = {"FLOOR"};
    AddTerrain(geometry, 0, BenchArena::DefaultColumns, 0, BenchArena::DefaultRows);
    Authoring::ByteWriter writer;
    Authoring::WriteGeometry(writer, geometry, false);
    Authoring::ByteWriter::Bytes bytes = writer.Take();
    return Formats::Arena::Create("TERRAIN", bytes, 0);
}

constexpr float FloorReach = 150.0f;
constexpr float RoomReach = 15.0f;

Vector3 FloorCentre() {
    return {BenchArena::TileSize * BenchArena::DefaultColumns / 2, BenchArena::TileSize * BenchArena::DefaultRows / 2, 3};
}

void PlayerStep(benchmark::State& state, const std::shared_ptr<const Formats::Arena>& arena, Vector3 centre,
                float reach) {
    Engine::Audio::AudioEngine engine(true);
    auto sound = ShortSound();
    Game::Audio::SoundMixer mixer(engine, [&](const std::string&) -> std::optional<Game::Audio::SoundMixer::Entry> {
        return Game::Audio::SoundMixer::Entry{sound, 32767};
    });
    Game::Collision::ArenaSpace space;
    space.Add(arena);
    space.SetActive({arena->Name});
    auto player = std::make_shared<Yelt>(space, mixer, [](Yelt::State) { return 16; });
    player->PlaceAt(centre, 0);
    Engine::Platform::Input input;
    input.SetVirtualHold(Action::Forward, 1);
    input.SetVirtualHold(Action::TurnLeft, 1);
    for (auto _ : state) {
        player->Update(input, Dt);
        mixer.Update(Dt);
        if (Vector3::DistanceSquared(player->position, centre) > reach * reach) {
            player->PlaceAt(centre, player->yaw);
        }
        benchmark::DoNotOptimize(player->position);
    }
    state.counters["triangles"] = static_cast<double>(arena->TriangleCount());
    state.counters["on_ground"] = player->on_ground ? 1 : 0;
}

void PlayerStepOnLevel(benchmark::State& state) {
    PlayerStep(state, Bench::LevelArena::Get().Arena, Bench::LevelArena::Get().Spot(0), RoomReach);
}
BENCHMARK(PlayerStepOnLevel)->Unit(benchmark::kMicrosecond);

void PlayerStepOnTerrain(benchmark::State& state) {
    PlayerStep(state, Terrain(), FloorCentre(), FloorReach);
}
BENCHMARK(PlayerStepOnTerrain)->Unit(benchmark::kMicrosecond);

void PlayerStepOnBenchArena(benchmark::State& state) {
    PlayerStep(state, BenchArena::Build(), FloorCentre(), FloorReach);
}
BENCHMARK(PlayerStepOnBenchArena)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    Bench::LevelArena::AddContext("level", *Bench::LevelArena::Get().Arena);
    Bench::LevelArena::AddContext("terrain", *Terrain());
    Bench::LevelArena::AddContext("tiled", *BenchArena::Build());
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        const Bench::Results::Entry* step = results.Find("PlayerStepOnLevel");
        if (step == nullptr) {
            std::printf("player step on the level: not measured in this run\n");
            return;
        }
        const double microseconds = step->Nanoseconds / 1000;
        Bench::PrintVerdict(fmt::format("player step on the level: PlayerStepOnLevel = {:.2f} us "
                                        "(goal at most {:.0f} us)",
                                        microseconds, StepGoalMicroseconds),
                            microseconds <= StepGoalMicroseconds);
    });
}
