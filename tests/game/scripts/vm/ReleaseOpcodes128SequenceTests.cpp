// The opcodes 128 to 253 over more than one instruction or step, every opcode of the range with
// minimal operands, and the beta dialect's own instructions.

#include "tests/game/scripts/vm/VmRig.h"

#include "formats/scripts/BetaOpcodeTable.h"
#include "formats/scripts/OpcodeTable.h"
#include "fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

using Formats::Scripts::Instruction;
using Formats::Scripts::KindId;
using Formats::Scripts::OperandList;
using TestRig::ScriptAssembler;
using TestRig::VmRig;

// Scripts of several instructions run through Step, which starts at the object's Restart, to check
// what carries over from one instruction or step to the next. One test then assembles every
// release opcode from 128 to 253 that has a layout and steps through each, comparing the set left
// unhandled. The fixture at the end skips the bytes: it builds decoded instructions and hands them
// to Execute, which returns the position to go on at. Where random draws matter, a second
// generator with the rig's seed is advanced by the expected number of draws, and the next value of
// both must agree.
std::shared_ptr<ScriptObject> Made(const std::string& type, Vector3 position) {
    auto object = std::make_shared<ScriptObject>();
    object->TypeName = type;
    object->Arena = "ARENA1";
    object->Position = position;
    return object;
}

// Waiting works by leaving Restart at the waiting instruction, so each step tests the frame again.
// The instruction after it changes variable 0, which shows whether control got past the wait.
TEST(ReleaseOpcodes128Sequences, WaitAnimFrameResumesAtItselfUntilTheFrameComes) {
    ScriptAssembler a;
    a.Label("start").Op(154).I16(10);
    a.Op(66).U8(2).U8(0).F32(1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    object.Animation = Tests::SyntheticAnimation(20);
    object.AnimationEndFrame = ScriptObject::AnimationRunning;
    object.AnimationFrame = 4;

    // Two steps at frame 4 of the awaited 10: the second shows that the wait also holds when it
    // resumes at itself.
    rig.Vm.Step(object);
    rig.Vm.Step(object);
    EXPECT_EQ(object.Variables[0], 0.0f);
    EXPECT_EQ(object.Restart, rig.At("start"));

    // Once the frame is reached, the same step runs on into the next instruction, so no extra step
    // is needed before the variable reads 1.
    object.AnimationFrame = 10;
    rig.Vm.Step(object);
    EXPECT_EQ(object.Variables[0], 1.0f);
}

// Spawning several objects must not end the step: the instruction behind it has to run within the
// same Step call.
TEST(ReleaseOpcodes128Sequences, SpawnAlongPathGoesOnAtNext) {
    ScriptAssembler a;
    a.Label("start").Op(206).CodeAt(100).F32(10).Pstr("GLOB").CodeAt(0);
    a.Op(66).U8(2).U8(0).F32(1).EndFrame();
    VmRig rig(a);
    // The path ends at 25 and the spacing operand is 10, so 0, 10 and 20 fit while 30 lies past
    // the end, hence three spawns.
    rig.Runtime.PathFrames = {0, 25};
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);

    EXPECT_EQ(rig.Runtime.CallsOf("SpawnObject").size(), 3u);
    EXPECT_EQ(object.Variables[0], 1.0f);
}

// Opcode 138 brings a point and a direction, which the runtime keeps. Opcode 137 has neither among
// its operands and takes the kept ones, while 139 brings a new point without a direction.
TEST(ReleaseOpcodes128Sequences, TwoShattersAfterOneWithDirectionShareItsPointAndDirection) {
    ScriptAssembler a;
    a.Label("start").Op(138).U8(3).F32(2).F32(4).F32(8).F32(1).F32(2).F32(3).F32(0).F32(1).F32(0);
    a.Op(137).U8(4).F32(1).F32(1).F32(1);
    // The second use in a row shows that the first one did not use up the kept point and
    // direction.
    a.Op(137).U8(5).F32(1).F32(1).F32(1);
    a.Op(139).U8(6).F32(1).F32(1).F32(1).F32(7).F32(7).F32(7);
    a.Op(137).U8(0).F32(1).F32(1).F32(1).EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.Step(object);

    // Five instructions give four calls, in script order; the last one names group 0.
    const std::vector<std::string> expected{
        "ShatterGroup ARENA1 3 2 4 8 (1, 2, 3) (0, 1, 0)", "ShatterGroup ARENA1 4 1 1 1 (1, 2, 3) (0, 1, 0)",
        "ShatterGroup ARENA1 5 1 1 1 (1, 2, 3) (0, 1, 0)", "ShatterGroup ARENA1 6 1 1 1 (7, 7, 7) (0, 0, 0)"};
    EXPECT_EQ(rig.Runtime.Calls, expected);
    // The zero direction of a point shatter is kept as (0, 0, 1) afterwards; group 0 shatters nothing.
    EXPECT_EQ(rig.Runtime.ShatterDirection, Vector3(0, 0, 1));
}

// Objects of the named type are paired in the order of the runtime's list, each with a partner not
// yet taken. Objects 1 and 2 are as close to each other as 0 and 1, but 1 is already taken when 2
// comes up, so 2 goes with 3.
TEST(ReleaseOpcodes128Sequences, LinkPartnersPairsCloseObjectsInListOrder) {
    ScriptAssembler a;
    a.Label("start").Op(228).Pstr("PAIR").EndFrame();
    a.Label("unlink").Op(228).U8(0).U8(0).EndFrame();
    VmRig rig(a);
    auto self = Made("BOSS", {});
    std::vector<std::shared_ptr<ScriptObject>> pairs;
    for (int i = 0; i < 4; ++i) {
        // Neighbours are 10 apart. The lower-case name also checks that the type given as "PAIR"
        // matches without regard to case.
        pairs.push_back(Made("pair", Vector3(static_cast<float>(i) * 10, 0, 0)));
        rig.Runtime.Objects.push_back(pairs.back());
    }
    // Fifth of its type and 470 away from the nearest of the others, so it ends up without a
    // partner.
    auto far = Made("PAIR", Vector3(500, 0, 0));
    rig.Runtime.Objects.push_back(far);
    rig.Runtime.Objects.push_back(self);
    // Step begins at Restart, and an object from Made has no script position until it is set here.
    self->Restart = rig.At("start");

    rig.Vm.Step(*self);

    EXPECT_EQ(pairs[0]->Linked, pairs[1]);
    EXPECT_EQ(pairs[1]->Linked, pairs[0]);
    EXPECT_EQ(pairs[2]->Linked, pairs[3]);
    EXPECT_EQ(pairs[3]->Linked, pairs[2]);
    EXPECT_FALSE(far->Linked);

    // The link is set by hand first, since the pairing above does not link the running object. Two
    // zero bytes in place of a type name then clear the object's own link.
    self->Linked = far;
    rig.Execute(*self, "unlink");
    EXPECT_FALSE(self->Linked);
}

// The number of draws is part of the behaviour: leaving them out when the kick is zero would
// change every later random result of the same seed.
TEST(ReleaseOpcodes128Sequences, RandomKickDrawsThreeValuesEvenForNoKick) {
    ScriptAssembler a;
    a.Label("start").Op(187).F32(0).F32(0).EndFrame();
    VmRig rig(a, 5);
    ScriptObject object = rig.ObjectAt("start");
    Qor::Random twin(5);
    // Three values are taken and thrown away to bring this generator to where the rig's should be
    // after the instruction.
    twin.NextSingle();
    twin.NextSingle();
    twin.NextSingle();

    rig.Vm.Step(object);

    EXPECT_EQ(object.Velocity, Vector3());
    EXPECT_EQ(rig.Runtime.Random.Next(1000000), twin.Next(1000000));
}

// The operand reaches a step that needs the sign of the angle, and NaN has none. The instruction
// must neither throw nor store NaN in the yaw, which would spoil every later turn.
TEST(ReleaseOpcodes128Sequences, ANotANumberAngleThatReachesASignTakesNoTurn) {
    ScriptAssembler a;
    a.Label("start").Op(207).F32(1).F32(std::numeric_limits<float>::quiet_NaN()).NoAction().EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    object.Yaw = 10;

    EXPECT_NO_THROW(rig.Vm.Step(object));
    EXPECT_EQ(object.Yaw, 10);
}

// The smallest valid operands of a kind, given the operands written before it (all zero).
void WriteMinimal(ScriptAssembler& a, KindId kind) {
    switch (kind) {
    case KindId::U8:
    case KindId::S8:
    case KindId::Repeat:
    case KindId::Op129Parts:
    case KindId::Op159Position:
    case KindId::Op180Offset:
    case KindId::Op224Params:
    case KindId::Op242Params:
    case KindId::Op203Height:
    case KindId::Op193Mode: a.U8(0); break;
    case KindId::U16:
    // Signed and unsigned kinds share a writer, since zero has the same bytes in both.
    case KindId::S16: a.I16(0); break;
    case KindId::U32:
    case KindId::S32:
    case KindId::F32:
    case KindId::Code32:
    // Zero is four zero bytes as an integer, an offset or a float, so one write serves all of
    // these kinds.
    case KindId::Data32: a.I32(0); break;
    case KindId::Pstr: a.Pstr(""); break;
    case KindId::Action: a.NoAction(); break;
    case KindId::Value: a.Value(0); break;
    case KindId::Cond: a.Cond(1, 0); break;
    case KindId::Op250Box: a.F32(0).F32(0).F32(0).F32(0).F32(0).F32(0); break;
    case KindId::Op189Args:
    // For these two kinds the value written is 2, not 0 as for the other single-byte kinds.
    case KindId::Op181Source: a.U8(2); break;
    case KindId::Op245Args:
    case KindId::Op228TypeName:
    // These get a name of one letter, unlike the plain string kind above, which is written empty.
    case KindId::Op173Target: a.Pstr("A"); break;
    case KindId::Op248Args: a.U8(0).F32(0).F32(0).F32(0); break;
    case KindId::Op172Position:
    case KindId::Op178Position: a.U8(0).F32(0).F32(0).F32(0); break;
    default: break; // kinds that read nothing after zero selectors
    }
}

// A sweep rather than a test of effects: each opcode must decode and run without throwing, and the
// unhandled ones must be exactly those listed. Giving a listed opcode a handler, or adding a
// layout without one, means changing the list.
TEST(ReleaseOpcodes128Sequences, EveryOpcodeRunsWithMinimalOperandsAndOnlyTheListedAreUnhandled) {
    ScriptAssembler a;
    std::vector<std::int32_t> opcodes;
    for (std::int32_t opcode = 128; opcode <= 253; ++opcode) {
        const auto* layout = Formats::Scripts::ReleaseLayout(opcode);
        // Opcodes without a layout have no operands to write and are left out; 141 is added by
        // hand below to show what happens to one.
        if (!layout) {
            continue;
        }
        opcodes.push_back(opcode);
        // The opcode's number is its label, so the second loop can find its script again. Each
        // script has its own end of frame, which keeps a step from running on into the next
        // opcode.
        a.Label(std::to_string(opcode)).Op(static_cast<std::uint8_t>(opcode));
        for (const auto& kind : *layout) {
            WriteMinimal(a, kind.Id);
        }
        a.EndFrame();
    }
    a.Label("141").Op(141).EndFrame();
    VmRig rig(a);
    for (std::int32_t opcode : opcodes) {
        SCOPED_TRACE(opcode);
        // Every opcode gets a new object, so changes to one do not reach the next. The runtime is
        // shared, however, and its object list grows by at least one each round.
        auto object = Made("GUARD", {});
        rig.Runtime.Objects.push_back(object);
        object->Restart = rig.At(std::to_string(opcode));
        EXPECT_NO_THROW(rig.Vm.Step(*object));
    }

    std::set<std::int32_t> unhandled;
    for (const auto& entry : rig.Vm.UnhandledCounts()) {
        unhandled.insert(entry.first);
        // Each opcode runs once, so a higher count would mean that a step ran an instruction again
        // or strayed into another script.
        EXPECT_EQ(entry.second, 1);
    }
    EXPECT_EQ(unhandled, (std::set<std::int32_t>{144, 145, 146, 147, 148, 155, 182, 196, 225, 227}));

    // 141 has no layout: it decodes to nothing and the script stops.
    ScriptObject object = rig.ObjectAt("141");
    rig.Vm.Step(object);
    // A Restart of 0 marks a script that has stopped, as opposed to one waiting at a position.
    EXPECT_EQ(object.Restart, 0);
}

// An opcode without a handler counts as a condition that does not hold. An action with two targets
// therefore takes the second one, where a plain jump would simply not be taken.
TEST(ReleaseOpcodes128Sequences, AnUnhandledOpcodeCallsTheSecondTargetOfAGosubEither) {
    ScriptAssembler a;
    a.Label("start").Op(225).GosubEither("yes", "no");
    a.Label("yes").EndFrame();
    a.Label("no").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("start");
    EXPECT_EQ(rig.Execute(object, "start"), rig.At("no"));
}

// Beta instructions are built directly as the beta decoder delivers them.
class BetaInstructions : public ::testing::Test {
protected:
    // The script is a single end of frame because the tests never decode it; the rig is needed for
    // its machine and runtime.
    BetaInstructions() : m_rig(ScriptAssembler().Label("end").EndFrame()) {}

    // Position 100 and Next 120 are fixed so that results can be read off: 120 from Execute means
    // control went on, and 50, the target used in the actions below, means a jump.
    Instruction Make(std::int32_t id, OperandList operands, std::optional<Formats::Scripts::Action> action = {}) {
        Instruction instruction;
        instruction.Position = 100;
        instruction.Id = id;
        instruction.Operands = std::move(operands);
        instruction.Next = 120;
        instruction.Action = action;
        return instruction;
    }

    // Operands are read by position, so the order matters: the origin as a nested list, the aim,
    // the 150 that ends up as a speed of 75, the accuracy and a last 0.
    Instruction FireBolt(std::int32_t aim, float accuracy) {
        OperandList origin;
        origin.emplace_back(0);
        origin.emplace_back(2);
        OperandList operands;
        operands.emplace_back(std::move(origin));
        operands.emplace_back(aim);
        operands.emplace_back(150.0f);
        operands.emplace_back(accuracy);
        operands.emplace_back(0.0f);
        return Make(Formats::Scripts::kBetaFireBolt, std::move(operands));
    }

    VmRig m_rig;
};

TEST_F(BetaInstructions, FollowPathWithZeroLeavesThePathAndKeepsItsState) {
    ScriptObject object;
    // The path fields get values that a start or a reset would alter, so the checks below show
    // that only Path itself was cleared.
    object.Path = 300;
    object.PathTime = 4;
    object.PathOrigin = Vector3(1, 2, 3);
    object.PathStop = 7;

    OperandList operands;
    operands.emplace_back(0);
    EXPECT_EQ(m_rig.Vm.Execute(object, Make(Formats::Scripts::kBetaFollowPath, std::move(operands))), 120);

    EXPECT_EQ(object.Path, 0);
    EXPECT_EQ(object.PathTime, 4.0f);
    EXPECT_EQ(object.PathOrigin, Vector3(1, 2, 3));
    EXPECT_EQ(object.PathStop, 7);
}

// Naming the path the object is already on must not restart it: time and position stay, no
// StartPath is recorded, and only a pending stop is replaced by -1.
TEST_F(BetaInstructions, FollowPathAlreadyFollowedOnlyDropsTheStopPoint) {
    ScriptObject object;
    object.Path = 300;
    object.PathTime = 4;
    object.PathStop = 7;
    object.Position = Vector3(9, 9, 9);

    OperandList operands;
    operands.emplace_back(300);
    m_rig.Vm.Execute(object, Make(Formats::Scripts::kBetaFollowPath, std::move(operands)));

    EXPECT_EQ(object.PathStop, -1);
    EXPECT_EQ(object.PathTime, 4.0f);
    EXPECT_EQ(object.Position, Vector3(9, 9, 9));
    EXPECT_TRUE(m_rig.Runtime.Calls.empty());
}

TEST_F(BetaInstructions, FollowPathOfANewPathStartsItAtItsFirstPosition) {
    ScriptObject object;
    object.Path = 300;
    object.PathSpeed = 3;
    // The first three bits must be cleared by the start of a new path; 0x1 is there to show that
    // unrelated flags survive.
    object.Flags = 0x400 | 0x10000 | 0x8000000 | 0x1;
    m_rig.Runtime.PathPoint = Vector3(5, 6, 7);

    OperandList operands;
    operands.emplace_back(400);
    m_rig.Vm.Execute(object, Make(Formats::Scripts::kBetaFollowPath, std::move(operands)));

    EXPECT_EQ(m_rig.Runtime.Calls, (std::vector<std::string>{"StartPath 400 0 (0, 0, 0)"}));
    // The path starts at frame 0 with a zero origin, so the object lands on the path point itself.
    EXPECT_EQ(object.Position, Vector3(5, 6, 7));
    EXPECT_EQ(object.Flags, 0x1u);
    EXPECT_EQ(object.PathSpeed, 3.0f);
}

// Compare this with an unhandled opcode, which takes the second target of a two-way action: here
// even that target, 60, is passed over, and no return position is pushed.
TEST_F(BetaInstructions, IfNeverAndIgnoreNeverMoveControl) {
    using Formats::Scripts::Action;
    using Formats::Scripts::ActionMode;
    for (const Action& action : {Action{ActionMode::Goto, 50, 0, 0}, Action{ActionMode::Gosub, 50, 0, 0},
                                 Action{ActionMode::Return, 0, 0, 0}, Action{ActionMode::GosubEither, 50, 60, 0}}) {
        ScriptObject object;
        object.Restart = 100;
        EXPECT_EQ(m_rig.Vm.Execute(object, Make(Formats::Scripts::kBetaIfNever, {}, action)), 120);
        EXPECT_EQ(object.Restart, 100);
        EXPECT_TRUE(object.GosubReturns.empty());
    }
    OperandList operands;
    operands.emplace_back("X");
    operands.emplace_back(3);
    ScriptObject object;
    EXPECT_EQ(m_rig.Vm.Execute(object, Make(Formats::Scripts::kBetaIgnore, std::move(operands))), 120);
    // Ignoring is a handled case, so it must not appear among the unhandled counts.
    EXPECT_EQ(m_rig.Vm.UnhandledCounts().Count(), 0);
}

// The condition is just whether the runtime's tick count is above 0, so the same instruction goes
// on at 0 and jumps at 1.
TEST_F(BetaInstructions, IfAlarmKilledHoldsWhileTheTicksRun) {
    using Formats::Scripts::Action;
    using Formats::Scripts::ActionMode;
    ScriptObject object;
    object.Restart = 100;
    const Action jump{ActionMode::Goto, 50, 0, 0};
    m_rig.Runtime.BetaEventTicks = 0;
    EXPECT_EQ(m_rig.Vm.Execute(object, Make(Formats::Scripts::kBetaIfAlarmKilled, {}, jump)), 120);
    m_rig.Runtime.BetaEventTicks = 1;
    EXPECT_EQ(m_rig.Vm.Execute(object, Make(Formats::Scripts::kBetaIfAlarmKilled, {}, jump)), 50);
}

// Draws happen only if the bolt is aimed at the target and the accuracy is below 100; then there
// are two. Aim 0 takes the shooter's own angles whatever the accuracy.
TEST_F(BetaInstructions, FireBoltSetsTheBoltAndDrawsOnlyWhenAimedInaccurately) {
    struct Case {
        std::int32_t Aim;
        float Accuracy;
        int Draws;
    };
    for (const Case& c : {Case{0, 50, 0}, Case{1, 100, 0}, Case{1, 50, 2}}) {
        SCOPED_TRACE(c.Draws);
        // A new rig for every case keeps the object list to one bolt and starts the generator
        // again from the seed of the twin.
        VmRig rig(ScriptAssembler().Label("end").EndFrame(), 3);
        Qor::Random twin(3);
        for (int i = 0; i < c.Draws; ++i) {
            twin.Next(20);
        }
        ScriptObject shooter;
        shooter.Arena = "ARENA1";
        shooter.Yaw = 30;
        shooter.Pitch = 5;
        // From the shooter at the origin this is a heading of 90, and height -3 cancels the 3 that
        // aiming adds, so an accurate shot has pitch 0.
        rig.Runtime.TargetPosition = Vector3(0, 100, -3);
        rig.Runtime.MakesProjectiles = true;

        rig.Vm.Execute(shooter, FireBolt(c.Aim, c.Accuracy));

        // Has to stop the test on failure, because front() on an empty list is undefined.
        ASSERT_EQ(rig.Runtime.Objects.size(), 1u);
        const ScriptObject& bolt = *rig.Runtime.Objects.front();
        EXPECT_EQ(bolt.TypeName, "BOLT");
        EXPECT_EQ(bolt.Speed, 75.0f);
        EXPECT_EQ(bolt.Parameter, 2.0f);
        EXPECT_EQ(bolt.TouchDamage, 10);
        if (c.Aim == 0) {
            EXPECT_EQ(bolt.Yaw, 30.0f);
            EXPECT_EQ(bolt.Pitch, 5.0f);
        } else if (c.Accuracy == 100) {
            EXPECT_FLOAT_EQ(bolt.Yaw, 90.0f);
            EXPECT_NEAR(bolt.Pitch, 0.0f, 1e-5);
        }
        // Also covers the inaccurate case, whose angles are not compared: what is checked there is
        // that exactly two values were drawn.
        EXPECT_EQ(rig.Runtime.Random.Next(1000000), twin.Next(1000000));
    }
}

// The bolt has to exist before the aim is worked out: aim 1 with accuracy 50 would normally draw
// twice, yet a failed spawn leaves the generator untouched and the script goes on at Next.
TEST_F(BetaInstructions, FireBoltThatCannotBeMadeChangesNothing) {
    m_rig.Runtime.MakesProjectiles = true;
    m_rig.Runtime.CanSpawn = false;
    ScriptObject shooter;
    shooter.Yaw = 30;
    // The fixture passes no seed to its rig, so this check depends on the rig's default matching
    // the 1 used here.
    Qor::Random twin(1);

    EXPECT_EQ(m_rig.Vm.Execute(shooter, FireBolt(1, 50)), 120);

    EXPECT_TRUE(m_rig.Runtime.Objects.empty());
    EXPECT_EQ(shooter.Yaw, 30.0f);
    EXPECT_EQ(m_rig.Runtime.Random.Next(1000000), twin.Next(1000000));
}

} // namespace
} // namespace Qor::Game::Scripts
