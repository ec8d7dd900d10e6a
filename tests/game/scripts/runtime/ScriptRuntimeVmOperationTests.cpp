// The runtime's answers to the script machine: its state as the machine reads it, the obedience
// rule, the triangle groups' hit scripts, and the paths and route planning of the object motion.

#include "tests/game/scripts/runtime/RuntimeRig.h"

#include <gtest/gtest.h>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeVmOperations, TheMachineReadsTheRuntimesState) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    runtime.PlayerPosition = {1, 2, 3};
    runtime.TargetPosition = {4, 5, 6};
    runtime.TargetYaw = 90;
    IScriptRuntime& machineView = runtime;

    EXPECT_EQ(machineView.GetPlayerPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(machineView.GetTargetPosition(), Vector3(4, 5, 6));
    EXPECT_EQ(machineView.GetTargetYaw(), 90.0f);
    // Addresses are compared because the machine must get the runtime's own arena name and object
    // list; a copy would not show later changes.
    EXPECT_EQ(&machineView.GetCurrentArena(), &runtime.CurrentArena);
    EXPECT_EQ(&machineView.GetObjects(), &runtime.Objects);
}

// The commander's Priority may not exceed the other's ObeyLevel: 5 against 4 is refused, 5 against
// 5 is obeyed. Then a living leader other than the commander still refuses if its Priority is at
// least the commander's, so a leader of 5 keeps the object and one of 4 loses it.
TEST(ScriptRuntimeVmOperations, ObjectsObeyByRankUnlessTheirOwnLeaderOutranks) {
    RuntimeRig rig;
    auto commander = std::make_shared<ScriptObject>();
    commander->Priority = 5;
    auto other = std::make_shared<ScriptObject>();
    auto leader = std::make_shared<ScriptObject>();

    other->ObeyLevel = 4;
    EXPECT_FALSE(rig.Runtime->Obeys(*commander, *other));
    other->ObeyLevel = 5;
    EXPECT_TRUE(rig.Runtime->Obeys(*commander, *other));

    other->Leader = leader;
    leader->Priority = 5;
    EXPECT_FALSE(rig.Runtime->Obeys(*commander, *other)) << "a leader of equal rank keeps it";
    leader->Priority = 4;
    EXPECT_TRUE(rig.Runtime->Obeys(*commander, *other));
    leader->Priority = 9;
    leader->Dead = true;
    EXPECT_TRUE(rig.Runtime->Obeys(*commander, *other)) << "a dead leader keeps nothing";
    // The commander's Priority equals itself, so without an exemption for the object's own leader
    // the equal-rank rule would refuse this.
    other->Leader = commander;
    EXPECT_TRUE(rig.Runtime->Obeys(*commander, *other));
}

TEST(ScriptRuntimeVmOperations, TheGroundObjectIsTheObjectThePlayerStandsOn) {
    RuntimeRig rig;
    auto object = std::make_shared<ScriptObject>();
    EXPECT_EQ(rig.Runtime->PlayerGroundObject(), nullptr);

    // standing_on is a plain pointer that says nothing about whether its object still belongs to
    // the level, so the runtime looks it up in Objects before handing it out.
    rig.Player->standing_on = object.get();
    rig.Player->on_ground = true;
    EXPECT_EQ(rig.Runtime->PlayerGroundObject(), nullptr) << "an object outside the level is not read";

    rig.Runtime->Objects.push_back(object);
    EXPECT_EQ(rig.Runtime->PlayerGroundObject(), object.get());
}

TEST(ScriptRuntimeVmOperations, GroupHitScriptsGoIntoTheArenasState) {
    RuntimeRig rig;

    rig.Runtime->SetGroupHitScript("YARD", 15, 3, 120);

    const auto state = rig.Runtime->ArenaStateOf("YARD");
    EXPECT_EQ(state->GroupHitMasks[15], 3);
    // The group number serves as the index as it stands: 15 lands in entry 15, and entry 0 keeps
    // its zero.
    EXPECT_EQ(state->GroupHitScripts[15], 120);
    EXPECT_EQ(state->GroupHitScripts[0], 0);
}

TEST(ScriptRuntimeVmOperations, RoutesArePlannedByTheObjectMotion) {
    RuntimeRig rig;
    ScriptObject object;
    object.Position = {2, 2, 1};
    object.MoveDestination = {8, 8, 1};
    // Both values start non-zero to show that planning a route wipes the stuck count and the
    // contact flags.
    object.StuckCount = 4;
    object.ContactFlags = 0x8;

    rig.Runtime->MoveNearTarget(object);

    EXPECT_EQ(object.StuckCount, 0);
    EXPECT_EQ(object.ContactFlags, 0u);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
