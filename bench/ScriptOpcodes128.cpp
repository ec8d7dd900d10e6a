// One tick of 100 objects over two arenas: each runs the same script of ten flow and variable
// opcodes of 128-253, three tests that cast a ray into the arenas and two motion opcodes, every
// test false, then end_frame. Every case reports the mean and the 99th percentile of a tick over
// 3,000 ticks after 30 warm-up ticks.
//
// ScriptTick is the machine alone over a recording stand-in, with the rays cast through the
// arenas' plane trees as the runtime casts them (argument 1) and answered at once (argument 0),
// which leaves the opcodes' own cost. Its arenas are two copies of the benchmarks' compiled level
// (LevelArena.h; the header lists its triangle, node and plane counts), the objects 2 above spots
// of its room floors with a floor 4 units to their east.
//
// RuntimeTickOnTiledArena is the whole 1/30 s `ScriptRuntime::Update` of a level of two arenas,
// HALL (current) and YARD (shown, so active), each the tiled benchmark arena: the scripts, the
// arenas' controllers and the objects' motion, the 50 objects of HALL with gravity and the world
// sweep, on a grid 20 units apart around the arena's centre. It keeps the tiled arena because
// its objects walk 50 units toward a far point while their floor tests look 4 units around them,
// which needs an open floor, not rooms. Its mean and 99th percentile end the output beside the
// goals of the tick of 100 scripted objects: at most 0.2 ms and 0.5 ms.

#include "formats/levels/Cmi.h"
#include "formats/scripts/ScriptDecoder.h"
#include "game/collision/Bsp.h"
#include "game/scripts/vm/ScriptVm.h"

#include "bench/BenchRuntime.h"
#include "bench/Comparison.h"
#include "bench/LevelArena.h"
#include "bench/TickTimes.h"
#include "tools/authoring/levels/ScriptAssembler.h"
#include "fixtures/ScriptRuntimeStandIn.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Qor::Vector3;
using Qor::Formats::Scripts::ScriptDecoder;
using Qor::Game::Collision::Bsp;
using Qor::Game::Scripts::ScriptObject;
using Qor::Game::Scripts::ScriptRuntime;
using Qor::Game::Scripts::ScriptVm;
using Qor::Authoring::ScriptAssembler;

constexpr int kColumns = 10;
constexpr int kRows = 5;
constexpr int kArenas = 2;
constexpr float kSpacing = 20.0f;
constexpr int kWarmUpTicks = 30;
constexpr int kTicks = 3000;
constexpr float kNever = 1e9f;
constexpr const char* kScriptName = "HALL$BOX_1";

ScriptAssembler Script() {
    ScriptAssembler a;
    a.Label("start");
    a.Op(216).U8(2).U8(0).F32(1.0f);                                   // add_var_dt
    a.Op(162).U8(3).I16(4);                                            // arena_counter_set
    a.Op(163).U8(3).Cond(2, kNever).Goto("start");                     // if_arena_counter
    a.Op(160).Cond(2, kNever).Goto("start");                           // if_yaw
    a.Op(185).Cond(2, kNever).Goto("start");                           // if_speed
    a.Op(232).U8(7).Goto("start");                                     // if_option
    a.Op(191).U8(1).Cond(2, kNever).Goto("start");                     // if_yelt_delta
    a.Op(238).U8(0).Cond(2, kNever).Goto("start");                     // if_self_pos
    a.Op(188).Cond(2, kNever).Goto("start");                           // if_target_dist2d
    a.Op(222).Cond(2, kNever).Goto("start");                           // if_opcode_count
    a.Op(192).F32(4).F32(0).F32(5).F32(0).Goto("start");               // if_no_flat_floor_at: floor found
    a.Op(236).F32(4).F32(0).F32(-5).Goto("start");                     // if_no_floor_at: floor found
    a.Op(243).U8(0).U16(10).Goto("start");                             // if_point_sees_player: out of range
    a.Op(207).F32(1).F32(180).Goto("start");                           // turn_to_yaw: slower than the run
    a.Op(200).F32(0.5f).F32(500).F32(400).F32(2).Goto("start");        // move_to_point: 100 and more away
    a.EndFrame();
    return a;
}

// Where the objects stand, 2 above spots of the floors: the first spots in LevelArena's spread
// whose floor goes on 4 units to the east, as the scripts' floor tests look.
const std::vector<Vector3>& ObjectPoints() {
    static const std::vector<Vector3> points = [] {
        const Qor::Bench::LevelArena& level = Qor::Bench::LevelArena::Get();
        Bsp tree(level.Arena);
        std::vector<Vector3> found;
        for (std::size_t k = 0; k < level.Layout.Spots.size() && found.size() < kColumns * kRows; ++k) {
            const Vector3 spot = level.Spot(k);
            const Vector3 ahead = spot + Vector3(4, 0, 0);
            Vector3 hit;
            if (tree.RayCast(ahead + Vector3(0, 0, 2), ahead - Vector3(0, 0, 3), Bsp::FloorMode, hit, 0) >= 0 &&
                std::fabs(hit.Z - spot.Z) < 0.01f) {
                found.push_back(spot + Vector3(0, 0, 2));
            }
        }
        return found;
    }();
    return points;
}

Vector3 LevelPoint(int i, int j) {
    return ObjectPoints()[static_cast<std::size_t>(j * kColumns + i)];
}

// The grid position of object i, j around the tiled arena's centre, 2 above the tile under it.
Vector3 TiledPoint(int i, int j) {
    const Vector3 centre(500, 250, 0);
    const float x = centre.X + (static_cast<float>(i) - 4.5f) * kSpacing;
    const float y = centre.Y + (static_cast<float>(j) - 2.0f) * kSpacing;
    return {x, y, Qor::Bench::BenchRuntime::FloorAt(x, y) + 2.0f};
}

// The benchmark level: the runtime test level cut to HALL and YARD, joined by their portal, both
// floors the benchmark arena, no placed objects or triggers; the box template, and the script as
// HALL's object script "HALL$BOX_1" at its place in the level's CMI.
Qor::Tests::LevelFixture TwoArenaLevel(const ScriptAssembler& code) {
    Qor::Tests::LevelFixture fixture = Qor::Bench::BenchRuntime::BenchLevel();
    fixture.Arenas.resize(2);
    fixture.Arenas[1].Geometry = fixture.Arenas[0].Geometry;
    fixture.Description.Arenas.resize(2);
    fixture.Description.Arenas[0].Spots = {Qor::Tests::PortalSpot(1, 1, {10, 0, -1}, {10, 10, 20})};
    fixture.Description.Arenas[1].Spots = {Qor::Tests::PortalSpot(1, 0, {10, 0, -1}, {10, 10, 20})};
    fixture.Scripts.Arenas.resize(2);
    fixture.Scripts.SpawnScripts.clear();
    fixture.Scripts.Templates.push_back({"BOX", Qor::Bench::BenchRuntime::BoxModel()});
    Qor::Bench::BenchRuntime::SetObjectScript(fixture, kScriptName, code);
    return fixture;
}

void BM_RuntimeTickOnTiledArena(benchmark::State& state) {
    const ScriptAssembler code = Script();
    // The player stands in HALL, out of reach of the scripts' tests.
    const Vector3 player(900, 450, Qor::Bench::BenchRuntime::FloorAt(900, 450));
    Qor::Bench::BenchRuntime session(TwoArenaLevel(code), player);
    ScriptRuntime& runtime = *session.Runtime;
    runtime.ShowArena("YARD");
    const std::int32_t start = session.ScriptLabel(kScriptName, code, "start");
    for (const std::string arena : {"HALL", "YARD"}) {
        const auto controller = runtime.ArenaStateOf(arena)->Controller;
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                const auto box = runtime.SpawnObject(*controller, "BOX", TiledPoint(i, j), 0, -1, start, 0);
                if (!box) {
                    state.SkipWithError("no box was spawned");
                    return;
                }
                box->Flags = arena == "HALL" ? 0x6 : 0;
            }
        }
    }
    const std::int32_t ticksBefore = runtime.TickCount;
    Qor::Bench::TimeTicks(state, kWarmUpTicks, [&runtime] { runtime.Update(1.0f / 30); });
    if (runtime.CurrentArena != "HALL" || !runtime.IsArenaActive("YARD")) {
        state.SkipWithError("the two arenas were not both active");
    } else if (runtime.TickCount - ticksBefore != kWarmUpTicks + kTicks) {
        state.SkipWithError("an update did not run exactly one tick");
    } else if (std::any_of(runtime.Objects.begin(), runtime.Objects.end(), [start](const auto& object) {
                   return object->TypeName == "BOX" && object->Restart != start;
               })) {
        state.SkipWithError("a script did not run straight through to end_frame");
    }
}
BENCHMARK(BM_RuntimeTickOnTiledArena)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

void BM_ScriptTick(benchmark::State& state) {
    const auto arena = Qor::Bench::LevelArena::Get().Arena;
    auto second = std::make_shared<Qor::Formats::Arena>(*arena);
    second->Name = "SECOND";
    // The runtime's ray query: each active arena's plane tree, the nearest hit answering.
    std::vector<std::unique_ptr<Bsp>> trees;
    trees.push_back(std::make_unique<Bsp>(arena));
    trees.push_back(std::make_unique<Bsp>(second));

    ScriptAssembler code = Script();
    Qor::Tests::ScriptRuntimeStandIn runtime(1);
    runtime.Recording = false;
    runtime.PlayerPosition = Vector3(900, 450, 50);
    runtime.TargetPosition = runtime.PlayerPosition;
    // Argument 1 casts the rays into the arenas; 0 answers them at once, which leaves the
    // machine's own share.
    const bool castRays = state.range(0) != 0;
    runtime.RayQuery = [&trees, castRays](Vector3 from, Vector3 to) -> std::optional<Vector3> {
        if (!castRays) {
            return Vector3(0, 0, 1);
        }
        // As the runtime does, every active arena's tree is cast.
        bool found = false;
        for (const auto& tree : trees) {
            Vector3 hit;
            found = tree->RayCast(from, to, Bsp::AllSurfaces, hit, 0) >= 0 || found;
        }
        return found ? std::optional<Vector3>(Vector3(0, 0, 1)) : std::nullopt;
    };
    auto decoder = std::make_shared<ScriptDecoder>(code.Build());
    decoder->DecodeReachable({code.At("start")});
    ScriptVm vm(runtime, decoder);

    std::vector<std::shared_ptr<ScriptObject>> objects;
    for (int a = 0; a < kArenas; ++a) {
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                auto object = std::make_shared<ScriptObject>();
                object->TypeName = "BOX";
                object->Arena = a == 0 ? arena->Name : second->Name;
                object->Flags = a == 0 ? 0x6 : 0;
                object->Position = LevelPoint(i, j);
                object->Restart = code.At("start");
                objects.push_back(object);
                runtime.Objects.push_back(object);
            }
        }
    }
    Qor::Bench::TimeTicks(state, kWarmUpTicks, [&] {
        for (const auto& object : objects) {
            vm.Step(*object);
            // The motion that follows the scripts is the behaviours' work; the push is spent here.
            object->Push = Vector3();
        }
    });
    if (vm.InstructionCount() != 15 || !runtime.Calls.empty()) {
        state.SkipWithError("the script did not run straight through");
    }
}
BENCHMARK(BM_ScriptTick)->Arg(1)->Arg(0)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (ObjectPoints().size() != kColumns * kRows) {
        std::fprintf(stderr, "The level has too few spots with a floor to their east.\n");
        return 1;
    }
    Qor::Bench::LevelArena::AddContext("level", *Qor::Bench::LevelArena::Get().Arena);
    Qor::Bench::LevelArena::AddContext("tiled", *Qor::Bench::BenchArena::Build());
    // The whole tick of 100 scripted objects has the runtime tick's goals; the machine alone has
    // none of its own.
    return Qor::Bench::RunAndCompare(argc, argv, [](const Qor::Bench::Results& results) {
        const std::string tick = "BM_RuntimeTickOnTiledArena/iterations:3000";
        Qor::Bench::PrintCounterAtMost(results, "tick of 100 objects, mean", tick, "mean_ms", 0.2);
        Qor::Bench::PrintCounterAtMost(results, "tick of 100 objects, 99th percentile", tick, "p99_ms", 0.5);
    });
}
