// Effects of the opcodes that steer a script: jumps and calls, waits and timers, random tests,
// variables and flags.

#include "tests/game/scripts/vm/VmRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

using TestRig::AddVar;
using TestRig::Always;
using TestRig::ScriptAssembler;
using TestRig::SetVar;
using TestRig::VmRig;

// Assembles tiny scripts opcode by opcode, lets a virtual machine run them against a ScriptObject
// and compares the object's state afterwards. Vm.Step runs a whole tick from the object's Restart
// position, while rig.Execute runs the single instruction at a label and returns the position to
// go on at, or -1 when the script stops. Labels stand for positions, so expected jumps are written
// as rig.At(label) and falling through as the instruction's Next. Random opcodes are checked
// against a second generator with the rig's seed, which works only while both make the same draws
// in the same order.
TEST(FlowOpcodes, SetRestartMakesTheNextTickStartAfterIt) {
    ScriptAssembler a;
    a.Label("start");
    AddVar(a, 2, 0, 1);
    // Restart moves to the position behind this opcode and the same step runs on. The first step
    // therefore does both additions and the second only the one at "after", which gives 1 and 2.
    a.Op(1);
    a.Label("after");
    AddVar(a, 2, 1, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);
    rig.Vm.Step(object);

    EXPECT_EQ(object.Restart, rig.At("after"));
    EXPECT_EQ(object.Variables[0], 1.0f);
    EXPECT_EQ(object.Variables[1], 2.0f);
}

// Stopping sets Restart to 0 and drops both gosub stacks, so the addition behind the opcode is
// never reached. The second step finds Restart at 0 and does nothing more, which is why only one
// selection is counted for two steps.
TEST(FlowOpcodes, StopScriptEmptiesTheStacksAndEndsTheStep) {
    ScriptAssembler a;
    a.Label("start").Op(9);
    AddVar(a, 2, 0, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    object.GosubReturns = {10, 20};
    object.GosubRestarts = {30, 40};

    rig.Vm.Step(object);
    rig.Vm.Step(object);

    EXPECT_EQ(object.Restart, 0);
    EXPECT_TRUE(object.GosubReturns.empty());
    EXPECT_TRUE(object.GosubRestarts.empty());
    EXPECT_EQ(object.Variables[0], 0.0f);
    EXPECT_EQ(rig.Runtime.Selections, 1);
}

// With an empty target list there is nothing to draw from, and the goto acts as a stop: Restart
// becomes 0 and the script does not fall through to the addition.
TEST(FlowOpcodes, GotoWithoutTargetsStopsTheScript) {
    ScriptAssembler a;
    a.Label("start").Op(12).Targets({});
    AddVar(a, 2, 0, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);

    EXPECT_EQ(object.Restart, 0);
    EXPECT_EQ(object.Variables[0], 0.0f);
}

TEST(FlowOpcodes, GotoPicksOneOfItsTargetsWithTheRuntimesGenerator) {
    ScriptAssembler a;
    a.Label("start").Op(12).Targets({"t0", "t1", "t2"});
    for (int i = 0; i < 3; ++i) {
        a.Label("t" + std::to_string(i));
        AddVar(a, 2, static_cast<std::uint8_t>(i), 1).EndFrame();
    }
    VmRig rig(a, 42);
    // Seeded like the rig, the twin predicts each draw. The rig is shared by all 300 runs so that
    // its generator carries on from run to run, while the object is made anew.
    Qor::Random twin(42);
    for (int i = 0; i < 300; ++i) {
        ScriptObject object = rig.ObjectAt("start");
        object.GosubReturns = {99};
        object.GosubRestarts = {98};
        object.LevelTimers = {4, 4, 4, 4, 4};
        const std::int32_t expected = twin.Next(3);

        rig.Vm.Step(object);

        const std::string target = "t" + std::to_string(expected);
        ASSERT_EQ(object.Restart, rig.At(target)) << "draw " << i;
        // Each target adds to its own variable, so a 1 here shows that the target already ran in
        // the step that jumped.
        ASSERT_EQ(object.Variables[static_cast<std::size_t>(expected)], 1.0f);
        // One entry on the gosub stack puts the object at call level 1. The goto clears the timer
        // of that level only and leaves the stacks as they are.
        ASSERT_EQ(object.LevelTimers, (std::array<float, 5>{4, 0, 4, 4, 4}));
        ASSERT_EQ(object.GosubReturns.size(), 1u);
    }
}

TEST(FlowOpcodes, WeightedGotoAndGosubDrawByWeight) {
    ScriptAssembler a;
    a.Label("goto").Op(94).WeightedTargets({{3, "a"}, {1, "b"}});
    a.Label("gosub").Op(95).WeightedTargets({{3, "a"}, {1, "b"}});
    a.Label("after").EndFrame();
    a.Label("a").EndFrame();
    a.Label("b").EndFrame();
    VmRig rig(a, 9);
    Qor::Random twin(9);
    for (int i = 0; i < 100; ++i) {
        // The weights 3 and 1 add up to 4, so the draw is 0 to 3: 0, 1 and 2 pick "a" and 3 picks
        // "b". One draw per run keeps the twin in step through both loops.
        const std::string expected = twin.Next(4) <= 2 ? "a" : "b";
        ScriptObject object = rig.ObjectAt("after");
        ASSERT_EQ(rig.Execute(object, "goto"), rig.At(expected)) << "draw " << i;
        ASSERT_EQ(object.Restart, rig.At(expected));
        ASSERT_TRUE(object.GosubReturns.empty());
    }
    for (int i = 0; i < 100; ++i) {
        const std::string expected = twin.Next(4) <= 2 ? "a" : "b";
        ScriptObject object = rig.ObjectAt("after");
        ASSERT_EQ(rig.Execute(object, "gosub"), rig.At(expected)) << "draw " << i;
        ASSERT_EQ(object.Restart, rig.At(expected));
        // "after" is both the position behind the gosub and the object's Restart before the call,
        // so both stacks are expected to hold it. The goto above pushes nothing.
        ASSERT_EQ(object.GosubReturns, (std::vector<std::int32_t>{rig.At("after")}));
        ASSERT_EQ(object.GosubRestarts, (std::vector<std::int32_t>{rig.At("after")}));
    }
}

TEST(FlowOpcodes, WeightedPickOfNothingAndGosubBeyondDepthFourStop) {
    ScriptAssembler a;
    // Weights that add up to 0 leave nothing to pick, even though targets are listed, and the
    // script stops.
    a.Label("goto").Op(94).WeightedTargets({{0, "t"}, {0, "t"}});
    a.Label("gosub").Op(95).WeightedTargets({{0, "t"}});
    a.Label("deep").Op(95).WeightedTargets({{1, "t"}});
    a.Label("t").EndFrame();
    VmRig rig(a);
    for (const char* label : {"goto", "gosub", "deep"}) {
        SCOPED_TRACE(label);
        ScriptObject object = rig.ObjectAt("t");
        if (std::string(label) == "deep") {
            // Four pending calls are the limit, matching the five level timers for depths 0 to 4.
            // The weight of 1 would pick "t", so here it is the depth alone that stops the script.
            object.GosubReturns = {1, 2, 3, 4};
            object.GosubRestarts = {1, 2, 3, 4};
        }
        EXPECT_EQ(rig.Execute(object, label), -1);
        EXPECT_EQ(object.Restart, 0);
    }
}

// A condition that fails makes a goto action fall through to Next and an either-gosub take its
// second target. The count of 0 shows that the opcode has a handler of its own that answers no.
TEST(FlowOpcodes, CheatKeyNeverHoldsAndIsNotCountedAsUnhandled) {
    ScriptAssembler a;
    a.Label("either").Op(13).GosubEither("t1", "t2");
    a.Label("goto").Op(13).Goto("t1");
    a.Label("t1").EndFrame();
    a.Label("t2").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("t1");

    EXPECT_EQ(rig.Execute(object, "goto"), rig.Instruction("goto").Next);
    EXPECT_EQ(rig.Execute(object, "either"), rig.At("t2"));
    EXPECT_EQ(rig.Vm.UnhandledCounts().Count(), 0);
}

TEST(FlowOpcodes, TimerHoldsOnTheThirtyFirstRunAndThenCountsAgain) {
    ScriptAssembler a;
    a.Label("start").Op(18).F32(1.0f).Goto("yes");
    a.EndFrame();
    a.Label("yes");
    AddVar(a, 2, 0, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    std::vector<int> held;
    for (int run = 1; run <= 62; ++run) {
        // Once the timer holds, the goto leaves Restart at "yes". Without this reset the later
        // runs would start there and never reach the timer again.
        object.Restart = rig.At("start");
        const float before = object.Variables[0];
        rig.Vm.Step(object);
        if (object.Variables[0] != before) {
            held.push_back(run);
        }
    }

    // The timer grows by 1 per run and 1.0 second stands for 30 runs. It has to go past 30, so it
    // holds on run 31, starts again from 0 and holds next on run 62.
    EXPECT_EQ(held, (std::vector<int>{31, 62}));
    EXPECT_EQ(object.LevelTimers[0], 0.0f);
}

TEST(FlowOpcodes, TimerCountsPerCallLevel) {
    ScriptAssembler a;
    a.Label("timer").Op(18).F32(10.0f).NoAction();
    a.Label("t").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("t");
    // Two pending calls select the timer at index 2, which goes from 7 to 8. That is far below the
    // limit of 10 seconds, so the test does not hold and the other levels keep their values.
    object.GosubReturns = {1, 2};
    object.GosubRestarts = {1, 2};
    object.LevelTimers = {5, 6, 7, 8, 9};

    EXPECT_EQ(rig.Execute(object, "timer"), rig.Instruction("timer").Next);

    EXPECT_EQ(object.LevelTimers, (std::array<float, 5>{5, 6, 8, 8, 9}));
}

TEST(FlowOpcodes, AlarmHoldsWhileAnAlarmRuns) {
    ScriptAssembler a;
    a.Label("alarm").Op(27).Goto("yes");
    a.EndFrame();
    a.Label("yes").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("yes");
    // Only a tick count above 0 makes the test hold. A negative count behaves like 0 and falls
    // through.
    const std::int32_t next = rig.Instruction("alarm").Next;
    for (const auto& [ticks, result] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, next}, {-3, next}, {1, rig.At("yes")}, {40, rig.At("yes")}}) {
        SCOPED_TRACE(ticks);
        rig.Runtime.AlarmTicks = ticks;
        EXPECT_EQ(rig.Execute(object, "alarm"), result);
    }
}

// How often, in 2,000 runs, the chance test at the label holds; each run is checked against the
// draw of a twin generator and the given rule.
template <typename Rule>
int ChanceRuns(const char* opcodeLabel, float operand, Rule holds) {
    ScriptAssembler a;
    // Any label other than "chance" selects opcode 48.
    a.Label("test").Op(std::string(opcodeLabel) == "chance" ? 47 : 48).F32(operand).Goto("yes");
    a.EndFrame();
    a.Label("yes").EndFrame();
    VmRig rig(a, 3);
    Qor::Random twin(3);
    ScriptObject object = rig.ObjectAt("yes");
    int count = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t r = twin.Next(10000);
        const bool held = rig.Execute(object, "test") == rig.At("yes");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns int.
        EXPECT_EQ(held, holds(r)) << "draw " << r;
        count += held ? 1 : 0;
    }
    return count;
}

TEST(FlowOpcodes, ChanceTestsDrawOutOfTenThousand) {
    EXPECT_EQ(ChanceRuns("chance", 100.0f, [](std::int32_t) { return true; }), 2000);
    EXPECT_EQ(ChanceRuns("chance", 0.0f, [](std::int32_t) { return false; }), 0);
    // The operand is a percentage: 12.5 times 100 gives 1250, so the draws 0 to 1249 hold.
    ChanceRuns("chance", 12.5f, [](std::int32_t r) { return r < 1250; });
    EXPECT_EQ(ChanceRuns("per second", 0.0005f, [](std::int32_t) { return true; }), 2000);
    EXPECT_EQ(ChanceRuns("per second", -2.0f, [](std::int32_t) { return true; }), 2000);
    // Here the operand is a time in seconds, and a longer time makes the test less likely at 30
    // ticks a second. 10000 / (1.0 * 30) is 333.3, so draws up to 333 hold; 0.1 seconds gives
    // 3333. Very small and negative times hold on each run, NaN on none.
    ChanceRuns("per second", 1.0f, [](std::int32_t r) { return r <= 333; });
    ChanceRuns("per second", 0.1f, [](std::int32_t r) { return r <= 3333; });
    EXPECT_EQ(ChanceRuns("per second", std::numeric_limits<float>::quiet_NaN(), [](std::int32_t) { return false; }), 0);
}

TEST(FlowOpcodes, WaitStoresItsTimeAndTheResumePosition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* Name;
        bool FromVariable;
        float Seconds;
        float Stored;
    };
    // Zero and negative times are stored as 0.00001, which keeps a wait that has just begun apart
    // from WaitTime 0, the value left when a wait is over.
    const std::vector<Case> cases = {
        {"zero", false, 0.0f, 0.00001f},   {"negative", false, -5.0f, 0.00001f},
        {"two", false, 2.0f, 2.0f},        {"from a variable", true, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptAssembler a;
        a.Label("start");
        if (c.FromVariable) {
            a.Op(64).Variable(2, 1);
        } else {
            a.Op(64).Value(c.Seconds);
        }
        a.Label("resume");
        AddVar(a, 2, 0, 1).EndFrame();
        VmRig rig(a);
        ScriptObject object = rig.ObjectAt("start");
        // Only the case that reads its time from variable 1 uses this; the others carry the time
        // in the instruction.
        object.Variables[1] = c.Seconds;

        rig.Vm.Step(object);

        EXPECT_EQ(object.WaitTime, c.Stored);
        EXPECT_EQ(object.WaitResume, rig.At("resume"));
        // A wait ends the step and records where to resume, but Restart stays at the start of the
        // script. The addition behind it has not run yet.
        EXPECT_EQ(object.Restart, rig.At("start"));
        EXPECT_EQ(object.Variables[0], 0.0f);
    }

    // A wait of 0 is over at the next tick, which resumes at once.
    ScriptAssembler a;
    a.Label("start").Op(64).Value(0);
    a.Label("resume");
    AddVar(a, 2, 0, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    rig.Vm.Step(object);
    rig.Vm.Step(object);
    EXPECT_EQ(object.WaitTime, 0.0f);
    EXPECT_EQ(object.Variables[0], 1.0f);

    // A NaN wait is stored as it is and never counts down: the next tick starts at Restart.
    ScriptAssembler n;
    n.Label("start").Op(64).Variable(2, 1);
    AddVar(n, 2, 0, 1).EndFrame();
    VmRig nanRig(n);
    ScriptObject waiting = nanRig.ObjectAt("start");
    waiting.Variables[1] = nan;
    nanRig.Vm.Step(waiting);
    EXPECT_TRUE(std::isnan(waiting.WaitTime));
    nanRig.Vm.Step(waiting);
    EXPECT_TRUE(std::isnan(waiting.WaitTime));
    EXPECT_EQ(waiting.Variables[0], 0.0f);
    // Two selections and an untouched variable show that the second step ran the wait again from
    // Restart instead of resuming behind it.
    EXPECT_EQ(nanRig.Runtime.Selections, 2);
}

TEST(FlowOpcodes, VariableOpcodesClampTheirIndex) {
    ScriptAssembler a;
    a.Label("start");
    // Indexes past the end fall on the last variable: 9 becomes 3, so 2.5 is set and 1.0 added
    // there, giving 3.5. The test below reads index 200 as 3 too and finds that sum. First operand
    // 2 means the object's own variables, 0 the global ones.
    SetVar(a, 2, 9, 2.5f);
    AddVar(a, 2, 9, 1.0f);
    AddVar(a, 2, 0, -4.0f);
    SetVar(a, 0, 1, 7.0f);
    AddVar(a, 0, 1, 0.5f);
    a.Op(67).U8(2).U8(200).Cond(5, 3.5f).Goto("yes");
    a.EndFrame();
    a.Label("yes").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);

    EXPECT_EQ(object.Variables, (std::array<float, 4>{-4.0f, 0, 0, 3.5f}));
    EXPECT_EQ(rig.Runtime.GlobalVariables, (std::array<float, 4>{0, 7.5f, 0, 0}));
    EXPECT_EQ(object.Restart, rig.At("yes"));
}

TEST(FlowOpcodes, VariableTestTakesItsActionOnTheComparison) {
    ScriptAssembler a;
    a.Label("between").Op(67).U8(2).U8(1).Cond(7, 1.0f, 2.0f).Goto("yes");
    a.Label("below").Op(67).U8(2).U8(1).Cond(1, 1.0f).GosubEither("yes", "no");
    a.Label("yes").EndFrame();
    a.Label("no").EndFrame();
    VmRig rig(a);
    // The values lie below, inside and above the range 1.0 to 2.0. A failed "between" falls
    // through to Next, whereas a failed "below" still calls a subroutine, the second one.
    for (const auto& [value, between, below] : std::vector<std::tuple<float, bool, bool>>{
             {0.5f, false, true}, {1.5f, true, false}, {2.5f, false, false}}) {
        SCOPED_TRACE(value);
        ScriptObject object = rig.ObjectAt("yes");
        object.Variables[1] = value;
        EXPECT_EQ(rig.Execute(object, "between"), between ? rig.At("yes") : rig.Instruction("between").Next);
        EXPECT_EQ(rig.Execute(object, "below"), below ? rig.At("yes") : rig.At("no"));
    }
}

TEST(FlowOpcodes, FlagOpcodesSetClearToggleAndTestBitsModulo32) {
    ScriptAssembler a;
    // 33 modulo 32 is bit 1, so 0x10 becomes 0x12. Setting it twice changes nothing more, and bit
    // 4 stays set throughout.
    a.Label("set").Op(68).U8(2).U8(33);
    a.Label("clear").Op(69).U8(2).U8(33);
    a.Label("toggle").Op(70).U8(2).U8(63);
    a.Label("ifset").Op(71).U8(2).U8(31).Goto("yes");
    a.Label("ifclear").Op(72).U8(2).U8(31).Goto("yes");
    a.EndFrame();
    a.Label("yes").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("yes");
    object.ScriptFlags = 0x10;

    rig.Execute(object, "set");
    EXPECT_EQ(object.ScriptFlags, 0x12);
    rig.Execute(object, "set");
    EXPECT_EQ(object.ScriptFlags, 0x12);
    rig.Execute(object, "clear");
    EXPECT_EQ(object.ScriptFlags, 0x10);
    EXPECT_EQ(rig.Execute(object, "ifset"), rig.Instruction("ifset").Next);
    EXPECT_EQ(rig.Execute(object, "ifclear"), rig.At("yes"));
    rig.Execute(object, "toggle");
    // 63 modulo 32 is bit 31, the sign bit of the signed flags, hence the cast. Both flag tests
    // must judge that bit correctly while the value is negative, and a second toggle brings back
    // 0x10.
    EXPECT_EQ(object.ScriptFlags, static_cast<std::int32_t>(0x80000010u));
    EXPECT_EQ(rig.Execute(object, "ifset"), rig.At("yes"));
    EXPECT_EQ(rig.Execute(object, "ifclear"), rig.Instruction("ifclear").Next);
    rig.Execute(object, "toggle");
    EXPECT_EQ(object.ScriptFlags, 0x10);
}

TEST(FlowOpcodes, DeathScriptDebugMessageAndClearGosubStack) {
    ScriptAssembler a;
    a.Label("death").Op(76).Code("t");
    a.Label("debug").Op(77).U8(1).Pstr("HELLO");
    a.Label("clear").Op(125);
    a.Label("t").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("t");
    object.GosubReturns = {1, 2};
    object.GosubRestarts = {3, 4};
    object.LevelTimers = {1, 2, 3, 4, 5};

    // The opcode only records the position of "t" in DeathScript; control goes on with the next
    // instruction.
    EXPECT_EQ(rig.Execute(object, "death"), rig.At("debug"));
    EXPECT_EQ(object.DeathScript, rig.At("t"));
    // Landing exactly on "clear" shows that the message's bytes are counted as part of the
    // instruction.
    EXPECT_EQ(rig.Execute(object, "debug"), rig.At("clear"));
    EXPECT_EQ(rig.Execute(object, "clear"), rig.At("t"));
    EXPECT_TRUE(object.GosubReturns.empty());
    EXPECT_TRUE(object.GosubRestarts.empty());
    EXPECT_EQ(object.Restart, rig.At("t"));
    // Emptying the stacks leaves the level timers alone, unlike a goto, which clears the timer of
    // its level.
    EXPECT_EQ(object.LevelTimers, (std::array<float, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(rig.Vm.UnhandledCounts().Count(), 0);
}

TEST(FlowOpcodes, OperandListsShorterThanTheEffectNeedsThrowVector) {
    // The rig needs some script to be built from, but the instructions under test are put together
    // by hand below, with operands missing.
    VmRig rig([] {
        ScriptAssembler a;
        a.Label("t").EndFrame();
        return a;
    }());
    ScriptObject object = rig.ObjectAt("t");
    Formats::Scripts::Instruction setVar;
    setVar.Id = 65;
    // The value to store is missing behind the two leading operands; the weighted list below
    // likewise has a 1 but no target to go with it.
    setVar.Operands = {2, 0};
    Formats::Scripts::Instruction weighted;
    weighted.Id = 94;
    weighted.Operands = {Formats::Scripts::OperandList{Formats::Scripts::OperandList{1}}};
    for (const auto* instruction : {&setVar, &weighted}) {
        SCOPED_TRACE(instruction->Id);
        try {
            rig.Vm.Execute(object, *instruction);
            // Reports the missing exception without leaving the loop, so the second instruction is
            // still tried. The message text is compared as well as the type.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "vector");
        }
    }
}

} // namespace
} // namespace Qor::Game::Scripts
