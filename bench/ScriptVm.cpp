// Stepping speed of the script virtual machine: 1,000 objects, each running 999 instructions of
// the flow, variable and flag opcodes and then end_frame per step.

#include "formats/scripts/ScriptDecoder.h"
#include "game/scripts/vm/ScriptVm.h"

#include "fixtures/ScriptAssembler.h"
#include "fixtures/ScriptRuntimeStandIn.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Qor::Formats::Scripts::ScriptDecoder;
using Qor::Game::Scripts::ScriptObject;
using Qor::Game::Scripts::ScriptVm;
using Qor::Tests::ScriptAssembler;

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

} // namespace

BENCHMARK_MAIN();
