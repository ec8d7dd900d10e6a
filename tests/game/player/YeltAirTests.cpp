/*
 * Drives the player through jumps, the parachute, fans, ledges, rolls, sniper mode, slips and fly
 * mode in the yard arena, and checks its fields after steps of 1/60 s. A test usually places the
 * player, sets virtual holds, steps, then reads the player, the trace or the sound log. Holds last
 * until they are released, so a fresh jump press needs a released step before it. Some tests write
 * speeds or call one player method directly, which isolates a rule from the rest of the update.
 * StandAt runs a step and clears both logs, so counts start after the settling.
 */
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Yelt::Tests {
namespace {

namespace Yard = Qor::Tests::PlayerArena;

// The vertical speed after a take-off with Jump held for `held` steps, then released for one.
float SpeedAfterRelease(std::int32_t held) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Jump);
    // One step for the take-off itself, which sets the speed, plus the steps that use up the hold
    // counts.
    rig.Step(1 + held);
    rig.Hold(Action::Jump, false);
    float before = rig.Player->vertical_speed;
    rig.Step();
    // One step of gravity, about 1.07, is taken out, so the result is only the cut made by the
    // release and is 0 when there was none.
    return rig.Player->vertical_speed - (before - 64.0f * Dt);
}

TEST(YeltAirTests, TheEarlyReleaseCutsByTheCountsStillOwed) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Jump);
    rig.Step();
    EXPECT_FLOAT_EQ(rig.Player->vertical_speed, 40.0f) << "no gravity in the take-off step";
    EXPECT_EQ(rig.Player->jump_hold, 6);
    // 40 units per second for one step is 0.667, so the player already moves in the take-off step.
    EXPECT_GT(rig.Player->position.Z, 0.6f);

    // Each count still owed costs 3.333: a tap owes all six and loses 19.998, three held steps
    // leave three and lose 9.999, and six leave nothing to cut.
    EXPECT_NEAR(SpeedAfterRelease(0), -19.998f, 1e-3f) << "a tap";
    EXPECT_NEAR(SpeedAfterRelease(3), -9.999f, 1e-3f);
    EXPECT_NEAR(SpeedAfterRelease(6), 0.0f, 1e-3f) << "held through the six counts";
}

TEST(YeltAirTests, HoldingJumpJumpsOnceUntilReleased) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Jump);
    rig.Step();
    ASSERT_TRUE(rig.StepUntil([&] { return rig.Player->on_ground; }));
    rig.Step(30);
    EXPECT_TRUE(rig.Player->on_ground) << "still holding: no second jump";
    EXPECT_NEAR(rig.Player->position.Z, 0.0f, 0.02f);
    // The released step re-arms the jump. Without it the next hold would count as the old press
    // and the speed would not return to 40.
    rig.Hold(Action::Jump, false);
    rig.Step();
    rig.Hold(Action::Jump);
    rig.Step();
    EXPECT_FLOAT_EQ(rig.Player->vertical_speed, 40.0f);
}

TEST(YeltAirTests, AFullJumpRisesAboutTwelveAndAHalf) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Jump);
    float top = 0;
    // The condition also records the highest position, since it runs after each step. It ends at
    // the landing, well inside the default limit of 600 steps, as the whole flight takes about
    // 1.25 s.
    rig.StepUntil([&] {
        top = std::max(top, rig.Player->position.Z);
        return rig.Player->on_ground;
    });
    // 40 units per second against 64 per second squared, in steps of 1/60 s.
    EXPECT_NEAR(top, 40.0f * 40.0f / 128.0f, 0.5f);
}

TEST(YeltAirTests, TheSlopeRuleForcesTheDownhillSpeed) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    Yelt& p = *rig.Player;
    const Vector3 slope{0.866f, 0, 0.5f};
    struct Case {
        Vector2 Move;
        float Expected;
    };
    // 20 units per second for one step.
    const float d = 20.0f * Dt;
    // The normal leans towards +X, so +X is downhill. Moving there at 20 per second forces 0.866 *
    // 20 / 0.5 = 34.64 downwards; moving uphill or across adds nothing. At 200 per second the rule
    // would give 346 and is capped at 90. Gravity for the step comes on top, even after the cap:
    // -91.07.
    for (Case c : {Case{{d, 0}, -0.866f * 20 / 0.5f}, Case{{-d, 0}, 0}, Case{{0, d}, 0}, Case{{10 * d, 0}, -90}}) {
        // Normal and speed are set again for each case, because SlopePush writes its result into
        // the same player.
        p.floor_normal = slope;
        p.vertical_speed = 0;
        p.SlopePush(c.Move, Dt, true);
        EXPECT_NEAR(p.vertical_speed, c.Expected - 64.0f * Dt, 1e-3f);
    }
    p.floor_normal = -slope;
    p.vertical_speed = 0;
    p.SlopePush({d, 0}, Dt, true);
    EXPECT_NEAR(p.vertical_speed, -0.866f * 20 / 0.5f - 64.0f * Dt, 1e-3f) << "a downward normal is turned up";
    p.floor_normal = slope;
    p.vertical_speed = 0;
    // With the last argument false, 200 per second gives -173.2 before gravity, well beyond the 90
    // that limits the other form.
    p.SlopePush({10 * d, 0}, Dt, false);
    EXPECT_NEAR(p.vertical_speed, -0.866f * 200 - 64.0f * Dt, 1e-2f) << "the board's form: no division, no cap";
}

TEST(YeltAirTests, TheParachuteOpensPastTheApexOrWhenFallingFast) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    Yelt& p = *rig.Player;
    rig.Hold(Action::Jump);
    rig.Step();
    // The jump key also opens the parachute, so it is released for a step and pressed again while
    // the player still rises.
    rig.Hold(Action::Jump, false);
    rig.Step();
    rig.Hold(Action::Jump);
    rig.Step();
    EXPECT_FALSE(p.chute_open) << "rising before the apex";
    rig.Hold(Action::Jump, false);
    ASSERT_TRUE(rig.StepUntil([&] { return p.past_apex; }));
    // The fall is still slower than 16 here, so the opening below can only come from passing the
    // apex and not from the speed.
    EXPECT_GT(p.vertical_speed, -16.0f);
    rig.Hold(Action::Jump);
    rig.Step();
    EXPECT_TRUE(p.chute_open) << "past the apex, even slower than 16";
    EXPECT_EQ(rig.CountSound("CHUTEOUT"), 1u);
    // The state follows the flag one step later: chute_open is set in the step of the press, Chute
    // is entered in the next.
    rig.Step();
    EXPECT_EQ(p.state, State::Chute);
    rig.Hold(Action::Jump, false);
    rig.Step();
    EXPECT_FALSE(p.chute_open) << "released outside a fan";
    EXPECT_TRUE(p.chute_folded);
    EXPECT_EQ(p.state, State::Fall);
}

TEST(YeltAirTests, TheParachuteBrakesAFallToEight) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.PlaceAt({0, 0, 200}, 0);
    p.vertical_speed = -100;
    p.chute_open = true;
    rig.Hold(Action::Jump);
    std::int32_t steps = 0;
    // The limit of 100 steps ends the loop if the brake never works; the checks below then fail
    // instead of hanging.
    while (p.vertical_speed < -8.0f && steps < 100) {
        rig.Step();
        ++steps;
    }
    EXPECT_NEAR(p.vertical_speed, -8.0f, 1e-3f) << "the speed of the real fall, from the positions";
    // Braking from 100 to 8 removes 92 at 234.67 per second squared, which is 0.392 s or about
    // 23.5 steps, so two steps of slack cover the rounding.
    EXPECT_NEAR(static_cast<float>(steps) * Dt, 92.0f / 234.67f, 2 * Dt);
    rig.Step(30);
    EXPECT_NEAR(p.vertical_speed, -8.0f, 0.4f) << "sinks at 8 under the parachute";
    EXPECT_TRUE(rig.Player->chute_open);
    // The open-chute loop starts only once the animation has reached frame 4. CHUTEON is the rig's
    // looping name, so it is still playing when checked, unlike the 10 ms sounds.
    ASSERT_TRUE(rig.StepUntil([&] { return p.anim_frame >= 4; }));
    rig.Step();
    EXPECT_TRUE(rig.Mixer.IsPlaying("CHUTEON"));
    rig.Player->PlaceAt({0, 0, 200}, 0);
    EXPECT_FALSE(rig.Mixer.IsPlaying("CHUTEON")) << "placing the player stops the open-chute loop";
    EXPECT_FALSE(p.chute_open);
    // Cleared after the placement, so the count below covers only the following step, in which a
    // leftover open parachute would be closed with its sound.
    rig.SoundLog.clear();
    rig.Step();
    EXPECT_EQ(rig.CountSound("CHUTEIN"), 0u) << "without the closing sound";
}

TEST(YeltAirTests, FansLiftAndWithoutThemTheRiseIsCut) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.PlaceAt({0, 0, 20}, 0);
    p.vertical_speed = 60;
    rig.Step();
    EXPECT_FLOAT_EQ(p.vertical_speed, 40.0f - 64.0f * Dt > 40.0f ? 40.0f : p.vertical_speed);
    EXPECT_LE(p.vertical_speed, 40.0f);

    bool fan = true;
    // NaN is the answer for "no fan here". The lambda reads the local flag by reference, so
    // changing it switches the fan off between steps.
    p.FanLift = [&](float, float) { return fan ? 55.0f : std::nanf(""); };
    rig.Step();
    // The lift replaces the speed, and 55 shows that the limit of 40 on rising does not apply
    // inside a fan.
    EXPECT_FLOAT_EQ(p.vertical_speed, 55.0f);
    EXPECT_TRUE(p.in_fan);
    EXPECT_TRUE(p.chute_open) << "a fan opens the parachute";
    EXPECT_NE(p.fan_voice, 0);
    rig.Step(5);
    EXPECT_TRUE(p.chute_open) << "kept open without Jump in a fan";
    fan = false;
    rig.Step();
    EXPECT_FALSE(p.in_fan);
    EXPECT_EQ(p.fan_voice, 0);
    EXPECT_LE(p.vertical_speed, 40.0f);
}

TEST(YeltAirTests, BouncingKeepsTheParachuteShut) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.PlaceAt({0, 0, 100}, 0);
    p.vertical_speed = -30;
    p.Bounce(1.0f / 30);
    // A bounce accelerates downwards by 128 per second squared: 1/30 s adds 4.27 to the 30, giving
    // -34.27.
    EXPECT_NEAR(p.vertical_speed, -30 - 128.0f / 30, 1e-4f);
    rig.Hold(Action::Jump);
    // A fall this fast with Jump held would open the parachute at once. The bounce flag blocks it
    // for this step and is used up, so the next step opens it with the same hold.
    rig.Step();
    EXPECT_FALSE(p.chute_open);
    EXPECT_FALSE(p.bounced) << "cleared by the jump step";
    rig.Step();
    EXPECT_TRUE(p.chute_open);
}

TEST(YeltAirTests, TheLedgeIsGrabbedAndClimbed) {
    PlayerRig rig;
    rig.Frames[State::Hang] = 15;
    Yelt& p = *rig.Player;
    // A start 0.7 before the edge and 3 degrees off square lets the test see both the snap of the
    // yaw to 0 and the use of the old heading for the position.
    rig.StandAt({Yard::LedgeFrontX - 0.7f, Yard::LedgeLaneY, 0}, 3);
    rig.Hold(Action::Forward);
    rig.Hold(Action::Jump);
    ASSERT_TRUE(rig.StepUntil([&] { return p.state == State::Hang; }, 200));
    EXPECT_FLOAT_EQ(p.yaw, 0.0f) << "square to the edge";
    const float u = std::cos(3 * 3.1415927f / 180);
    EXPECT_NEAR(p.position.X, Yard::LedgeFrontX - u, 1e-3f) << "one unit back along the old heading";
    EXPECT_NEAR(p.position.Z, Yard::LedgeTop - 4.6041665f, 1e-3f);
    EXPECT_EQ(p.vertical_speed, 0.0f);
    EXPECT_FALSE(p.on_ground);
    Vector3 hung = p.position;

    // From here the trace size counts the steps of the climb: 29 ticks of two steps each are 58.
    rig.Trace.clear();
    ASSERT_TRUE(rig.StepUntil([&] { return p.state != State::Hang; }, 120));
    EXPECT_EQ(p.state, State::Still);
    // 2m - 1 = 29 ticks of 1/30 s.
    EXPECT_NEAR(static_cast<float>(rig.Trace.size()), 58.0f, 1.0f);
    EXPECT_EQ(p.hang_ticks, 29);
    // The last sample already belongs to the next state, so the one before it holds the final
    // position of the climb itself.
    Vector3 climbed = rig.Trace[rig.Trace.size() - 2].Position;
    // The climb raises the player by 2 * 6.032 * 0.3541665 = 4.27 and moves it 1.40 forwards, both
    // measured from the hanging position.
    EXPECT_NEAR(climbed.Z - hung.Z, 2 * (6.406f - 0.374f) * 0.3541665f, 1e-3f);
    EXPECT_NEAR(climbed.X - hung.X, 2 * (0.685f + 1.293f) * 0.3541665f, 1e-3f);
}

TEST(YeltAirTests, NoGrabWithoutForwardOrWithTheEdgeAskew) {
    // Yaw 0 faces the edge squarely but Forward is not held; yaw 35 holds Forward but is too far
    // off square. Each run breaks just one condition of the grab.
    for (float yaw : {0.0f, 35.0f}) {
        SCOPED_TRACE(yaw);
        PlayerRig rig;
        Yelt& p = *rig.Player;
        rig.StandAt({Yard::LedgeFrontX - 0.7f, Yard::LedgeLaneY, 0}, yaw);
        if (yaw != 0) {
            rig.Hold(Action::Forward);
        }
        rig.Hold(Action::Jump);
        // The trace must exceed ten samples so that the wait cannot end on the ground before the
        // jump. The result is not needed, as the loop below checks every recorded step.
        rig.StepUntil([&] { return p.on_ground && p.vertical_speed == 0 && rig.Trace.size() > 10; }, 200);
        for (const auto& sample : rig.Trace) {
            EXPECT_NE(sample.PlayerState, State::Hang);
        }
    }
}

TEST(YeltAirTests, RollsTurnAndMoveAndNeedTheAnimation) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0}, 90);
    rig.Hold(Action::RollLeft);
    rig.Step();
    EXPECT_EQ(p.state, State::Still) << "only with the beta moves";
    // The key stays held from the refused step, so the roll starts from a hold and needs no new
    // press.
    p.beta_moves = true;
    rig.Step();
    ASSERT_EQ(p.state, State::RollLeft);
    EXPECT_EQ(rig.CountSound("ROLL"), 1u);
    rig.ReleaseAll();
    rig.Trace.clear();
    Vector3 start = p.position;
    ASSERT_TRUE(rig.StepUntil([&] { return p.state != State::RollLeft; }));
    // With 16 frames the roll lasts 2 * 15 = 30 steps and ends at yaw 5.625.
    EXPECT_EQ(rig.Trace.size(), 30u) << "2(n - 1) steps";
    EXPECT_NEAR(p.yaw, 90.0f - 84.375f, 1e-3f);
    EXPECT_LT(p.position.X, start.X - 1.0f) << "to the left of a player facing +y";

    PlayerRig bare;
    // An animation of zero frames counts as absent, so the roll must not start even with the beta
    // moves on.
    bare.Frames[State::RollRight] = 0;
    bare.Player->beta_moves = true;
    bare.StandAt({0, 0, 0});
    bare.Hold(Action::RollRight);
    bare.Step();
    EXPECT_NE(bare.Player->state, State::RollRight);
}

TEST(YeltAirTests, TheHelmetAnimationsLeadIntoAndOutOfSniperMode) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.beta_moves = true;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Sniper);
    rig.Step();
    EXPECT_EQ(p.state, State::HelmetOn);
    EXPECT_FALSE(p.sniper_mode);
    rig.ReleaseAll();
    // Sniper mode begins only when the helmet animation ends, whereas leaving it clears the flag
    // in the step of the press and plays the animation afterwards.
    ASSERT_TRUE(rig.StepUntil([&] { return p.state != State::HelmetOn; }));
    EXPECT_TRUE(p.sniper_mode);
    rig.Step();
    rig.Hold(Action::Sniper);
    rig.Step();
    EXPECT_FALSE(p.sniper_mode);
    EXPECT_EQ(p.state, State::HelmetOff);
    EXPECT_EQ(rig.CountSound("SNIPEROFF"), 1u);
    rig.ReleaseAll();
    ASSERT_TRUE(rig.StepUntil([&] { return p.state != State::HelmetOff; }));
    EXPECT_EQ(p.state, State::Still);
    EXPECT_FALSE(p.sniper_mode);
}

TEST(YeltAirTests, ASlipOnLevelGroundEndsAtOnceInTheHitState) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    p.StartSlip();
    EXPECT_TRUE(p.slipping);
    EXPECT_EQ(p.state, State::Slip);
    rig.Step();
    EXPECT_FALSE(p.slipping);
    EXPECT_EQ(p.state, State::Knocked);
    // The knocked animation is set at its end, past the last frame index of 15, so the next step
    // goes straight on to GetUp.
    EXPECT_FLOAT_EQ(p.anim_frame, static_cast<float>(PlayerRig::DefaultFrames));
    rig.Step();
    EXPECT_EQ(p.state, State::GetUp);
}

TEST(YeltAirTests, ASlipEndsAfterTwentyTicksInTheAirOrByItsTimer) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.PlaceAt({0, 0, 300}, 0);
    p.StartSlip();
    rig.Step(40);
    EXPECT_TRUE(p.slipping) << "20 ticks are 40 steps";
    // Two further steps go past the 40 that twenty ticks take. The slip then ends in Fall, not
    // Knocked, because there is no ground.
    rig.Step(2);
    EXPECT_FALSE(p.slipping);
    EXPECT_EQ(p.state, State::Fall);

    PlayerRig timed;
    Yelt& q = *timed.Player;
    q.PlaceAt({0, 0, 300}, 0);
    q.StartSlip();
    q.SlipTimer();
    EXPECT_FLOAT_EQ(q.slip_timer, 15.0f);
    // A value of 1 shows that the second call does not restart the timer at 15. It runs down over
    // two steps, so the slip outlives the first and ends in the second.
    q.slip_timer = 1;
    q.SlipTimer();
    EXPECT_FLOAT_EQ(q.slip_timer, 1.0f) << "a running timer is kept";
    timed.Step();
    EXPECT_TRUE(q.slipping);
    timed.Step();
    EXPECT_FALSE(q.slipping);
    EXPECT_EQ(q.state, State::Fall);
}

TEST(YeltAirTests, SlipSpeedsAndTheirControl) {
    // The second argument acts by its square but keeps its sign: 1 + 4 * 0.5 = 3 and 1 - 4 * 0.5 =
    // -1. Near zero the value falls towards 0 instead and stops there, while NaN throws.
    EXPECT_NEAR(ApproachSquared(1, 2, 0.5f), 3.0f, 1e-6f);
    EXPECT_NEAR(ApproachSquared(1, -2, 0.5f), -1.0f, 1e-6f);
    EXPECT_NEAR(ApproachSquared(1, 0.05f, 0.25f), 0.5f, 1e-6f);
    EXPECT_EQ(ApproachSquared(0.5f, 0, 0.5f), 0.0f);
    EXPECT_THROW(ApproachSquared(std::nanf(""), 0, 0.5f), std::domain_error);

    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.slip_velocity = {20, 0};
    p.slip_target_speed = 50;
    // Over 0.1 s, pushing forwards adds 3.5 to the speed and 1 to the ceiling; holding back takes
    // 1.5 and 2.5. The second result starts from 20 again, so the method returns the new speed
    // without storing it in slip_velocity.
    EXPECT_NEAR(p.SlipSpeedControl(1, 0.1f), 23.5f, 1e-4f);
    EXPECT_NEAR(p.slip_target_speed, 51.0f, 1e-4f);
    EXPECT_NEAR(p.SlipSpeedControl(-1, 0.1f), 18.5f, 1e-4f);
    EXPECT_NEAR(p.slip_target_speed, 48.5f, 1e-4f);
    p.slip_velocity = {10, 0};
    EXPECT_NEAR(p.SlipSpeedControl(1, 0.1f), 10.0f, 1e-4f) << "a slow slide is not pushed";
    EXPECT_NEAR(p.SlipSpeedControl(0, 0.1f), 10.0f, 1e-4f);
    EXPECT_NEAR(p.slip_target_speed, 50.0f, 1e-4f) << "the ceiling returns to 50 within the step";
}

TEST(YeltAirTests, ASlipDownASlopeSlidesAndSounds) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    const float x = (Yard::RampLowX + Yard::RampHighX) / 2;
    rig.StandAt({x, Yard::RampLaneY, Yard::RampHeight(x) + 0.5f});
    // The player starts 0.5 above the ramp, too high to land in the single step of StandAt, and
    // the slip needs the ramp's normal to slide.
    ASSERT_TRUE(rig.StepUntil([&] { return p.on_ground; }));
    EXPECT_NEAR(p.floor_normal.X, 0.5f, 1e-4f);
    p.StartSlip();
    rig.Step(30);
    EXPECT_TRUE(p.slipping);
    EXPECT_GT(p.slip_velocity.X, 0.0f) << "downhill";
    EXPECT_GT(p.position.X, x + 0.5f);
    EXPECT_NEAR(p.yaw, 0.0f, 1.0f) << "the heading follows the slide";
    EXPECT_EQ(p.slip_sound, "BUTSLIDE");
    EXPECT_NE(p.slip_voice, 0);
    p.EndSlip();
    EXPECT_EQ(p.slip_voice, 0);
    EXPECT_TRUE(p.slip_sound.empty());
}

TEST(YeltAirTests, FlyModeIgnoresWallsAndFloors) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({Yard::WallX - 2, 0, 0});
    p.noclip = 1;
    rig.Step(10);
    EXPECT_NEAR(p.position.X, Yard::WallX - 2, 1e-4f) << "no key: no motion";
    rig.Hold(Action::Forward);
    rig.Hold(Action::Down);
    rig.Step(60);
    // One second at 60 per second carries the player from 2 before the wall to 58 behind it. It
    // sinks 60 in the same time, so the two directions do not share one speed limit.
    EXPECT_NEAR(p.position.X, Yard::WallX + 58, 1e-2f);
    EXPECT_NEAR(p.position.Z, -60.0f, 1e-2f);
    EXPECT_EQ(p.health, 100) << "no pit test while flying";
}

} // namespace
} // namespace Qor::Game::Yelt::Tests
