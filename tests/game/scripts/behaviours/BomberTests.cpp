/*
 * Exercises a bomber plane under player control: steering the crosshair, dropping and refilling
 * bombs, passing damage on to the player, and closing the view. Tests build a rig with the player
 * already mounted, then either step the whole rig or call Steer, Drop and AimPoint directly.
 * Results are read from the bomber, the plane, the player and the runtime's Spawned and Killed
 * records. Held actions stay down across steps until ReleaseAll, so a fresh press needs a release
 * and a step in between.
 */
#include "RideRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Qor::Game::Scripts::RideTests {
namespace {

// A rig with the player on a bomber plane flying at the point over the open flat.
struct BomberRig : RideRig {
    explicit BomberRig(Vector3 at = {-500, 0, 150}, float yaw = 0) {
        plane = AddRide("XE", at, yaw);
        // Health below full is charged to the player on the next step, so the rig starts with no
        // shortfall.
        plane->Health = Bomber::FullHealth;
        Rides->MountBomber(*plane);
        // This extra strong reference keeps the bomber alive; a test of its lifetime has to reset
        // it first.
        bomber = Rides->bomber;
        Runtime->KeptPosition = at;
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            Step();
        }
    }
    std::shared_ptr<QorObject> plane;
    std::shared_ptr<Bomber> bomber;
};

TEST(BomberTest, HeldFireDropsOneBombAndEachFurtherBombNeedsAPress) {
    BomberRig rig;
    rig.Hold(Action::Fire);
    // Thirty steps are half a second, too short for a refill, so 9 bombs means exactly one was
    // dropped.
    rig.Steps(30);
    EXPECT_EQ(rig.Runtime->Spawned.size(), 1u);
    EXPECT_EQ(rig.bomber->bombs, 9);
    rig.ReleaseAll();
    // This step lets the bomber see the button up; without it the next Hold would look like the
    // same press.
    rig.Step();
    rig.Hold(Action::Fire);
    rig.Step();
    EXPECT_EQ(rig.Runtime->Spawned.size(), 2u);

    rig.ReleaseAll();
    rig.bomber->bombs = 0;
    rig.Step();
    rig.Hold(Action::Fire);
    rig.Step();
    EXPECT_EQ(rig.Runtime->Spawned.size(), 2u) << "none left";
}

TEST(BomberTest, BombsRefillOneASecondUpToTen) {
    BomberRig rig;
    rig.Steps(120);
    EXPECT_EQ(rig.bomber->bombs, 10);
    // With a full load the timer rests at a whole second, so the first refill after a drop takes
    // the full time.
    EXPECT_EQ(rig.bomber->refill_timer, 1);
    rig.bomber->bombs = 5;
    // 58 steps stop just short of a second and the next 4 cross it; the margin absorbs rounding in
    // the summed step times.
    rig.Steps(58);
    EXPECT_EQ(rig.bomber->bombs, 5);
    rig.Steps(4);
    EXPECT_EQ(rig.bomber->bombs, 6);
    // Five more seconds would bring 6 bombs to 11, so this run also meets the cap of 10.
    rig.Steps(60 * 5);
    EXPECT_EQ(rig.bomber->bombs, 10);
}

TEST(BomberTest, SteeringKeysAndTheMouse) {
    struct Case {
        const char* name;
        std::vector<Action> held;
        Vector2 look;
        // Sign of the crosshair's move in x and y.
        int x;
        int y;
        // Whether Steer uses up the mouse movement, leaving LookX at zero.
        bool lookTaken;
    };
    const Case cases[] = {
        {"TurnRight", {Action::TurnRight}, {}, 1, 0, false},
        {"StrafeLeft", {Action::StrafeLeft}, {}, -1, 0, false},
        {"TurnRight with StrafeLeft gives TurnRight", {Action::TurnRight, Action::StrafeLeft}, {}, 1, 0, false},
        {"Back moves down", {Action::Back}, {}, 0, 1, false},
        {"Forward moves up", {Action::Forward}, {}, 0, -1, false},
        {"the mouse alone", {}, {30, -15}, 1, -1, true},
        {"the mouse is ignored while a key steers", {Action::TurnLeft}, {300, 300}, -1, 0, false},
        {"and while Forward is held", {Action::Forward}, {300, 0}, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BomberRig rig;
        for (Action action : c.held) {
            rig.Hold(action);
        }
        rig.Input.LookX = c.look.X;
        rig.Input.LookY = c.look.Y;
        rig.bomber->Steer(rig.Input, Dt);
        const Vector2 moved = rig.bomber->crosshair - Bomber::FrameCentre;
        EXPECT_EQ(moved.X > 0 ? 1 : moved.X < 0 ? -1 : 0, c.x);
        EXPECT_EQ(moved.Y > 0 ? 1 : moved.Y < 0 ? -1 : 0, c.y);
        // LookX reads zero either because Steer took it or because the case gave none. With
        // TurnLeft held, the 300 must still be there afterwards.
        EXPECT_EQ(rig.Input.LookX == 0, c.lookTaken || c.look.X == 0);
        if (c.lookTaken) {
            // The mouse moves the crosshair by a third of its travel: 30 gives 10.
            EXPECT_EQ(moved.X, c.look.X / 3);
            EXPECT_EQ(rig.bomber->turn_speed, 0);
        }
    }
}

TEST(BomberTest, TheMouseStopsTheKeySpeeds) {
    BomberRig rig;
    rig.Hold(Action::TurnRight);
    rig.Steps(10);
    EXPECT_GT(rig.bomber->turn_speed, 0);
    rig.ReleaseAll();
    rig.Input.LookX = 3;
    rig.bomber->Steer(rig.Input, Dt);
    EXPECT_EQ(rig.bomber->turn_speed, 0);
    EXPECT_EQ(rig.bomber->forward_speed, 0);
}

// With an input the speed moves by e/3 towards 10 in that direction, and a speed of the opposite
// sign is dropped first: -1 with input 1 gives 0.1667, not -0.8333. Without input it decays by
// 2e/3 and stops at zero, so 0.3 becomes 0 instead of -0.0333.
TEST(BomberTest, Approach) {
    struct Case {
        float v;
        float a;
        float expected;
    };
    const float e = 0.5f;
    const Case cases[] = {
        {0, 1, e / 3},   {1, 1, 1 + e / 3},      {-1, 1, e / 3},       {9.99f, 1, 10},
        {-9.99f, -1, -10}, {0.3f, 0, 0},         {1, 0, 1 - 2 * e / 3}, {-1, 0, -1 + 2 * e / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        SCOPED_TRACE(c.a);
        EXPECT_NEAR(Bomber::Approach(c.v, c.a, e), c.expected, 1e-6f);
    }
    EXPECT_THROW(Bomber::Approach(std::nanf(""), 1, e), std::domain_error);
    EXPECT_THROW(Bomber::Approach(std::nanf(""), 0, e), std::domain_error);
}

TEST(BomberTest, TheCrosshairStaysWithinItsBounds) {
    // A look of 3000 is worth 1000 after the division by three, far past the limits from either
    // side, so each corner is reached in one call.
    const Vector2 looks[] = {{-3000, -3000}, {3000, 3000}, {3000, -3000}, {-3000, 3000}};
    const Vector2 expected[] = {{128, 64}, {472, 296}, {472, 64}, {128, 296}};
    for (std::size_t i = 0; i < 4; ++i) {
        BomberRig rig;
        rig.Input.LookX = looks[i].X;
        rig.Input.LookY = looks[i].Y;
        rig.bomber->Steer(rig.Input, Dt);
        EXPECT_EQ(rig.bomber->crosshair, expected[i]);
    }
    BomberRig rig;
    rig.Hold(Action::TurnLeft);
    rig.Hold(Action::Forward);
    rig.Steps(600);
    EXPECT_EQ(rig.bomber->crosshair, (Vector2{128, 64}));
}

TEST(BomberTest, AimingAtEmptySkyDropsABombThatFliesTwoAndAHalfSecondsToTheFarPoint) {
    // Beyond the arena's end: nothing under the plane.
    BomberRig rig({5000, 0, 200}, 0);
    rig.bomber->crosshair = {400, 180};
    rig.bomber->Drop();
    ASSERT_EQ(rig.Runtime->Spawned.size(), 1u);
    const auto& bomb = rig.Runtime->Spawned[0];
    EXPECT_EQ(bomb->TypeName, "XBN_BOMB");
    // The bomb starts 5 below the plane's height of 200.
    EXPECT_EQ(bomb->Position, (Vector3{5000, 0, 195}));
    // The far point lies 100 * 1000 to the right of the heading: -y for yaw 0.
    EXPECT_NEAR(bomb->Velocity.X, 0, 1e-2f);
    EXPECT_NEAR(bomb->Velocity.Y, -100000 / 2.5f, 1.0f);
    EXPECT_EQ(bomb->Velocity.Z, 0);
    // Masking first lets the bomb carry other flags as well; the bits of the mask must be set
    // together.
    EXPECT_EQ(bomb->Flags & 0x818a6u, 0x818a6u);
    EXPECT_EQ(bomb->ThrownKind, 129);
    EXPECT_EQ(bomb->ItemTicks, 900);
    EXPECT_EQ(bomb->Friction, 0);
    EXPECT_EQ(bomb->TrackedSound, "DROP");
    EXPECT_NE(bomb->TrackedSoundHandle, 0);
    EXPECT_EQ(rig.bomber->bombs, 9);
}

TEST(BomberTest, ABombAimedAtTheGroundFallsOntoIt) {
    BomberRig rig({-500, 0, 200}, 90);
    rig.bomber->Drop();
    ASSERT_EQ(rig.Runtime->Spawned.size(), 1u);
    const auto& bomb = rig.Runtime->Spawned[0];
    // An untouched crosshair sits at the centre of the frame, which looks straight down, so the
    // bomb gets no sideways speed whatever the yaw.
    EXPECT_NEAR(bomb->Velocity.X, 0, 1e-3f);
    EXPECT_NEAR(bomb->Velocity.Y, 0, 1e-3f);

    bool found = false;
    const Vector3 aim = rig.bomber->AimPoint({-500, 0, 200}, {300, 240}, 0, found);
    EXPECT_TRUE(found);
    EXPECT_NEAR(aim.Z, 0, 1e-3f);
    EXPECT_LT(aim.X, -500) << "below the centre of the frame lies behind the plane";
}

TEST(BomberTest, DamageToThePlaneGoesToThePlayer) {
    struct Case {
        const char* name;
        std::int32_t planeHealth;
        std::int32_t playerHealth;
        std::int32_t planeAfter;
        bool killed;
    };
    // The shortfall from 10000 is taken from the player's 100 health: 9970 costs 30 and leaves 70,
    // and the plane is filled up again. At 9000 the loss of 1000 stops the player at 0 and the
    // plane is killed. Health above 10000 is no credit and is simply set back.
    const Case cases[] = {
        {"a hit", 9970, 70, 10000, false},
        {"a lethal hit", 9000, 0, 0, true},
        {"an indestructible plane never heals", 65000, 100, 10000, false},
        {"full health", 10000, 100, 10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BomberRig rig;
        rig.plane->Health = c.planeHealth;
        rig.Step();
        EXPECT_EQ(rig.Player->health, c.playerHealth);
        EXPECT_EQ(rig.plane->Health, c.planeAfter);
        EXPECT_EQ(!rig.Runtime->Killed.empty(), c.killed);
    }
}

TEST(BomberTest, ALethalHitThatEndsTheRideLeavesTheBomberAliveUntilItsControlReturns) {
    BomberRig rig;
    // A weak pointer observes the bomber without extending its life, and the rig's own reference
    // goes next.
    const std::weak_ptr<Bomber> held = rig.bomber;
    rig.bomber.reset();
    bool aliveWhileInControl = false;
    // The script runtime removes the killed plane, which crashes the ride and lets go of the
    // bomber, all inside the bomber's control.
    rig.Runtime->OnKill = [&](QorObject& object) {
        rig.Rides->Crash(object);
        // Crash has released the ride's reference by now, so the running control must hold one
        // itself or the bomber would be destroyed inside its own call.
        aliveWhileInControl = !held.expired();
    };
    rig.plane->Health = 9000;
    rig.Step();
    EXPECT_TRUE(aliveWhileInControl);
    EXPECT_TRUE(held.expired()) << "let go once its control returned";
    EXPECT_FALSE(rig.Player->RideController);
    EXPECT_EQ(rig.Player->health, 0);
    rig.Runtime->OnKill = nullptr;
    // Further steps run with the ride gone and must not reach for the released bomber.
    for (int step = 0; step < 10; ++step) {
        rig.Step();
    }
}

TEST(BomberTest, ALockedPlaneTakesNoAimAndNoBombs) {
    BomberRig rig;
    rig.plane->Flags |= Rides::LockedFlag;
    rig.Hold(Action::Fire);
    rig.Hold(Action::TurnRight);
    rig.Steps(10);
    EXPECT_TRUE(rig.Runtime->Spawned.empty());
    EXPECT_EQ(rig.bomber->crosshair, Bomber::FrameCentre);
    EXPECT_TRUE(rig.bomber->Locked());
    EXPECT_FALSE(rig.bomber->HudMark());
    rig.plane->Flags &= ~Rides::LockedFlag;
    rig.ReleaseAll();
    // No step is needed after clearing the flag: the mark follows the plane's present state.
    const auto mark = rig.bomber->HudMark();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->X, 300);
    EXPECT_EQ(mark->Bombs, 10);
}

TEST(BomberTest, ThePlayerSitsOnThePlaneAndTheViewClosesInTwoSeconds) {
    BomberRig rig({-500, 0, 150}, 45);
    rig.Player->vertical_speed = -30;
    rig.Step();
    EXPECT_EQ(rig.Player->position, (Vector3{-500, 0, 150}));
    EXPECT_EQ(rig.Player->yaw, 45);
    EXPECT_EQ(rig.Player->vertical_speed, 0);
    // The height falls from 50 at 25 a second, which gives the two seconds.
    EXPECT_NEAR(*rig.Player->overhead_height, 50 - 25 * Dt, 1e-4f);
    // This makes 119 steps, just under two seconds; two more pass the end, where the view flag
    // appears.
    rig.Steps(118);
    EXPECT_GT(rig.bomber->view, 0);
    EXPECT_EQ(rig.plane->Flags & Rides::BomberViewFlag, 0u);
    rig.Steps(2);
    EXPECT_EQ(rig.bomber->view, 0);
    EXPECT_NE(rig.plane->Flags & Rides::BomberViewFlag, 0u);
}

} // namespace
} // namespace Qor::Game::Scripts::RideTests
