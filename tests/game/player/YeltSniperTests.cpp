/*
 * Drives a player through the sniper scope one fixed step at a time and checks the results:
 * loading and firing, slot changes, zoom, turning, the eye and aim, and entering and leaving the
 * mode. Most cases hold keys on a rig, step it and read back the player, its scope and the log of
 * sounds; the zoom wheel and turning cases call a bare scope directly. Times turn into step counts
 * at 60 steps a second, so 0.25 s is 15 steps. Checks on single steps depend on the exact number
 * of steps taken since the mode was entered.
 */
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Yelt::Tests {
namespace {

// A player in sniper mode on the floor whose FireRound hook records the slots it fires.
struct SniperRig : PlayerRig {
    SniperRig() {
        // The hook keeps this rig's address, so the rig must stay where it was built for as long
        // as the player can fire.
        Player->FireRound = [this](std::int32_t slot) {
            Fired.push_back(static_cast<std::int32_t>(Trace.size()));
            Slots.push_back(slot);
            return true;
        };
        StandAt({0, 0, 0});
    }

    // Toggles the mode, so a second call leaves it. The release at the end is first seen by the
    // following step; callers step once between two calls so that the second counts as a new
    // press.
    void Enter() {
        Hold(Action::Sniper);
        Step();
        Hold(Action::Sniper, false);
    }

    std::vector<std::int32_t> Fired;  // the step numbers of the shots, counted from 1
    std::vector<std::int32_t> Slots;
};

TEST(YeltSniperTests, TheChamberLoadsThreeThenFiresEveryQuarterSecond) {
    SniperRig rig;
    Yelt& p = *rig.Player;
    rig.Enter();
    ASSERT_TRUE(p.sniper_mode);
    EXPECT_EQ(rig.CountSound("SNIPERON"), 1u);
    EXPECT_NE(p.breath_voice, 0);
    EXPECT_EQ(p.scope->chamber, 0);
    rig.SoundLog.clear();
    rig.Step(3);
    EXPECT_EQ(p.scope->chamber, 3);
    EXPECT_EQ(rig.CountSound("SNIPRELD"), 3u) << "one round per step";
    rig.Hold(Action::Fire);
    rig.Step(120);
    // Fire is held from step 5 with three rounds already loaded, yet the shot waits for the reload
    // timer: 0.75 s at 60 steps a second is 45 steps.
    ASSERT_GE(rig.Fired.size(), 5u);
    // The entering step started the reload of 0.75 s.
    EXPECT_NEAR(static_cast<float>(rig.Fired[0]), 45.0f, 1.0f);
    for (std::size_t k = 1; k < rig.Fired.size(); ++k) {
        EXPECT_NEAR(static_cast<float>(rig.Fired[k] - rig.Fired[k - 1]), 15.0f, 1.0f) << "every 0.25 s";
    }
    EXPECT_EQ(rig.CountSound("SNIPERSHOT"), rig.Fired.size());
    EXPECT_EQ(rig.CountSound("SNIPRELD"), 3u + rig.Fired.size()) << "topped up in the step after each shot";
    EXPECT_EQ(p.scope->chamber, 3);
    EXPECT_EQ(p.state, State::Still);
    EXPECT_FALSE(p.firing) << "sniper mode consumes the step: no gun loop";
}

TEST(YeltSniperTests, TheLastRoundsOfASlotThenAFallBackToThePlainRound) {
    SniperRig rig;
    Yelt& p = *rig.Player;
    // Slots count from 1 and 0 is the plain round, so slot 3 draws on ammo[2].
    p.inventory->ammo[2] = 2;
    p.inventory->selected_ammo = 3;
    rig.Enter();
    rig.Step(3);
    EXPECT_EQ(p.scope->chamber, 2) << "only two rounds of the slot are left";
    rig.Hold(Action::Fire);
    // Shots fall near steps 45, 60 and 150, so 240 steps leave ample room for the third.
    rig.Step(240);
    ASSERT_GE(rig.Fired.size(), 3u);
    EXPECT_EQ(rig.Slots[0], 3);
    EXPECT_EQ(rig.Slots[1], 3);
    EXPECT_EQ(rig.Slots[2], 0);
    EXPECT_EQ(p.inventory->ammo[2], 0);
    EXPECT_EQ(p.inventory->selected_ammo, 0);
    // After the second shot: 0.75 s of reload with nothing to load, then 0.75 s for plain rounds.
    EXPECT_NEAR(static_cast<float>(rig.Fired[2] - rig.Fired[1]), 90.0f, 2.0f);
}

TEST(YeltSniperTests, ChangingTheSlotEmptiesTheChamber) {
    SniperRig rig;
    Yelt& p = *rig.Player;
    p.inventory->ammo[0] = 8;
    rig.Enter();
    rig.Step(10);
    ASSERT_EQ(p.scope->chamber, 3);
    rig.Hold(Action::ItemNext);
    rig.Step();
    EXPECT_EQ(p.inventory->selected_ammo, 1);
    EXPECT_EQ(p.scope->chamber, 1) << "emptied, then the reload loads one round in the same step";
    // The timer starts at 3 and runs down by 4 a second, which makes the 0.75 s. The step that
    // restarts it already takes its share: 3 - 4/60 is about 2.933.
    EXPECT_NEAR(p.scope->reload_timer, 3.0f - 4.0f * Dt, 1e-4f);
    rig.Step();
    EXPECT_EQ(p.inventory->selected_ammo, 1) << "a held key acts once";
}

TEST(YeltSniperTests, HoldingZoomInZoomsToTheMinimumWhileTheSoundPlays) {
    SniperRig rig;
    Yelt& p = *rig.Player;
    rig.Enter();
    rig.Hold(Action::ZoomIn);
    rig.Step();
    EXPECT_NEAR(p.scope->zoom_velocity, -0.005f, 1e-6f);
    EXPECT_NE(p.zoom_voice, 0);
    rig.Step();
    EXPECT_NEAR(p.scope->zoom_velocity, -0.010f, 1e-6f);
    rig.Step(200);
    EXPECT_FLOAT_EQ(p.scope->zoom, p.scope->min_zoom);
    // The zoom key is still held here; reaching the limit is what ends the sound.
    EXPECT_EQ(p.zoom_voice, 0) << "silent once the zoom cannot move";
    rig.ReleaseAll();
    rig.Hold(Action::ZoomOut);
    rig.Step(200);
    EXPECT_FLOAT_EQ(p.scope->zoom, 1.0f);
}

TEST(YeltSniperTests, WheelNotchesOweSixTicksOfZoom) {
    Scope scope;
    scope.ScrollZoom(1);
    EXPECT_FLOAT_EQ(scope.wheel_time, 6.0f);
    EXPECT_FLOAT_EQ(scope.wheel_dir, -1.0f);
    scope.ScrollZoom(1);
    EXPECT_FLOAT_EQ(scope.wheel_time, 12.0f) << "the same way adds";
    scope.ScrollZoom(-1);
    // Taking 6 from 12 would also give 6, so it is the direction below that shows the old notches
    // were dropped.
    EXPECT_FLOAT_EQ(scope.wheel_time, 6.0f) << "the other way replaces";
    EXPECT_FLOAT_EQ(scope.wheel_dir, 1.0f);
    // 1 is the widest zoom, so the scope must start below it to have room to move out.
    scope.zoom = 0.5f;
    for (int k = 0; k < 12; ++k) {
        scope.Zoom(0, Dt);
    }
    EXPECT_LE(scope.wheel_time, 0.0f);
    EXPECT_GT(scope.zoom, 0.5f) << "zoomed out";
}

TEST(YeltSniperTests, ScopeTurningScalesWithTheZoomAndThePitchIsClamped) {
    Scope wide;
    Scope narrow;
    narrow.zoom = 0.5f;
    float a = wide.Steer(1, 0, {2, 0}, false, Dt);
    float b = narrow.Steer(1, 0, {2, 0}, false, Dt);
    EXPECT_LT(a, 0.0f) << "a positive turn turns right";
    EXPECT_NEAR(b, a / 2, 1e-6f);
    wide.Steer(0, 0, {0, 500}, false, Dt);
    EXPECT_FLOAT_EQ(wide.pitch, 50.0f);
    wide.Steer(0, 0, {0, -5000}, false, Dt);
    EXPECT_FLOAT_EQ(wide.pitch, -50.0f);
    EXPECT_FLOAT_EQ(Scope::RateStep(0, 1, true, 1), 180.0f);
    // Without input the rate falls by 1440 a second, 14.4 in 0.01 s.
    EXPECT_FLOAT_EQ(Scope::RateStep(150, 0, false, 0.01f), 150 - 14.4f);
    // Input against the current rate drops it to zero first, then builds at 360 a second: -3.6,
    // not 96.4.
    EXPECT_FLOAT_EQ(Scope::RateStep(100, -1, false, 0.01f), -3.6f);
    EXPECT_THROW(Scope::RateStep(std::nanf(""), 0, false, Dt), std::domain_error);
}

TEST(YeltSniperTests, EyeAimAndScreenPoint) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    // Heading 90 faces +y, so the forward shift of the eye shows in Y. A positive pitch looks
    // down, which is why the aim's Z is negative.
    p.PlaceAt({1, 2, 3}, 90);
    p.scope->pitch = 50;
    Vector3 eye = p.EyePosition();
    EXPECT_NEAR(eye.X, 1.0f, 1e-5f);
    EXPECT_NEAR(eye.Y, 2.0f + 1.786f, 1e-3f);
    EXPECT_NEAR(eye.Z, 7.0f, 1e-5f);
    Vector3 aim = p.AimDirection();
    EXPECT_NEAR(aim.Y, std::cos(50 * 3.1415927f / 180), 1e-5f);
    EXPECT_NEAR(aim.Z, -std::sin(50 * 3.1415927f / 180), 1e-5f);
    p.scope->pitch = -20;
    EXPECT_EQ(p.EyePosition(), (Vector3{1, 2, 7})) << "looking up leaves the eye";

    const Vector3 d{1, 0, 0};
    auto ahead = ScopeScreenPoint({0, 0, 0}, d, 1, {10, 0, 0});
    ASSERT_TRUE(ahead);
    EXPECT_FLOAT_EQ(ahead->X, 319.0f);
    EXPECT_FLOAT_EQ(ahead->Y, 279.0f);
    // The point lies 0.1 to the side per unit ahead, and at zoom 0.5 a slope of 1 spans 768
    // pixels, giving 76.8. Screen Y grows downwards, so a higher point has the smaller value.
    auto offset = ScopeScreenPoint({0, 0, 0}, d, 0.5f, {10, -1, 1});
    ASSERT_TRUE(offset);
    EXPECT_NEAR(offset->X, 319.0f + 76.8f, 1e-3f) << "to the right";
    EXPECT_NEAR(offset->Y, 279.0f - 76.8f, 1e-3f) << "above";
    EXPECT_FALSE(ScopeScreenPoint({0, 0, 0}, d, 1, {-1, 0, 0}));
    EXPECT_FALSE(ScopeScreenPoint({0, 0, 0}, d, 1, {0, 5, 0})) << "beside the eye";
}

TEST(YeltSniperTests, SniperModeOnlyFromTheGroundAndFallingLeavesItSilently) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.PlaceAt({0, 0, 30}, 0);
    rig.Hold(Action::Sniper);
    rig.Step();
    EXPECT_FALSE(p.sniper_mode);
    rig.ReleaseAll();

    SniperRig ground;
    Yelt& q = *ground.Player;
    ground.Enter();
    ASSERT_TRUE(q.sniper_mode);
    q.on_ground = false;
    q.vertical_speed = -40;
    // Clears the sounds of entering, leaving only those of the falling step to be counted.
    ground.SoundLog.clear();
    ground.Step();
    EXPECT_FALSE(q.sniper_mode);
    EXPECT_EQ(ground.CountSound("SNIPEROFF"), 0u);
    EXPECT_EQ(q.breath_voice, 0);
}

TEST(YeltSniperTests, EnteringResetsTheScopeButNotItsMinimumZoom) {
    SniperRig rig;
    Yelt& p = *rig.Player;
    rig.Enter();
    p.scope->pitch = 20;
    p.scope->zoom = 0.5f;
    p.scope->min_zoom = 0.1f;
    p.scope->chamber = 2;
    rig.Step();
    rig.Enter();
    EXPECT_FALSE(p.sniper_mode);
    EXPECT_EQ(rig.CountSound("SNIPEROFF"), 1u);
    rig.Step();
    rig.Enter();
    ASSERT_TRUE(p.sniper_mode);
    EXPECT_EQ(p.scope->pitch, 0.0f);
    EXPECT_EQ(p.scope->zoom, 1.0f);
    EXPECT_FLOAT_EQ(p.scope->min_zoom, 0.1f);
    // Loading begins in the step after entry, so the chamber must be read before another step.
    EXPECT_EQ(p.scope->chamber, 0);
}

TEST(YeltSniperTests, StrafingIsSlowAndTheMouseAimsTheScope) {
    SniperRig rig;
    Yelt& p = *rig.Player;
    rig.Enter();
    rig.Hold(Action::StrafeRight);
    rig.Step(60);
    EXPECT_FLOAT_EQ(p.side_speed, 5.00025f);
    EXPECT_LT(p.position.Y, -3.0f) << "right of a player facing +x";
    EXPECT_EQ(p.steering_mode, 2);
    rig.Input.LookX = 10;
    rig.Input.LookY = 20;
    float change = p.ApplyMouseLook(rig.Input);
    // At zoom 1 each mouse count is 0.15 degrees: 10 counts turn 1.5 to the right and 20 pitch the
    // scope 3 down. The counts are then zeroed, so a second call cannot apply them again.
    EXPECT_FLOAT_EQ(change, -1.5f);
    EXPECT_FLOAT_EQ(p.scope->pitch, 3.0f);
    EXPECT_EQ(rig.Input.LookX, 0.0f);
    EXPECT_EQ(rig.Input.LookY, 0.0f);
}

} // namespace
} // namespace Qor::Game::Yelt::Tests
