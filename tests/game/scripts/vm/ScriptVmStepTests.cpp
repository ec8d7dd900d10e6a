// The step loop and its limits, transfer of control through actions, the gosub stacks and the
// default case.

#include "tests/game/scripts/vm/VmRig.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

using TestRig::AddVar;
using TestRig::Always;
using TestRig::ScriptAssembler;
using TestRig::VmRig;

// Runs small scripts through Step, or single instructions through Execute, and checks the state
// left on the object. Restart ties the tests together: a step normally starts there, a goto or
// gosub moves it to the target, and 0 means the script is stopped. A gosub also pushes the return
// position and the caller's Restart, which a return pops again. A pending wait comes first, and
// once it has run out the step starts at WaitResume instead. HitEvent is cleared when a step
// reaches EndFrame, so a value left over shows that the step ended another way.
ScriptAssembler Counter() {
    ScriptAssembler a;
    a.Label("start");
    AddVar(a, 2, 0, 1).EndFrame();
    return a;
}

TEST(ScriptVmStep, StoppedOrDeadObjectIsLeftUntouched) {
    VmRig rig(Counter());
    ScriptObject stopped = rig.ObjectAt("start");
    stopped.Restart = 0;
    stopped.WaitTime = 1;
    ScriptObject dead = rig.ObjectAt("start");
    dead.Dead = true;
    dead.WaitTime = 1;

    rig.Vm.Step(stopped);
    rig.Vm.Step(dead);

    // Both objects are turned away before they are selected or their wait is counted down.
    EXPECT_EQ(rig.Runtime.Selections, 0);
    EXPECT_EQ(stopped.WaitTime, 1.0f);
    EXPECT_EQ(dead.WaitTime, 1.0f);
    EXPECT_EQ(dead.Variables[0], 0.0f);
}

TEST(ScriptVmStep, RunsFromRestartToEndFrameAndClearsHitEvent) {
    VmRig rig(Counter());
    ScriptObject object = rig.ObjectAt("start");
    object.HitEvent = 5;

    rig.Vm.Step(object);
    rig.Vm.Step(object);

    EXPECT_EQ(object.Variables[0], 2.0f);
    EXPECT_EQ(object.Restart, rig.At("start"));
    EXPECT_EQ(object.HitEvent, 0);
    EXPECT_EQ(rig.Runtime.Selections, 2);
    EXPECT_EQ(rig.Runtime.LastSelected, &object);
    // The count starts anew with each step and leaves out EndFrame: two steps ran one add each,
    // and it reads 1.
    EXPECT_EQ(rig.Vm.InstructionCount(), 1);
}

TEST(ScriptVmStep, WaitCountsDownWithExactFloatRemaindersThenResumesOnce) {
    ScriptAssembler a;
    a.Label("start");
    AddVar(a, 2, 0, 1).EndFrame();
    a.Label("resume");
    AddVar(a, 2, 1, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    object.WaitTime = 0.05f;
    object.WaitResume = rig.At("resume");
    object.HitEvent = 3;

    rig.Vm.Step(object);
    // Compared exactly, so the subtraction has to be done in single precision with this tick
    // length. About 0.0167 remains, so this step selects the object but runs no instruction and
    // keeps HitEvent.
    EXPECT_EQ(object.WaitTime, 0.05f - 0.033333335f);
    EXPECT_EQ(object.Variables[0], 0.0f);
    EXPECT_EQ(object.Variables[1], 0.0f);
    EXPECT_EQ(object.HitEvent, 3);
    EXPECT_EQ(rig.Runtime.Selections, 1);

    rig.Vm.Step(object);
    // The remainder was shorter than a tick, so the wait ends at 0 instead of going negative, and
    // the script runs from resume within the same step.
    EXPECT_EQ(object.WaitTime, 0.0f);
    EXPECT_EQ(object.Variables[1], 1.0f);
    EXPECT_EQ(object.Variables[0], 0.0f);

    // The tick after the resumed run starts at Restart again.
    rig.Vm.Step(object);
    EXPECT_EQ(object.Variables[0], 1.0f);
    EXPECT_EQ(object.Variables[1], 1.0f);
}

TEST(ScriptVmStep, WaitOfExactlyOneTickResumesOnTheFirstStep) {
    ScriptAssembler a;
    a.Label("start").EndFrame();
    a.Label("resume");
    AddVar(a, 2, 0, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    // Exactly one tick leaves 0, which already counts as elapsed; if a negative rest were needed,
    // the resume would come a step late.
    object.WaitTime = 0.033333335f;
    object.WaitResume = rig.At("resume");

    rig.Vm.Step(object);

    EXPECT_EQ(object.WaitTime, 0.0f);
    EXPECT_EQ(object.Variables[0], 1.0f);
}

TEST(ScriptVmStep, InstructionLimitPerStep) {
    struct Case {
        std::int32_t Instructions;
        bool Stopped;
    };
    // EndFrame is not counted, so 1,000 adds still finish the frame. The 1,001st is counted and
    // then refused, which is why the counter reads 1001 while the variable stays at 1000.
    for (const Case& c : {Case{1000, false}, Case{1001, true}}) {
        SCOPED_TRACE(c.Instructions);
        ScriptAssembler a;
        a.Label("start");
        for (std::int32_t i = 0; i < c.Instructions; ++i) {
            AddVar(a, 2, 0, 1);
        }
        a.EndFrame();
        VmRig rig(a);
        ScriptObject object = rig.ObjectAt("start");
        object.HitEvent = 9;

        rig.Vm.Step(object);

        // The 1,001st instruction is never executed.
        EXPECT_EQ(object.Variables[0], 1000.0f);
        EXPECT_EQ(object.Restart, c.Stopped ? 0 : rig.At("start"));
        EXPECT_EQ(object.HitEvent, c.Stopped ? 9 : 0);
        EXPECT_EQ(rig.Vm.InstructionCount(), c.Stopped ? 1001 : 1000);
    }
}

TEST(ScriptVmStep, LoopingScriptIsStoppedForGood) {
    ScriptAssembler a;
    a.Label("start");
    AddVar(a, 2, 0, 1);
    Always(a).Goto("start");
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);
    rig.Vm.Step(object);

    EXPECT_EQ(object.Restart, 0);
    // The loop is two instructions long, an add and a jump, so the limit of 1,000 allows 500 adds.
    EXPECT_EQ(object.Variables[0], 500.0f);
    EXPECT_EQ(rig.Runtime.Selections, 1);
}

TEST(ScriptVmStep, UndecodablePositionStopsTheScriptSilently) {
    ScriptAssembler a;
    a.Label("start");
    AddVar(a, 2, 0, 1);
    a.Op(7);
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    object.HitEvent = 4;

    rig.Vm.Step(object);

    EXPECT_EQ(object.Restart, 0);
    EXPECT_EQ(object.Variables[0], 1.0f);
    EXPECT_EQ(object.HitEvent, 4);
    // The counts are for instructions that decode but have no effect, so a position that does not
    // decode leaves them empty.
    EXPECT_EQ(rig.Vm.UnhandledCounts().Count(), 0);
}

TEST(ScriptVmStep, DecoderFailuresPropagateOutOfStep) {
    ScriptAssembler a;
    a.Label("start");
    Always(a).Goto("past");
    // The order matters: past marks the end of the bytes, and this instruction breaks off just
    // before it. The first script therefore jumps beyond the data and the second runs out of bytes
    // while decoding. Both throw, unlike an unknown opcode, which just stops the script.
    a.Label("truncated").Op(65).U8(2).U8(0).U8(1);
    a.Label("past");
    VmRig rig(a);

    ScriptObject pastTheEnd = rig.ObjectAt("start");
    try {
        rig.Vm.Step(pastTheEnd);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "vector");
    }
    ScriptObject truncated = rig.ObjectAt("truncated");
    EXPECT_THROW(rig.Vm.Step(truncated), std::out_of_range);
}

// A chain of calls: each routine bumps its depth's marker and calls the next; the last one ends
// the frame.
ScriptAssembler Calls(std::int32_t depth) {
    ScriptAssembler a;
    a.Label("start");
    Always(a).Gosub("sub1");
    a.Label("after0");
    AddVar(a, 2, 0, 100).EndFrame();
    for (std::int32_t level = 1; level <= depth; ++level) {
        a.Label("sub" + std::to_string(level));
        if (level < depth) {
            Always(a).Gosub("sub" + std::to_string(level + 1));
            a.Label("after" + std::to_string(level));
        }
        // The add stands behind the nested call, so it runs on the way back, deepest routine
        // first: a depth of 4 adds 1 four times to variable 1.
        AddVar(a, 2, 1, 1);
        Always(a).Return();
    }
    return a;
}

TEST(ScriptVmStep, FourNestedGosubsSucceedAndResetTheirLevelTimers) {
    ScriptAssembler a;
    a.Label("start");
    Always(a).Gosub("sub1");
    a.Label("sub1");
    Always(a).Gosub("sub2");
    a.Label("sub2");
    Always(a).Gosub("sub3");
    a.Label("sub3");
    Always(a).Gosub("sub4");
    a.Label("sub4").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    // Nonzero starting values reveal which timers are cleared: entering depth n clears entry n,
    // and entry 0 keeps its 7.
    object.LevelTimers = {7, 7, 7, 7, 7};

    rig.Vm.Step(object);

    EXPECT_EQ(object.LevelTimers, (std::array<float, 5>{7, 0, 0, 0, 0}));
    // Each call is the last instruction of its block, so its return position is the very next
    // label. The restart list lags one behind because it holds where Restart stood before the
    // call.
    EXPECT_EQ(object.GosubReturns, (std::vector<std::int32_t>{rig.At("sub1"), rig.At("sub2"), rig.At("sub3"), rig.At("sub4")}));
    EXPECT_EQ(object.GosubRestarts, (std::vector<std::int32_t>{rig.At("start"), rig.At("sub1"), rig.At("sub2"), rig.At("sub3")}));
    EXPECT_EQ(object.Restart, rig.At("sub4"));
}

TEST(ScriptVmStep, FifthNestedGosubStopsTheScriptAndEndsTheStep) {
    ScriptAssembler a;
    a.Label("start");
    Always(a).Gosub("sub1");
    // The start block makes the first call and sub1 to sub4 the next four, so the call to sub5 is
    // the fifth. It is counted as an instruction but pushes nothing.
    for (int level = 1; level <= 4; ++level) {
        a.Label("sub" + std::to_string(level));
        Always(a).Gosub("sub" + std::to_string(level + 1));
    }
    a.Label("sub5");
    AddVar(a, 2, 0, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);

    EXPECT_EQ(object.Restart, 0);
    EXPECT_EQ(object.GosubReturns.size(), 4u);
    EXPECT_EQ(object.Variables[0], 0.0f);
    EXPECT_EQ(rig.Vm.InstructionCount(), 5);
}

TEST(ScriptVmStep, ReturnsUnwindToTheCallersAndRestoreTheirRestartPoints) {
    VmRig rig(Calls(4));
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);

    EXPECT_EQ(object.Variables[1], 4.0f);
    EXPECT_EQ(object.Variables[0], 100.0f);
    EXPECT_TRUE(object.GosubReturns.empty());
    EXPECT_TRUE(object.GosubRestarts.empty());
    // Each return puts back the Restart its call had saved; without that the next tick would begin
    // inside a routine.
    EXPECT_EQ(object.Restart, rig.At("start"));
}

TEST(ScriptVmStep, CalledRoutineIsWhereTheNextTickStarts) {
    ScriptAssembler a;
    a.Label("start");
    Always(a).Gosub("sub");
    // The step ends inside sub without a return, so the second tick begins at sub. The call is not
    // repeated, the stack stays one deep, and this add is not reached.
    AddVar(a, 2, 0, 1).EndFrame();
    a.Label("sub");
    AddVar(a, 2, 1, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);
    rig.Vm.Step(object);

    EXPECT_EQ(object.Restart, rig.At("sub"));
    EXPECT_EQ(object.Variables[1], 2.0f);
    EXPECT_EQ(object.Variables[0], 0.0f);
    EXPECT_EQ(object.GosubReturns.size(), 1u);
}

TEST(ScriptVmStep, ReturnWithoutAnOpenGosubStopsTheScript) {
    ScriptAssembler a;
    a.Label("start");
    Always(a).Return();
    AddVar(a, 2, 0, 1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);

    EXPECT_EQ(object.Restart, 0);
    EXPECT_EQ(object.Variables[0], 0.0f);
}

TEST(ScriptVmStep, GotoAtDepthTwoResetsThatLevelsTimerAndKeepsTheStacks) {
    ScriptAssembler a;
    a.Label("start");
    Always(a).Goto("there");
    a.Label("there").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    // Two entries stand for two open gosubs without running any. That depth picks timer 2 as the
    // one the goto clears, and the positions themselves only have to come through unchanged.
    object.GosubReturns = {11, 12};
    object.GosubRestarts = {21, 22};
    object.LevelTimers = {5, 5, 5, 5, 5};

    rig.Vm.Step(object);

    EXPECT_EQ(object.LevelTimers, (std::array<float, 5>{5, 5, 0, 5, 5}));
    EXPECT_EQ(object.GosubReturns, (std::vector<std::int32_t>{11, 12}));
    EXPECT_EQ(object.GosubRestarts, (std::vector<std::int32_t>{21, 22}));
    EXPECT_EQ(object.Restart, rig.At("there"));
}

TEST(ScriptVmStep, ActionsUnderEachCondition) {
    // if_flag_clear on bit 0 holds while the object's flag bit 0 is clear.
    ScriptAssembler a;
    a.Label("goto").Op(72).U8(2).U8(0).Goto("t1");
    // A goto to position 0 stops the script, and so does the gosub0 below, which must not push
    // anything, hence its depth of 0.
    a.Label("goto0").Op(72).U8(2).U8(0).U8(12).CodeAt(0);
    a.Label("gosub").Op(72).U8(2).U8(0).Gosub("t1");
    a.Label("gosub0").Op(72).U8(2).U8(0).U8(252).CodeAt(0);
    a.Label("either").Op(72).U8(2).U8(0).GosubEither("t1", "t2");
    a.Label("return").Op(72).U8(2).U8(0).Return();
    a.Label("none").Op(72).U8(2).U8(0).NoAction();
    a.Label("t1").EndFrame();
    a.Label("t2").EndFrame();
    VmRig rig(a);

    struct Case {
        const char* Label;
        bool Condition;
        // "next", "stop" (-1 with Restart 0) or a label.
        std::string Result;
        std::size_t Depth;
    };
    // A false condition goes on to the next instruction, except in either, which calls its second
    // target. A true return stops because the fresh object has no open gosub.
    const std::vector<Case> cases = {
        {"goto", true, "t1", 0},        {"goto", false, "next", 0},   {"goto0", true, "stop", 0},
        {"gosub", true, "t1", 1},       {"gosub", false, "next", 0},  {"gosub0", true, "stop", 0},
        {"either", true, "t1", 1},      {"either", false, "t2", 1},   {"return", false, "next", 0},
        {"return", true, "stop", 0},    {"none", true, "next", 0},    {"none", false, "next", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Label) + (c.Condition ? " true" : " false"));
        // A new object for each case keeps stacks from carrying over. Its Restart is t2, so an
        // action that is not taken must leave it there, and a call must save it for the return.
        ScriptObject object = rig.ObjectAt("t2");
        object.ScriptFlags = c.Condition ? 0 : 1;
        const auto& instruction = rig.Instruction(c.Label);

        const std::int32_t result = rig.Vm.Execute(object, instruction);

        if (c.Result == "next") {
            EXPECT_EQ(result, instruction.Next);
            EXPECT_EQ(object.Restart, rig.At("t2"));
        } else if (c.Result == "stop") {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(object.Restart, 0);
        } else {
            EXPECT_EQ(result, rig.At(c.Result));
            EXPECT_EQ(object.Restart, rig.At(c.Result));
        }
        EXPECT_EQ(object.GosubReturns.size(), c.Depth);
        if (c.Depth == 1) {
            EXPECT_EQ(object.GosubReturns[0], instruction.Next);
            EXPECT_EQ(object.GosubRestarts, (std::vector<std::int32_t>{rig.At("t2")}));
        }
    }
}

TEST(ScriptVmStep, IdsWithoutEffectAreCountedAndTakeTheirActionAsFalse) {
    ScriptAssembler a;
    // This id counts as a false condition: the call goes to t2, and the goto below falls through
    // to its next instruction.
    a.Label("either").Op(225).GosubEither("t1", "t2");
    a.Label("goto").Op(225).Goto("t1");
    a.Label("raise").Op(5).F32(1);
    a.Label("frame").Op(90).Pstr("TEX").F32(2);
    a.Label("t1").EndFrame();
    a.Label("t2").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("t1");

    EXPECT_EQ(rig.Execute(object, "frame"), rig.Instruction("frame").Next);
    EXPECT_EQ(rig.Execute(object, "either"), rig.At("t2"));
    EXPECT_EQ(object.GosubReturns, (std::vector<std::int32_t>{rig.Instruction("either").Next}));
    EXPECT_EQ(rig.Execute(object, "goto"), rig.Instruction("goto").Next);
    EXPECT_EQ(rig.Execute(object, "raise"), rig.Instruction("raise").Next);
    EXPECT_EQ(rig.Execute(object, "frame"), rig.Instruction("frame").Next);

    // Built by hand, so ids 400 and 0 reach Execute without the decoder. Both are counted and
    // passed over to Next instead of throwing.
    Formats::Scripts::Instruction outside;
    outside.Id = 400;
    outside.Next = 77;
    EXPECT_EQ(rig.Vm.Execute(object, outside), 77);
    outside.Id = 0;
    EXPECT_EQ(rig.Vm.Execute(object, outside), 77);

    std::vector<std::pair<std::int32_t, std::int32_t>> counts;
    for (const auto& [id, count] : rig.Vm.UnhandledCounts()) {
        counts.emplace_back(id, count);
    }
    // Compares order as well as numbers. Id 90 ran twice as frame, 225 once as either and once as
    // goto; equal counts stand in the order the ids were first met, 5 before 400 before 0.
    EXPECT_EQ(counts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{90, 2}, {225, 2}, {5, 1}, {400, 1}, {0, 1}}));
}

TEST(ScriptVmStep, StepEndingWithoutEndFrameLeavesHitEventSet) {
    ScriptAssembler a;
    // This instruction sets a wait of 1 and ends the step itself, so nothing needs to follow it in
    // the script.
    a.Label("start").Op(64).Value(1.0f);
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    object.HitEvent = -1;

    rig.Vm.Step(object);

    EXPECT_EQ(object.HitEvent, -1);
    EXPECT_EQ(object.WaitTime, 1.0f);
}

} // namespace
} // namespace Qor::Game::Scripts
