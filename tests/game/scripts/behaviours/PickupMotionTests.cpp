// The pickups' step through a real runtime over the items level: no parachute on the ground, one
// per fall that shrinks away after landing, the countdown spinner, and the runner "SW_H150".

#include "ItemsRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// Spawns into arena "HALL" with fixed remaining arguments, so the tests differ only in type and
// start position. The arena state is dereferenced directly, so the rig's level has to contain that
// arena.
ScriptRuntime::ObjectPtr Drop(ItemsRig& rig, const std::string& type, Vector3 position) {
    auto controller = rig.R().ArenaStateOf("HALL")->Controller;
    return rig.R().SpawnObject(*controller, type, position, 30, -1, 0, 1);
}

TEST(PickupMotionTest, APickupOnTheGroundTurnsSlowlyAndGetsNoParachute) {
    ItemsRig rig;
    auto prize = Drop(rig, "PRIZE", {-20, 0, 0.5f});
    ASSERT_EQ(prize->Flags & 0x200000u, 0x200000u);
    // The loop ends at landing or after 30 ticks; the assertion after it stops the test if the
    // limit was what ended it.
    for (int tick = 0; tick < 30 && (prize->Flags & Items::LandedPickup) == 0; ++tick) {
        rig.Tick();
    }
    ASSERT_NE(prize->Flags & Items::LandedPickup, 0u) << "it settles on the floor";
    EXPECT_FLOAT_EQ(prize->HeightOffset, 1.5f);
    const float yaw = prize->Yaw;
    for (int tick = 0; tick < 30; ++tick) {
        rig.Tick();
    }
    EXPECT_EQ(rig.CountOf("SW_CHUTE"), 0u);
    EXPECT_FALSE(prize->Attached);
    // Six degrees a tick make about 180 over the 30 ticks. Both sides are wrapped because the yaw
    // may have passed 360 on the way.
    EXPECT_NEAR(Wrap360(prize->Yaw - yaw), Wrap360(30 * 6.0000005f), 1e-3f);
}

TEST(PickupMotionTest, AFallingPickupOpensOneChuteThatShrinksAwayAfterLanding) {
    ItemsRig rig;
    auto prize = Drop(rig, "PRIZE", {-20, 0, 30});
    std::size_t chutesSeen = 0;
    ScriptRuntime::ObjectPtr chute;
    for (int tick = 0; tick < 200 && (prize->Flags & Items::LandedPickup) == 0; ++tick) {
        rig.Tick();
        // Counts a chute when the attached object differs from the last one seen, so a second
        // chute opened during the same fall would raise the count to 2.
        if (prize->Attached && prize->Attached != chute) {
            chute = prize->Attached;
            ++chutesSeen;
        }
        // Checked from the very tick in which the chute appears, so the fall must already be held
        // to 15 by then.
        if (chute) {
            EXPECT_GE(prize->Velocity.Z, -15.0f) << "the chute holds the fall at 15";
        }
    }
    ASSERT_NE(prize->Flags & Items::LandedPickup, 0u);
    ASSERT_TRUE(chute);
    EXPECT_EQ(chutesSeen, 1u);
    EXPECT_EQ(rig.CountOf("SW_CHUTE"), 1u);
    EXPECT_EQ(chute->MoveCommand, 74);
    EXPECT_EQ(chute->Flags, 0x820u);
    EXPECT_EQ(chute->Leader, prize);
    EXPECT_FLOAT_EQ(prize->HeightOffset, 1.5f);

    // Holds the last size seen alive. Each tick takes off 1/30, so a chute of scale 1 would need
    // 24 ticks to reach 0.2, well within the limit of 60.
    float scale = chute->Scale;
    int ticks = 0;
    while (!chute->Dead && ticks < 60) {
        rig.Tick();
        ++ticks;
        if (!chute->Dead) {
            EXPECT_NEAR(scale - chute->Scale, 1.0f / 30.0f, 1e-5f);
            EXPECT_GT(chute->Scale, 0.2f);
            scale = chute->Scale;
        }
    }
    EXPECT_TRUE(chute->Dead);
    EXPECT_FALSE(prize->Attached);
    EXPECT_LE(scale - 1.0f / 30.0f, 0.2f + 1e-5f) << "it goes once it has shrunk to 0.2";
}

TEST(PickupMotionTest, ACountdownSpinnerSpinsAndShrinksAway) {
    ItemsRig rig;
    auto prize = Drop(rig, "PRIZE", {-20, 0, 0.5f});
    prize->Flags = Items::CountdownSpinner | 0x200000u;
    // Counted in ticks here, unlike the crusher's timer, which loses Dt per tick. The scale is the
    // count left over 30: after one tick 14 / 30, and at zero, on the fifteenth tick, the pickup
    // dies.
    prize->ParameterTimer = 15;
    const float yaw = prize->Yaw;
    rig.Tick();
    EXPECT_FLOAT_EQ(prize->Scale, 14.0f / 30.0f);
    EXPECT_FLOAT_EQ(prize->Yaw, Wrap360(yaw + 24.000002f));
    // Starts at 1 because one tick has already run; the loop brings the total to 14, the last tick
    // the pickup survives.
    for (int tick = 1; tick < 14; ++tick) {
        rig.Tick();
    }
    EXPECT_FALSE(prize->Dead);
    rig.Tick();
    EXPECT_TRUE(prize->Dead);
}

TEST(PickupMotionTest, TheRunnerLandsFlatDoesNotSpinAndRunsFromANearPlayer) {
    ItemsRig rig;
    rig.WalkTo({-40, 0, 0});
    auto runner = Drop(rig, "SW_H150", {0, 0, 20});
    for (int tick = 0; tick < 120 && (runner->Flags & Items::LandedPickup) == 0; ++tick) {
        rig.Tick();
    }
    ASSERT_NE(runner->Flags & Items::LandedPickup, 0u);
    EXPECT_FLOAT_EQ(runner->HeightOffset, 0);
    // The chute shrinks away first; the runner waits for it.
    for (int tick = 0; tick < 40 && runner->Attached; ++tick) {
        rig.Tick();
    }
    ASSERT_FALSE(runner->Attached);
    // Kept as a pointer so that comparing it with runner->Animation tells whether the runner is
    // running.
    const Items::AnimationPtr running = rig.R().Items->FindModel("H150_R");
    const float yaw = runner->Yaw;
    for (int tick = 0; tick < 20; ++tick) {
        rig.Tick();
    }
    EXPECT_FLOAT_EQ(runner->Yaw, yaw) << "it does not spin";
    EXPECT_NE(runner->Animation, running) << "the player is 40 away";

    // Puts the player 19 away along X, just inside the distance of 20 that sets the runner off.
    rig.WalkTo({runner->Position.X - 19, runner->Position.Y, 0});
    const Vector3 player = rig.R().PlayerPosition;
    int started = -1;
    for (int tick = 0; tick < 30 && started < 0; ++tick) {
        rig.Tick();
        if (runner->Animation == running) {
            started = tick;
        }
    }
    ASSERT_GE(started, 0) << "it starts running within 20";

    // Stays -1 if the runner is still running after 120 ticks, which then fails the lower bound
    // below.
    float stopped = -1;
    for (int tick = 0; tick < 120; ++tick) {
        rig.Tick();
        if (runner->Animation != running) {
            const float dx = runner->Position.X - player.X;
            const float dy = runner->Position.Y - player.Y;
            stopped = std::sqrt(dx * dx + dy * dy);
            break;
        }
    }
    // It starts within 20 but stops only beyond about 31.6, so it does not flicker between the two
    // states. The upper bound leaves room for the last step's overshoot.
    EXPECT_GT(stopped, 31.6f);
    EXPECT_LT(stopped, 34.0f) << "it stops about 31.6 away";
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
