/*
 * Steps a ScriptRuntime through time on the shared fixture level and checks what one tick, a
 * thirtieth of a second, does to it. The tests set the player, the runtime or one of its objects
 * by hand, advance it and read the results back. Script runs are counted through values the
 * fixture's scripts raise: global 1 for the guard, variable 0 of HALL's state for the controller.
 * WalkTo runs a tick itself, so these counts stand at one after the first walk.
 */
#include "RuntimeRig.h"

#include "engine/platform/Input.h"

#include <gtest/gtest.h>

#include <memory>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// Time is gathered until it makes a whole tick: the first 1/60 s leaves half of one, which
// BlendFraction(0) gives as 0.5, and the second completes it. The remainder is checked as a range
// because float sums need not cancel exactly. The arguments 1 and -1 show that the fraction is
// held to 0..1.
TEST(ScriptRuntimeTickTests, TwoStepsOfASixtiethMakeOneTickAndKeepTheRemainder) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.Player->position = {5, 5, 0};
    runtime.Update(1.0f / 60);
    EXPECT_EQ(runtime.TickCount, 0);
    EXPECT_NEAR(runtime.BlendFraction(0), 0.5f, 1e-6f);
    runtime.Update(1.0f / 60);
    EXPECT_EQ(runtime.TickCount, 1);
    EXPECT_GE(runtime.TickTime, 0.0f);
    EXPECT_LT(runtime.TickTime, 1e-6f);
    EXPECT_FLOAT_EQ(runtime.BlendFraction(1.0f), 1.0f);
    EXPECT_EQ(runtime.BlendFraction(-1.0f), 0.0f);

    // Several ticks in one call, and none when the time does not reach a tick.
    runtime.Update(0.11f);
    // 0.11 s is 3.3 ticks, so three run in this one call on top of the first, and about 0.01 s is
    // left over.
    EXPECT_EQ(runtime.TickCount, 4);
    runtime.Update(0.0f);
    EXPECT_EQ(runtime.TickCount, 4);
}

TEST(ScriptRuntimeTickTests, TheFirstTickStartsThePlayersArenaAndRunsItsScriptsOnce) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    EXPECT_EQ(runtime.CurrentArena, "HALL");
    EXPECT_EQ(runtime.PlayerPosition, (Vector3{5, 5, 0}));
    ASSERT_TRUE(rig.FindInstance(5));
    EXPECT_EQ(rig.Global(1), 1.0f) << "GUARD #5 ran once";
    EXPECT_EQ(runtime.ArenaStateOf("HALL")->Variables[0], 1.0f) << "the controller ran once";
    rig.Tick();
    EXPECT_EQ(rig.Global(1), 2.0f);
    EXPECT_EQ(runtime.ArenaStateOf("HALL")->Variables[0], 2.0f);
}

// HALL is active under both names here. The guard still runs once, taking global 1 from 1 to 2,
// while the controller runs for each name and takes its variable from 1 to 3.
TEST(ScriptRuntimeTickTests, AnObjectOfAnArenaThatIsCurrentAndSecondRunsOncePerTick) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    runtime.SecondArena = "HALL";
    runtime.SecondActive = true;
    const float before = rig.Global(1);
    rig.Tick();
    EXPECT_EQ(rig.Global(1), before + 1);
    EXPECT_EQ(runtime.ArenaStateOf("HALL")->Variables[0], 3.0f) << "the controllers run per active name";
}

TEST(ScriptRuntimeTickTests, DeadObjectsAndObjectsOfInactiveArenasDoNotRun) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    auto guard = rig.FindInstance(5);
    ASSERT_TRUE(guard);
    guard->Arena = "CAVE";
    rig.Tick();
    EXPECT_EQ(rig.Global(1), 1.0f);
    // The guard goes back to HALL before it is deleted, so that only its death can keep the count
    // at 1.
    guard->Arena = "HALL";
    runtime.DeleteObject(*guard);
    rig.Tick();
    EXPECT_EQ(rig.Global(1), 1.0f);
}

TEST(ScriptRuntimeTickTests, CountersRunDownAndStopAtZero) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    runtime.AlarmTicks = 2;
    runtime.BetaEventTicks = 1;
    runtime.CameraTrackTicks = 0;
    runtime.TownTicks = 1;
    runtime.ShakeLevel = 3;
    // The counters are set before the first tick, so this walk already takes one from each: 2
    // becomes 1, 1 becomes 0, and 0 stays 0 instead of going negative. TownTicks reaching zero is
    // the time-out that raises the shake.
    rig.WalkTo({5, 5, 0});
    EXPECT_EQ(runtime.AlarmTicks, 1);
    EXPECT_EQ(runtime.BetaEventTicks, 0);
    EXPECT_EQ(runtime.CameraTrackTicks, 0);
    EXPECT_EQ(runtime.TownTicks, 0);
    EXPECT_EQ(runtime.ShakeLevel, 5.0f) << "reset for the tick, then raised by the time-out";
    rig.Tick();
    EXPECT_EQ(runtime.TownTicks, 0);
    EXPECT_EQ(runtime.AlarmTicks, 0);
    EXPECT_EQ(runtime.TownTimeFraction(), 0.0f);
    runtime.TownTicks = runtime.TownTotal / 4;
    EXPECT_FLOAT_EQ(runtime.TownTimeFraction(), 0.25f);
}

TEST(ScriptRuntimeTickTests, TheHealthBarHidesForLargeMaximumsDeadObjectsAndTimeOut) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto boss = std::make_shared<Objects::QorObject>();
    boss->Health = 500;
    boss->MaxHealth = 1000;
    runtime.HealthBarObject = boss;
    runtime.HealthBarTime = 3;
    rig.WalkTo({5, 5, 0});
    EXPECT_EQ(runtime.HealthBarTime, 0.0f) << "a maximum of 901 or more is hidden at once";

    boss->MaxHealth = 900;
    // The tick before set the time to zero, so it is given again. 900 is the largest maximum still
    // shown, and one tick takes a thirtieth of a second.
    runtime.HealthBarTime = 3;
    rig.Tick();
    EXPECT_NEAR(runtime.HealthBarTime, 3 - 1.0f / 30, 1e-5f);
    boss->Dead = true;
    rig.Tick();
    EXPECT_EQ(runtime.HealthBarTime, 0.0f);
    EXPECT_FALSE(runtime.HealthBarObject) << "a dead object is let go";

    runtime.HealthBarHealth = 10;
    runtime.HealthBarMaxHealth = 100;
    // With the object gone the bar runs on its own numbers. 0.05 s is one and a half ticks: the
    // first leaves about 0.017, and the second stops at zero instead of going below it.
    runtime.HealthBarTime = 0.05f;
    rig.Tick();
    EXPECT_GT(runtime.HealthBarTime, 0.0f);
    rig.Tick();
    EXPECT_EQ(runtime.HealthBarTime, 0.0f);
}

TEST(ScriptRuntimeTickTests, TheTargetIsTheAlienTargetUnlessTheObjectAimsAtThePlayer) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.Player->yaw = -90;
    rig.WalkTo({5, 5, 0});
    EXPECT_EQ(runtime.PlayerYaw, 270.0f);
    Objects::QorObject object;
    runtime.SelectTarget(object);
    EXPECT_EQ(runtime.TargetPosition, (Vector3{5, 5, 0}));
    EXPECT_EQ(runtime.TargetYaw, 270.0f);

    auto alien = std::make_shared<Objects::QorObject>();
    alien->Position = {1, 1, 1};
    alien->Yaw = 45;
    runtime.AlienTarget = alien;
    runtime.SelectTarget(object);
    EXPECT_EQ(runtime.TargetPosition, (Vector3{1, 1, 1}));
    EXPECT_EQ(runtime.TargetYaw, 45.0f);
    object.TargetMode = 2;
    runtime.SelectTarget(object);
    EXPECT_EQ(runtime.TargetPosition, (Vector3{5, 5, 0}));
    // The mode goes back to 0 first, so that only the alien's death can explain why the player is
    // the target again.
    object.TargetMode = 0;
    alien->Dead = true;
    runtime.SelectTarget(object);
    EXPECT_EQ(runtime.TargetPosition, (Vector3{5, 5, 0}));
}

TEST(ScriptRuntimeTickTests, ThePlayersVelocityIsTheMoveOfTheLastTickPerSecond) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    EXPECT_EQ(runtime.PlayerVelocity, (Vector3{0, 0, 0}));
    // One unit in one tick is 30 units per second. After the tick the previous position is already
    // the new one, so the next tick measures from there.
    rig.WalkTo({6, 5, 0});
    EXPECT_FLOAT_EQ(runtime.PlayerVelocity.X, 30.0f);
    EXPECT_EQ(runtime.PreviousPlayerPosition, (Vector3{6, 5, 0}));
}

TEST(ScriptRuntimeTickTests, ASequenceStopsEverythingButTheSequence) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    runtime.Sequence = 3;
    runtime.AlarmTicks = 5;
    rig.WalkTo({15, 5, 0});
    EXPECT_EQ(runtime.AlarmTicks, 5);
    EXPECT_EQ(runtime.CurrentArena, "HALL") << "no tracking while a sequence plays";
    EXPECT_EQ(rig.Global(1), 1.0f);
    EXPECT_EQ(runtime.PlayerPosition, (Vector3{15, 5, 0}));
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeTickTests, ThePlayerRidesTheObjectItStandsOn) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    auto guard = rig.FindInstance(5);
    ASSERT_TRUE(guard);
    guard->Velocity = {30, 0, 0}; // one unit per tick
    guard->Friction = 0;
    rig.Player->standing_on = guard.get();
    rig.Player->on_ground = true;
    rig.Player->position = {2, 6, 0};
    rig.Tick();
    EXPECT_NEAR(guard->Position.X, 3.0f, 1e-4f);
    EXPECT_NEAR(rig.Player->position.X, 3.0f, 1e-4f) << "carried on the ground";

    // In the air the player goes along only with a carrier.
    rig.Player->on_ground = false;
    // The guard moves on while the player stays at 3. Once the flag is set the player gets only
    // that tick's move, 3 to 4; the unit missed here is not made up.
    rig.Tick();
    EXPECT_NEAR(rig.Player->position.X, 3.0f, 1e-4f);
    guard->Flags |= ScriptRuntime::CarrierFlag;
    rig.Tick();
    EXPECT_NEAR(rig.Player->position.X, 4.0f, 1e-4f) << "the carrier's move of this tick";
    EXPECT_EQ(runtime.TickCount, 4);
}

TEST(ScriptRuntimeTickTests, ACarrierItsScriptDeletesWhileThePlayerIsInTheAirIsLetGo) {
    // GUARD #5 carries the player; its script is switched to one that deletes it (opcode 110).
    Tests::LevelFixture fixture = Tests::RuntimeLevel();
    fixture.Scripts.ObjectScripts.push_back({"HALL$GONE_1", {110}});
    RuntimeRig rig(fixture);
    rig.WalkTo({5, 5, 0});
    std::weak_ptr<Objects::QorObject> gone;
    {
        // This shared pointer must be gone before the ticks run, or it would keep the guard alive
        // and the weak pointer could not expire.
        auto guard = rig.FindInstance(5);
        ASSERT_TRUE(guard);
        gone = guard;
        guard->Flags |= ScriptRuntime::CarrierFlag;
        guard->Position = {5, 5, 0};
        rig.Player->position = {5, 5, 4};
        rig.Player->carrier = guard.get();
        rig.Player->carrier_height = 4;
        rig.Player->standing_on = guard.get();
        rig.Player->on_ground = false;
        rig.Player->vertical_speed = 0;
        guard->Restart = rig.Scripts->ObjectScripts.At("HALL$GONE_1");
    }
    // Ten ticks of the player's steps and the runtime's, as the level screen runs them.
    Engine::Platform::Input input;
    // The player steps first, then the runtime. The player holds plain pointers to the guard, so
    // the runtime has to clear them in the tick that deletes it, before the player's next step
    // reads them.
    for (int step = 0; step < 20; ++step) {
        rig.Player->Update(input, 1.0f / 60.0f);
        rig.Runtime->Update(1.0f / 60.0f);
    }
    EXPECT_TRUE(gone.expired()) << "the deleted carrier is freed";
    EXPECT_EQ(rig.Player->carrier, nullptr);
    EXPECT_EQ(rig.Runtime->PlayerGroundObject(), nullptr);
    EXPECT_LT(rig.Player->position.Z, 4.0f) << "the player falls";
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
