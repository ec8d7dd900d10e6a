// One script tick of 100 objects over two copies of the collision benchmark arena: each runs the
// same script of ten flow and variable opcodes of 128-253, three tests that cast a ray into the
// arenas and two motion opcodes, every test false, then end_frame. Reports the mean and the 99th
// percentile of a tick over 3,000 ticks after 30 warm-up ticks, with the rays cast through the
// arenas' plane trees as the runtime casts them (argument 1), and with the rays answered at once,
// which leaves the machine's own share (argument 0). The bench arena's 5,000 tile planes all lie
// within 5.05 units of height, so every vertical ray of the floor tests crosses all of them.

#include "formats/scripts/ScriptDecoder.h"
#include "game/collision/Bsp.h"
#include "game/scripts/vm/ScriptVm.h"

#include "bench/BenchArena.h"
#include "fixtures/ScriptAssembler.h"
#include "fixtures/ScriptRuntimeStandIn.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Qor::Vector3;
using Qor::Formats::Scripts::ScriptDecoder;
using Qor::Game::Collision::Bsp;
using Qor::Game::Scripts::ScriptObject;
using Qor::Game::Scripts::ScriptVm;
using Qor::Tests::ScriptAssembler;

constexpr int kColumns = 10;
constexpr int kRows = 5;
constexpr int kArenas = 2;
constexpr float kSpacing = 20.0f;
constexpr int kWarmUpTicks = 30;
constexpr int kTicks = 3000;
constexpr float kNever = 1e9f;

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

void BM_ScriptTick(benchmark::State& state) {
    const auto arena = Qor::Bench::BenchArena::Build();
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
        // As the runtime does, every active arena's tree is cast; the benchmark's floors are flat.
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

    const Vector3 centre(500, 250, 0);
    std::vector<std::shared_ptr<ScriptObject>> objects;
    for (int a = 0; a < kArenas; ++a) {
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                auto object = std::make_shared<ScriptObject>();
                object->TypeName = "BOX";
                object->Arena = a == 0 ? arena->Name : second->Name;
                object->Flags = a == 0 ? 0x6 : 0;
                const float x = centre.X + (static_cast<float>(i) - 4.5f) * kSpacing;
                const float y = centre.Y + (static_cast<float>(j) - 2.0f) * kSpacing;
                object->Position = Vector3(x, y, Qor::Bench::BenchArena::TileHeight(
                                                     static_cast<std::int32_t>(x / 10), static_cast<std::int32_t>(y / 10)) +
                                                     2.0f);
                object->Restart = code.At("start");
                objects.push_back(object);
                runtime.Objects.push_back(object);
            }
        }
    }
    const auto tick = [&] {
        for (const auto& object : objects) {
            vm.Step(*object);
            // The motion that follows the scripts is the behaviours' work; the push is spent here.
            object->Push = Vector3();
        }
    };
    for (int i = 0; i < kWarmUpTicks; ++i) {
        tick();
    }

    std::vector<double> times;
    times.reserve(kTicks);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        tick();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    if (vm.InstructionCount() != 15 || !runtime.Calls.empty()) {
        state.SkipWithError("the script did not run straight through");
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    state.counters["mean_ms"] = sum / static_cast<double>(times.size());
    state.counters["p99_ms"] = times[static_cast<std::size_t>(static_cast<double>(times.size()) * 0.99)];
}
BENCHMARK(BM_ScriptTick)->Arg(1)->Arg(0)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
