// Stepping speed of the script virtual machine: 1,000 objects, each running 999 instructions of
// the flow, variable and flag opcodes and then end_frame per step; and 1,000 objects running the
// object-state, motion, aiming and object-count opcodes among 1,000 level objects.

#include "formats/scripts/ScriptDecoder.h"
#include "game/scripts/vm/ScriptVm.h"

#include "tools/authoring/levels/ScriptAssembler.h"
#include "fixtures/ScriptRuntimeStandIn.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Qor::Formats::Scripts::ScriptDecoder;
using Qor::Game::Scripts::ScriptObject;
using Qor::Game::Scripts::ScriptVm;
using Qor::Authoring::ScriptAssembler;

constexpr int kObjects = 1000;
// Each block runs nine instructions, one call and its return among them.
constexpr int kBlocks = 111;
constexpr int kInstructionsPerStep = kBlocks * 9;

ScriptAssembler Script() {
    ScriptAssembler a;
    a.Label("start");
    for (int i = 0; i < kBlocks; ++i) {
        a.Op(66).U8(2).U8(0).F32(1.0f);                        // add_var: own variable 0
        a.Op(65).U8(0).U8(1).F32(2.0f);                        // set_var: global variable 1
        a.Op(67).U8(2).U8(0).Cond(2, 1e9f).Goto("start");      // if_var: never holds
        a.Op(68).U8(2).U8(3);                                  // set_flag: own bit 3
        a.Op(70).U8(0).U8(5);                                  // toggle_flag: global bit 5
        a.Op(47).F32(50.0f).NoAction();                        // if_chance without action
        a.Op(72).U8(2).U8(31).Gosub("sub");                    // if_flag_clear: calls
    }
    a.EndFrame();
    a.Label("sub");
    a.Op(66).U8(2).U8(1).F32(0.5f);                            // add_var: own variable 1
    a.Op(72).U8(2).U8(31).Return();                            // if_flag_clear: returns
    a.EndFrame();
    return a;
}

void BM_StepObjects(benchmark::State& state) {
    const ScriptAssembler code = Script();
    Qor::Tests::ScriptRuntimeStandIn runtime(1);
    auto decoder = std::make_shared<ScriptDecoder>(code.Build());
    decoder->DecodeReachable({code.At("start")});
    ScriptVm vm(runtime, decoder);
    std::vector<ScriptObject> objects(kObjects);
    for (ScriptObject& object : objects) {
        object.Arena = "ARENA1";
    }
    const std::int32_t start = code.At("start");

    for (auto _ : state) {
        for (ScriptObject& object : objects) {
            object.Restart = start;
            vm.Step(object);
        }
        benchmark::ClobberMemory();
    }
    if (vm.InstructionCount() != kInstructionsPerStep || objects.back().Restart != start) {
        state.SkipWithError("the script did not run as built");
    }
    state.SetItemsProcessed(state.iterations() * kObjects * kInstructionsPerStep);
}
BENCHMARK(BM_StepObjects)->Unit(benchmark::kMillisecond);

// Each block runs ten effects on the object's own fields, its motion and its aim; the step ends
// with one count of the arena's objects.
constexpr int kEffectBlocks = 20;
constexpr int kEffectsPerStep = kEffectBlocks * 10 + 1;

ScriptAssembler EffectScript() {
    ScriptAssembler a;
    a.Label("start");
    for (int i = 0; i < kEffectBlocks; ++i) {
        a.Op(56).I16(1);                                       // add_health +1
        a.Op(116).I32(0x4);                                    // flags_set
        a.Op(53).U8(3).F32(20.0f);                             // set_speed
        a.Op(39).U8(2).U8(0);                                  // push_forward by own variable 0
        a.Op(93).F32(2.0f).F32(10.0f).F32(5.0f).F32(0.0f);    // accel_toward_point
        a.Op(40).U8(3).F32(90.0f);                             // turn_yaw
        a.Op(104).F32(70.0f);                                  // aim_target_inaccurate: two draws
        a.Op(105).F32(180.0f).F32(90.0f).F32(1.0f).F32(2.0f).F32(0.0f); // turn_to_target_offset3d
        a.Op(62).Cond(1, 30.0f).NoAction();                    // if_target_angle
        a.Op(127).Cond(2, 0.0f).NoAction();                    // if_health
    }
    a.Op(119).Pstr("XB").Cond(2, 0.0f).NoAction();             // if_count_alive over the level
    a.EndFrame();
    return a;
}

void BM_StepObjectEffects(benchmark::State& state) {
    const ScriptAssembler code = EffectScript();
    Qor::Tests::ScriptRuntimeStandIn runtime(1);
    runtime.TargetPosition = {40, 30, 2};
    auto decoder = std::make_shared<ScriptDecoder>(code.Build());
    decoder->DecodeReachable({code.At("start")});
    ScriptVm vm(runtime, decoder);
    std::vector<std::shared_ptr<ScriptObject>> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto object = std::make_shared<ScriptObject>();
        object->TypeName = i % 2 == 0 ? "XB" : "GUARD";
        object->InstanceId = i;
        object->Arena = i % 4 < 2 ? "ARENA1" : "ARENA2";
        object->Position = {static_cast<float>(i % 40), static_cast<float>(i / 40), 0};
        objects.push_back(object);
    }
    runtime.Objects = objects;
    const std::int32_t start = code.At("start");

    for (auto _ : state) {
        for (const auto& object : objects) {
            object->Restart = start;
            object->Health = 100;
            vm.Step(*object);
        }
        benchmark::ClobberMemory();
    }
    if (vm.InstructionCount() != kEffectsPerStep || objects.back()->Restart != start) {
        state.SkipWithError("the script did not run as built");
    }
    state.SetItemsProcessed(state.iterations() * kObjects * kEffectsPerStep);
}
BENCHMARK(BM_StepObjectEffects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
