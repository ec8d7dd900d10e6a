/*
 * Drives a snowboard through its ride controller and checks speed, steering, jumps, path
 * following, smashing, dismount and sounds. A rig puts the player on the slope arena, adds a board
 * there and mounts it; the tests then either step the whole player update or call a single board
 * method directly. Steps last 1/60 s while the board counts in ticks of 1/30 s, so one step is
 * half a tick and a direct call passes 0.5. Player, board and ride object share the state, so a
 * test must change it after mounting and before the next step.
 */
#include "RideRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace Qor::Game::Scripts::RideTests {
namespace {

using Qor::Tests::SlopeArena::SlopeHeight;

// A rig with the player standing at the point on the slope arena and riding a board there.
struct BoardRig : RideRig {
    // The order matters: the ride is placed at the position the player got from standing on the
    // arena, and the controller's board is there to be taken only after mounting. Keeping a shared
    // pointer lets a test use the board after the controller has let go of it.
    explicit BoardRig(Vector3 at, float yaw = 0) {
        StandAt(at, yaw);
        object = AddRide("XSNOWB", Player->position, yaw);
        Rides->MountBoard(*object);
        board = Rides->board;
    }
    // Steps of 1/60 s through the player's update (the ride controller runs the board).
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            Step();
        }
    }
    std::shared_ptr<QorObject> object;
    std::shared_ptr<Snowboard> board;
};

// Each case runs for 6 seconds to reach its final speed and for one more to show that the speed
// stays there. Back brakes to the slow speed, not to a stop, but from a standstill it keeps the
// board at 0 instead of letting it gather speed.
TEST(SnowboardTest, SpeedsOnTheFlatAndOnTheSlope) {
    struct Case {
        const char* name;
        Vector3 start;
        float yaw;
        float startSpeed;
        std::optional<Action> held;
        float expected;
    };
    const std::optional<Action> none;
    const Case cases[] = {
        {"without input", {-900, 0, 0}, 0, 0, none, Snowboard::CruiseSpeed},
        {"Forward", {-900, 0, 0}, 0, 0, Action::Forward, Snowboard::TopSpeed},
        {"downhill", {100, 0, SlopeHeight(100)}, 0, 0, none, Snowboard::DownhillSpeed},
        {"Back from top speed", {-900, 0, 0}, 0, 2.5f, Action::Back, Snowboard::SlowSpeed},
        {"Back uphill", {2500, 0, SlopeHeight(2500)}, 180, 2.5f, Action::Back, Snowboard::SlowSpeed},
        {"Back from a standstill", {-900, 0, 0}, 0, 0, Action::Back, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRig rig(c.start, c.yaw);
        // Mounting comes first, in the rig's constructor, so the starting speed has to be set
        // here.
        rig.board->speed = c.startSpeed;
        if (c.held) {
            rig.Hold(*c.held);
        }
        rig.Steps(360);
        EXPECT_NEAR(rig.board->speed, c.expected, 1e-5f);
        const float held = rig.board->speed;
        rig.Steps(60);
        EXPECT_NEAR(rig.board->speed, held, 1e-5f) << "and holds it";
        EXPECT_TRUE(rig.board->on_ground);
    }
}

TEST(SnowboardTest, TheBoardRidesDownTheSlope) {
    BoardRig rig({100, 0, SlopeHeight(100)});
    rig.Steps(120);
    const Vector3 p = rig.Player->position;
    EXPECT_GT(p.X, 150);
    EXPECT_NEAR(p.Z, SlopeHeight(p.X), 0.5f) << "on the snow";
    // Angles are kept within a full turn, so a nose pointing down by 20 degrees reads as 340 and
    // not as -20.
    EXPECT_GT(rig.board->pitch, 300) << "pitched down the slope";
    // The ride object is drawn a quarter unit below the player's position.
    EXPECT_NEAR(rig.object->Position.Z, p.Z - 0.25f, 1e-4f);
    EXPECT_EQ(rig.Player->ride_animation->Name, "K_SURF");
}

// The mouse value is scaled and then limited to 16 either way, so 20 gives 8 while 1000 gives 16.
// Keys give a fixed 4 and count only when the mouse is still. With right and left held together,
// left wins. A locked board gets 0 from both.
TEST(SnowboardTest, SteeringValues) {
    struct Case {
        const char* name;
        float lookX;
        std::vector<Action> held;
        bool locked;
        float expected;
    };
    const Case cases[] = {
        {"mouse far right", 1000, {}, false, 16},
        {"mouse far left", -1000, {}, false, -16},
        {"mouse scaled by the step", 20, {}, false, 8},
        {"mouse beats the keys", 20, {Action::TurnLeft}, false, 8},
        {"TurnRight", 0, {Action::TurnRight}, false, 4},
        {"TurnLeft", 0, {Action::TurnLeft}, false, -4},
        {"StrafeLeft", 0, {Action::StrafeLeft}, false, -4},
        {"TurnRight with StrafeLeft", 0, {Action::TurnRight, Action::StrafeLeft}, false, -4},
        {"locked", 1000, {Action::TurnRight}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRig rig({-900, 0, 0});
        rig.Input.LookX = c.lookX;
        for (Action action : c.held) {
            rig.Hold(action);
        }
        EXPECT_FLOAT_EQ(rig.board->SteeringValue(rig.Input, c.locked, 30 * Dt), c.expected);
    }
}

// The rate runs against the sign of the steering: from 0, a steering of 4 over half a tick gives
// -4 * 0.5 = -2. Without steering it falls back by 3 a tick and stops at 0 without overshooting,
// so 10 becomes 8.5. Steering of the rate's own sign first drops it to 0, and the turn the other
// way builds up from there.
TEST(SnowboardTest, TurnDynamics) {
    struct Case {
        const char* name;
        float turn;
        float s;
        float steerHold;
        bool onGround;
        float expected;
        float expectedHold;
    };
    const float e = 0.5f;
    // On the ground the effect grows with the hold time, which is advanced first: 2.5 becomes 3,
    // and 3 / 15 = 0.2 of the full change of 2 is added to 10, giving 10.4. From 15 ticks on, or
    // in the air, the full change applies and gives 12. The limit cuts 29 + 8 = 37 to 30.
    const Case cases[] = {
        {"no steering settles toward 0", 10, 0, 7, true, 8.5f, 0},
        {"and lands on 0 within the step", 1, 0, 7, true, 0, 0},
        {"steering of the rate's own sign resets it", 10, 4, 0, true, 0, 0.5f},
        {"negative too", -10, -4, 0, true, 0, 0.5f},
        {"against the rate, eased in on the ground", 10, -4, 2.5f, true, 10 + 0.5f * 3 * 2 / 30.0f * 4, 3},
        {"full after 15 ticks", 10, -4, 20, true, 12, 20.5f},
        {"full in the air", 10, -4, 0, false, 12, 0.5f},
        {"clamped at 30", 29, -16, 20, true, 30, 20.5f},
        {"from 0", 0, 4, 20, true, -2, 20.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRig rig({-900, 0, 0});
        rig.board->turn = c.turn;
        rig.board->steer_hold = c.steerHold;
        rig.board->on_ground = c.onGround;
        EXPECT_NEAR(rig.board->TurnDynamics(c.s, e), c.expected, 1e-5f);
        EXPECT_FLOAT_EQ(rig.board->steer_hold, c.expectedHold);
    }
}

// A bad turn rate is caught both with and without steering, since the two take different ways
// through the method. The rate is set back to 0 before the drift is spoiled, so that the last
// error can come only from the drift.
TEST(SnowboardTest, ANotANumberTurnOrDriftRaisesTheDomainError) {
    BoardRig rig({-900, 0, 0});
    rig.board->turn = std::nanf("");
    EXPECT_THROW(rig.board->TurnDynamics(0, 0.5f), std::domain_error);
    EXPECT_THROW(rig.board->TurnDynamics(4, 0.5f), std::domain_error);
    rig.board->turn = 0;
    rig.board->drift = std::nanf("");
    rig.board->on_ground = false;
    try {
        rig.board->UpdateSpeed(false, rig.Input, 0.5f);
        ADD_FAILURE() << "no error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Function does not accept floating point Not-a-Number values.");
    }
}

// The lock overrides every input: although Back is held, the board speeds up to the top speed as
// if Forward were pressed. The flag sits on the ride object and is read while riding, so it can be
// set after mounting.
TEST(SnowboardTest, ALockedBoardIgnoresSteeringAndJumpingAndAccelerates) {
    BoardRig rig({-900, 0, 0});
    rig.object->Flags |= Rides::LockedFlag;
    rig.Hold(Action::Back);
    rig.Hold(Action::TurnLeft);
    rig.Hold(Action::Jump);
    rig.Input.LookX = 50;
    rig.Steps(240);
    EXPECT_NEAR(rig.board->speed, Snowboard::TopSpeed, 1e-5f);
    EXPECT_EQ(rig.board->turn, 0);
    EXPECT_EQ(rig.board->jump_state, 0);
    EXPECT_TRUE(rig.board->on_ground);
    EXPECT_NEAR(rig.Player->yaw, 0, 1e-4f);
}

TEST(SnowboardTest, WithoutGroundUnderEitherProbeThePitchIsHeld) {
    BoardRig rig({-900, 0, 0});
    // At 40 above the flat both probes come up empty. The pitch then keeps its value instead of
    // levelling out in mid-air.
    rig.Player->position.Z = 40;
    rig.board->pitch = 30;
    rig.board->GroundProbe(Dt);
    EXPECT_FALSE(rig.board->on_ground);
    EXPECT_EQ(rig.board->pitch, 30);

    rig.Player->position.Z = 0;
    rig.board->GroundProbe(Dt);
    EXPECT_TRUE(rig.board->on_ground);
    // One step moves the pitch by 90 / 60 = 1.5 degrees, from 30 to 28.5, rather than snapping it
    // to the ground.
    EXPECT_FLOAT_EQ(rig.board->pitch, 30 - 90 * Dt) << "back toward the flat at 90 a second";
}

// The press is made at the start of the fall and stays down. After 10.5 ticks it is still fresh
// enough to count at touchdown; after 17 it is older than the 12 allowed, and the board simply
// lands.
TEST(SnowboardTest, JumpPressedUpToTwelveTicksBeforeTouchdownJumpsAtTouchdown) {
    struct Case {
        float height;
        bool jumps;
    };
    // A fall of 4 takes 21 steps (10.5 ticks), one of 10 takes 34 (17 ticks).
    const Case cases[] = {{4, true}, {10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        BoardRig rig({-900, 0, 0});
        rig.Steps(10);
        rig.Player->position.Z = c.height;
        rig.Player->on_ground = false;
        rig.Hold(Action::Jump);
        bool landed = false;
        for (int i = 0; i < 60 && !landed; ++i) {
            rig.Step();
            // A jump at touchdown takes the board off the ground again within the same step, so
            // waiting for ground contact alone would miss it.
            landed = rig.board->jump_state == 1 || rig.board->on_ground;
        }
        ASSERT_TRUE(landed);
        EXPECT_EQ(rig.board->jump_state == 1, c.jumps);
        if (c.jumps) {
            EXPECT_GT(rig.Player->vertical_speed, 20);
            EXPECT_FALSE(rig.board->on_ground);
        }
    }
}

// The jump state goes from 1 in the air to 2 on landing and back to 0, and the camera height ends
// at its normal 4.5. A key that stays down does not start another jump.
TEST(SnowboardTest, AJumpRunsItsAnimationAndNeedsJumpReleasedToRepeat) {
    BoardRig rig({-900, 0, 0});
    rig.Steps(10);
    rig.Hold(Action::Jump);
    rig.Step();
    EXPECT_EQ(rig.board->jump_state, 1);
    EXPECT_EQ(rig.Player->ride_animation->Name, "K_SURFJ");
    bool landedState = false;
    for (int i = 0; i < 120; ++i) {
        rig.Step();
        landedState = landedState || rig.board->jump_state == 2;
        // The first jump may itself still be in state 1 during the early steps, so only the steps
        // after index 100 are checked for a second one.
        EXPECT_NE(rig.board->jump_state == 1 && i > 100, true) << "no second jump while held";
    }
    EXPECT_TRUE(landedState);
    EXPECT_EQ(rig.board->jump_state, 0);
    EXPECT_EQ(rig.Player->camera_height, 4.5f);
    rig.ReleaseAll();
    // The board has to go through one step with the key up, or the next press would look like the
    // old one still held.
    rig.Step();
    rig.Hold(Action::Jump);
    rig.Step();
    EXPECT_EQ(rig.board->jump_state, 1);
}

// The limit applies in this arena only beyond Y = 2130, which itself still allows a jump. A
// blocked call also leaves the hold count at 0, so the same held key counts as a fresh press in
// the second call.
TEST(SnowboardTest, JumpingIsBlockedAtTheTopOfTheMeatSlope) {
    BoardRig rig({-900, 0, 0});
    rig.Steps(4);
    rig.Runtime->Arena = "CMEAT_1";
    rig.Player->position.Y = 2131;
    rig.Hold(Action::Jump);
    rig.board->Jump(rig.Input, true, 0.5f);
    EXPECT_EQ(rig.board->jump_state, 0);
    EXPECT_EQ(rig.board->jump_hold, 0);
    rig.Player->position.Y = 2130;
    rig.board->Jump(rig.Input, true, 0.5f);
    EXPECT_EQ(rig.board->jump_state, 1);
}

TEST(SnowboardTest, TheHeadingFollowsTheRidesPath) {
    BoardRig rig({-900, 0, 0});
    // A path from the player's place along +x that bends to 45 degrees after 100 units.
    rig.Runtime->Script = PathData({{0, {0, 0, 0}}, {10, {100, 0, 0}}, {20, {200, 100, 0}}, {30, {300, 200, 0}},
                                    {40, {400, 300, 0}}, {50, {500, 400, 0}}});
    rig.object->Path = PathOffset;
    rig.object->PathOrigin = {-900, 0, 0};
    rig.Steps(300);
    EXPECT_GT(rig.object->PathTime, 15);
    // The stop key follows the ride as its path time rounded to the nearest whole number.
    EXPECT_EQ(rig.object->PathStop, static_cast<std::int32_t>(std::nearbyint(rig.object->PathTime)));
    EXPECT_NEAR(rig.board->path_heading, 45, 1.0f);
    // The difference is wrapped before comparing, because a heading of 405 means the same as 45.
    EXPECT_NEAR(Wrap180(rig.board->heading - 45), 0, 3.0f);
    EXPECT_NEAR(Wrap180(rig.Player->yaw - 45), 0, 3.0f);
    EXPECT_GT(rig.Player->position.Y, 50) << "carried round the bend";
}

TEST(SnowboardTest, WithoutAPathTheHeadingHoldsTheBoardsYaw) {
    BoardRig rig({-900, 0, 0}, 20);
    rig.Steps(120);
    EXPECT_NEAR(rig.board->heading, 20, 1e-3f);
    EXPECT_NEAR(rig.Player->yaw, 20, 1e-3f);
    EXPECT_NEAR(rig.object->Yaw, 20, 1e-3f);
}

// Only the crate is smashed. The wall is spared for its health of 65000, the door for its flag and
// the board because it is the ride itself. The single kill brings a single hurt of 5.
TEST(SnowboardTest, TheBoardSmashesBreakablesItTouches) {
    BoardRig rig({-900, 0, 0});
    auto crate = rig.AddRide("CRATE", {-900, 0, 0});
    crate->Flags = 0;
    auto wall = rig.AddRide("WALL", {-900, 0, 0});
    wall->Flags = 0;
    wall->Health = 65000;
    auto door = rig.AddRide("DOOR", {-900, 0, 0});
    door->Flags = 0x4000;
    rig.Touch({crate, wall, door, rig.object});
    rig.board->Smash();
    ASSERT_EQ(rig.Runtime->Killed.size(), 1u);
    EXPECT_EQ(rig.Runtime->Killed[0], crate.get());
    EXPECT_EQ(rig.Runtime->Hurt, (std::vector<std::int32_t>{5}));
}

TEST(SnowboardTest, TheDismountLaunchesTheBoardAndReleasesThePlayer) {
    BoardRig rig({-900, 0, 0});
    rig.Hold(Action::Forward);
    rig.Steps(120);
    const float speed = rig.board->speed;
    // Taking the rideable flag away makes the controller let the player off at its next update.
    // The speed is copied before that for the checks on the launch.
    rig.object->Flags &= ~Rides::RideableFlag;
    rig.Rides->Update();
    EXPECT_FALSE(rig.Rides->board);
    EXPECT_FALSE(rig.Player->RideController);
    EXPECT_FALSE(rig.Player->ride_animation);
    // The board leaves at 33 times its speed and the player goes on at 30 times, so the empty
    // board slides ahead. The heading is 0, which puts all of it on X.
    EXPECT_NEAR(rig.object->Velocity.X, 33 * speed, 0.05f);
    EXPECT_EQ(rig.object->Gravity, 64);
    EXPECT_EQ(rig.object->Friction, 0);
    EXPECT_EQ(rig.object->Position, rig.Player->position);
    EXPECT_NEAR(rig.Player->forward_speed, 30 * speed, 1e-3f);
    EXPECT_TRUE(rig.Player->visible);
    EXPECT_FALSE(rig.Mixer.IsPlaying("SKI"));
}

TEST(SnowboardTest, SlideSoundsFollowTheGround) {
    BoardRig rig({-900, 0, 0});
    rig.Steps(4);
    EXPECT_TRUE(rig.Mixer.IsPlaying("SKI"));
    rig.Player->position.Z = 60;
    rig.Player->on_ground = false;
    // The 32 steps make 16 ticks, enough to bring the air time past 15, and the board is still
    // falling from 60 because a drop of 10 alone takes 34 steps.
    rig.Steps(32);
    EXPECT_FALSE(rig.Mixer.IsPlaying("SKI"));
    EXPECT_GE(rig.board->air_time, 15);
    // Clearing the log here leaves only the sounds of this fall, so the landing sound can be
    // counted exactly once.
    rig.SoundLog.clear();
    for (int i = 0; i < 240 && !rig.board->on_ground; ++i) {
        rig.Step();
    }
    ASSERT_TRUE(rig.board->on_ground);
    EXPECT_EQ(std::count(rig.SoundLog.begin(), rig.SoundLog.end(), "SKILAND"), 1);
    EXPECT_TRUE(rig.Mixer.IsPlaying("SKI"));
    EXPECT_EQ(rig.board->air_time, 0);
}

} // namespace
} // namespace Qor::Game::Scripts::RideTests
