/*
 * Drives the player through a PlayerRig: a test holds or releases actions, steps the rig, then
 * reads the player's fields, the sound log and the trace, whose size serves as the count of steps
 * taken. Other tests write the state, frame or speed straight into the fields and call one method,
 * so that its result can be checked without the rest of the step. The camera roll is tested on its
 * own, without a rig, as a small value that leans, holds and settles.
 */
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Qor::Game::Yelt::Tests {
namespace {

TEST(YeltStateTests, SetStateKeepsARunningStateAndRestartsAFreshOne) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.SetState(State::Run);
    p.state_time = 0.5f;
    p.anim_frame = 3;
    // The state is already Run and its clock has moved, so the call must leave both the time and
    // the frame alone. Callers can therefore ask for the same state again without restarting its
    // animation.
    p.SetState(State::Run);
    EXPECT_EQ(p.state_time, 0.5f);
    EXPECT_EQ(p.anim_frame, 3.0f);
    // A state time of 0 marks the state as just entered: the same call now resets the frame from 3
    // to 0.
    p.state_time = 0;
    p.SetState(State::Run);
    EXPECT_EQ(p.anim_frame, 0.0f);
    EXPECT_EQ(Yelt::StateName(State::SlideBrake), "SlideBrake");
    EXPECT_EQ(Yelt::StateName(State::HelmetOff), "HelmetOff");
}

TEST(YeltStateTests, APressActsOnceUntilReleased) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    EXPECT_FALSE(p.WasPressed(rig.Input, Action::ItemNext));
    rig.Hold(Action::ItemNext);
    EXPECT_TRUE(p.WasPressed(rig.Input, Action::ItemNext));
    // The action is still held, so the press that the previous query reported is not reported
    // again.
    EXPECT_FALSE(p.WasPressed(rig.Input, Action::ItemNext));
    rig.Hold(Action::ItemNext, false);
    EXPECT_FALSE(p.WasPressed(rig.Input, Action::ItemNext));
    rig.Hold(Action::ItemNext);
    EXPECT_TRUE(p.WasPressed(rig.Input, Action::ItemNext));
}

TEST(YeltStateTests, SequencesHoldTheSpeedsAndFadeTheFlashes) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    p.in_sequence = true;
    p.forward_speed = 10;
    p.hurt_flash = 100;
    p.white_flash = 255;
    rig.Hold(Action::Forward);
    // One step with Forward held: the sequence overrides the input, so the speed drops from 10 to
    // 0 and the position stays. The flashes still run and lose 2 each.
    rig.Step();
    EXPECT_EQ(p.forward_speed, 0.0f);
    EXPECT_FLOAT_EQ(p.hurt_flash, 98.0f);
    EXPECT_FLOAT_EQ(p.white_flash, 253.0f);
    EXPECT_EQ(p.position, (Vector3{0, 0, 0}));
}

TEST(YeltStateTests, InvulnerabilityCountsDownToZeroNeverBelow) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    // Less than one step's time is left, so a plain subtraction would end below zero.
    p.invulnerable = 0.01f;
    rig.Step();
    EXPECT_EQ(p.invulnerable, 0.0f);
    // Negative zero compares equal to 0, so the sign bit needs its own check.
    EXPECT_FALSE(std::signbit(p.invulnerable));
}

TEST(YeltStateTests, StillThenIdleAfterSixSecondsThenStillAgain) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    ASSERT_TRUE(rig.StepUntil([&] { return p.state == State::Idle; }));
    // Steps taken times the step length give the seconds spent before Idle, with two steps of
    // tolerance.
    EXPECT_NEAR(static_cast<float>(rig.Trace.size()) * Dt, 6.0f, 2 * Dt);
    rig.Trace.clear();
    ASSERT_TRUE(rig.StepUntil([&] { return p.state != State::Idle; }));
    EXPECT_EQ(p.state, State::Still);
    // Frames 0 to 15 at 30 per second.
    EXPECT_NEAR(static_cast<float>(rig.Trace.size()), 30.0f, 1.0f);
}

TEST(YeltStateTests, ALandingPlaysOnceToItsEnd) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Jump);
    rig.Step();
    rig.Hold(Action::Jump, false);
    // The jump step has to take the player off the ground first, or this wait would prove nothing
    // about a landing.
    ASSERT_TRUE(rig.StepUntil([&] { return p.on_ground; }));
    EXPECT_EQ(p.state, State::Land);
    EXPECT_EQ(rig.CountSound("LAND"), 1u);
    rig.Trace.clear();
    ASSERT_TRUE(rig.StepUntil([&] { return p.state != State::Land; }));
    EXPECT_EQ(p.state, State::Still);
    EXPECT_NEAR(static_cast<float>(rig.Trace.size()), 30.0f, 1.0f);
    // Counted again after the animation has ended, to show that staying in Land does not repeat
    // the sound.
    EXPECT_EQ(rig.CountSound("LAND"), 1u);
}

TEST(YeltStateTests, ARunningJumpShowsItsFramesByTheVerticalSpeed) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Forward);
    // The player needs to be running before the jump, since a standing jump uses the Jump state
    // with other frame rules.
    rig.Step(30);
    rig.Hold(Action::Jump);
    rig.Step();
    EXPECT_EQ(p.state, State::RunJump);

    p.anim_frame = 7;
    struct Case {
        float Speed;
        float Frame;
    };
    // The frame follows the vertical speed and not the elapsed time. The speeds are listed in
    // falling order, as a jump passes through them, and -5 still belongs to RunJump.
    for (Case c : {Case{7, 7}, Case{5, 8}, Case{3, 9}, Case{0, 10}, Case{-5, 11}}) {
        p.vertical_speed = c.Speed;
        p.AdvanceJumpAnimation(Dt);
        EXPECT_EQ(p.anim_frame, c.Frame) << c.Speed;
        EXPECT_EQ(p.state, State::RunJump);
    }
    // Between -5 and -6.3 the jump turns into a fall, which also marks the apex as passed.
    p.vertical_speed = -6.3f;
    p.AdvanceJumpAnimation(Dt);
    EXPECT_EQ(p.state, State::Fall);
    EXPECT_TRUE(p.past_apex);

    p.state = State::Jump;
    p.anim_frame = 3;
    // At 30 frames per second half a second would carry frame 3 to 18, so ending at 10 shows the
    // hold.
    p.AdvanceJumpAnimation(0.5f);
    EXPECT_EQ(p.anim_frame, 10.0f) << "the standing jump holds at frame 10";
}

TEST(YeltStateTests, TheItemIsThrownOnceAsTheFramePassesEight) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.on_ground = true;
    std::int32_t thrown = 0;
    p.ThrowItem = [&] { ++thrown; };
    p.state = State::Throw;
    p.anim_frame = 7.9f;
    // Half a frame at 30 per second moves 7.9 to 8.4. That crosses 8, so the item leaves in this
    // call; the next call starts beyond 8 and must not throw again. The result stays true while
    // the throw keeps the player locked.
    EXPECT_TRUE(p.UpdateLocks(0.5f / 30));
    EXPECT_FLOAT_EQ(p.anim_frame, 8.4f);
    EXPECT_EQ(thrown, 1);
    EXPECT_TRUE(p.UpdateLocks(0.5f / 30));
    EXPECT_EQ(thrown, 1);
    p.anim_frame = 15;
    EXPECT_FALSE(p.UpdateLocks(Dt)) << "at the last frame the choice moves on";
}

TEST(YeltStateTests, TheRunAnimationRate) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.state = State::Run;
    struct Case {
        float Speed;
        float Rate;
    };
    // The rate is not proportional to the speed: doubling 20 gives 1.25 and halving it gives
    // 0.625. A negative speed gives a negative rate, which plays the run in reverse.
    for (Case c : {Case{20, 1.0f}, Case{40, 1.25f}, Case{10, 0.625f}, Case{-20, -1.0f}}) {
        p.forward_speed = c.Speed;
        EXPECT_NEAR(p.RunAnimationRate(), c.Rate, 1e-5f) << c.Speed;
    }
    // The speed is still -20 from the last case. The flag turns the rate positive for Run, while
    // RunFire below keeps its negative rate.
    p.beta_moves = true;
    EXPECT_NEAR(p.RunAnimationRate(), 1.0f, 1e-5f) << "the beta's backing-up animation plays forward";
    p.state = State::RunFire;
    EXPECT_NEAR(p.RunAnimationRate(), -1.0f, 1e-5f);
}

TEST(YeltStateTests, FootstepsAlternateInPairs) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Forward);
    rig.Step(200);
    std::vector<std::string> steps;
    for (const std::string& name : rig.SoundLog) {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        if (name.rfind("FOOT", 0) == 0) {
            steps.push_back(name);
        }
    }
    ASSERT_GE(steps.size(), 7u);
    EXPECT_EQ(steps[0], "FOOT4") << "the run starts on frame 0: its first footfall is the second of a pair";
    const std::vector<std::string> pairs = {"FOOT1", "FOOT2", "FOOT3", "FOOT4"};
    for (std::size_t k = 1; k < steps.size(); ++k) {
        // After the first sound the cycle starts at FOOT1, so steps 1 to 4 are FOOT1 to FOOT4 and
        // step 5 is FOOT1 again. The minimum of seven sounds covers one full cycle and the start
        // of the next.
        EXPECT_EQ(steps[k], pairs[(k - 1) % 4]) << k;
    }
    EXPECT_EQ(p.state, State::Run);
}

TEST(YeltStateTests, ARunWithoutItsAnimationKeepsTheClock) {
    PlayerRig rig;
    // With no frames there is nothing to advance or wrap into: the run must still start and its
    // frame must stay at 0.
    rig.Frames[State::Run] = 0;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Forward);
    rig.Step(30);
    EXPECT_EQ(p.state, State::Run);
    EXPECT_EQ(p.anim_frame, 0.0f);
}

TEST(YeltStateTests, TurningOnTheSpotFollowsTheHeading) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::TurnLeft);
    rig.Step(10);
    EXPECT_EQ(p.state, State::Turn);
    // The frame comes from the yaw instead of the time: 45 degrees span 16 frames, so a heading of
    // 22.5 degrees would show frame 8.
    EXPECT_FLOAT_EQ(p.anim_frame, 16.0f * p.yaw / 45.0f);
}

} // namespace
} // namespace Qor::Game::Yelt::Tests

namespace Qor::Game::Yelt::Tests {
namespace {

TEST(CameraRollTests, LeansHoldsAStepAndSettles) {
    CameraRoll roll;
    roll.Turn(1, 1, Dt);
    EXPECT_FLOAT_EQ(roll.roll, 7.5f * Dt);
    EXPECT_TRUE(roll.held);
    // After a lean the first update just clears the flag, and settling begins with the second.
    // Turning on each step before the update therefore keeps the roll from being pulled back.
    roll.Update(Dt);
    EXPECT_FLOAT_EQ(roll.roll, 7.5f * Dt) << "a lean holds for the step";
    EXPECT_FALSE(roll.held);
    roll.Update(Dt);
    EXPECT_FLOAT_EQ(roll.roll, 7.5f * Dt - 1.5f * Dt) << "a small roll settles at 1.5 per second";
    roll.Update(1);
    EXPECT_EQ(roll.roll, 0.0f) << "a step that covers it reaches 0";

    roll.roll = -3;
    roll.Turn(1, 1, Dt);
    EXPECT_FLOAT_EQ(roll.roll, -3 + 7.5f * Dt + 2) << "leaning back across level adds 2";
    roll.roll = 9.99f;
    roll.Turn(1, 1, Dt);
    // The lean is capped at 10, which 9.99 plus one step would exceed.
    EXPECT_FLOAT_EQ(roll.roll, 10.0f);
    roll.roll = 0;
    roll.Turn(-1, 1, Dt);
    EXPECT_FLOAT_EQ(roll.roll, -7.5f * Dt);
    // The earlier turns left the flag set, so it is cleared here to show that a turn with a zero
    // input does not set it.
    roll.held = false;
    roll.roll = 0;
    roll.Turn(1, 0, Dt);
    EXPECT_FALSE(roll.held) << "no lean without both inputs";

    roll.roll = 10;
    // A large roll settles faster: at 10 the rate is 75 per second, so 0.1 s leaves 2.5. At 5 it
    // is 52.5 per second, so 0.05 s leaves 2.375. The flag must be clear, or the update would not
    // settle at all.
    roll.Update(0.1f);
    EXPECT_FLOAT_EQ(roll.roll, 10 - 2.5f * 30 * 0.1f);
    roll.roll = 5;
    roll.Update(0.05f);
    EXPECT_FLOAT_EQ(roll.roll, 5 - 1.75f * 30 * 0.05f);

    roll.roll = 0;
    roll.Approach(10, 0.1f);
    EXPECT_FLOAT_EQ(roll.roll, 4.5f);
    // Only 0.5 remains to the target, less than the 4.5 covered by the call before, so the roll
    // stops on the target and does not pass it.
    roll.Approach(5, 0.1f);
    EXPECT_FLOAT_EQ(roll.roll, 5.0f);
    EXPECT_THROW(roll.Approach(std::nanf(""), 0.1f), std::domain_error);

    CameraRoll slip;
    slip.Slip(0, 0, 1, 1, 0, 1.0f);
    EXPECT_NEAR(slip.roll, 0.0f, 1e-4f) << "level ground keeps it level";
    // The first three values are a unit normal tilted by 30 degrees. The arc tangent gives 120
    // degrees, so the expected roll is 90 - 120 = -30, and the large last argument lets a single
    // call reach it.
    slip.Slip(0, 0.5f, 0.866f, 1, 0, 100.0f);
    EXPECT_NEAR(slip.roll, 90.0f - std::atan2(0.866f, -0.5f) * 180 / 3.1415927f, 1e-3f);
}

TEST(YeltStateTests, GiveItemPassesTheHealthThroughTheCatalogue) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.health = 95;
    EXPECT_EQ(p.GiveItem("SW_H25"), "APPLE");
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.GiveItem("NOT_A_PICKUP"), "");
    EXPECT_EQ(p.GiveItem("SW_TWIST"), "COLLECT");
    // Of the three calls just one leaves a slot behind: neither the health pickup nor the unknown
    // name takes a place in the inventory.
    ASSERT_EQ(p.inventory->slots.size(), 1u);
}

} // namespace
} // namespace Qor::Game::Yelt::Tests
