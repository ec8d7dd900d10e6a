/*
 * Steps the follow camera around a real player and compares its frame, its stored state and the
 * player's position with worked-out figures. Follow moves the player first and the camera after
 * it, while CameraStep leaves the player to what the test set by hand. Update carries pitch,
 * slope, look-down and shake from step to step, so tests of one rule set that state beforehand or
 * start from a new rig. The camera also acts back on the player: where its line of sight is
 * blocked, it can push the player along.
 */
#include "CameraRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace Qor::Game::ViewerTests {
namespace {

using Qor::Tests::CameraArena::Name;
using State = Yelt::Yelt::State;
using Engine::Platform::Action;

constexpr double Radians = 3.14159265358979 / 180;

TEST(FollowCameraTests, EyeStandsBehindThePlayerByThePitchAndTheDistanceRule) {
    struct Case {
        float Pitch;
        // Along the facing (negative: behind) and above the feet.
        double Back;
        double Height;
    };
    // The eye turns around a point 4.5 above the feet. At 0 and above it stands 8 back, less 5 x
    // (1 - cos): at 30 degrees 6.928 - 0.670 = 6.258 behind. Below 0 that last term is gone, and
    // below -20 the reach shrinks as (pitch + 100) x 8 / 80, which is 8 at -20, 6 at -40 and 1.1
    // at -89, so it joins without a jump.
    const Case cases[] = {
        {4, -(8 * std::cos(4 * Radians) - 5 * (1 - std::cos(4 * Radians))), 4.5 + 8 * std::sin(4 * Radians)},
        {30, -6.928203 + 0.669873, 8.5},
        {0, -8, 4.5},
        {-20, -7.517541, 4.5 - 2.736161},             // reach 8 down to -20 degrees
        {-40, -6 * 0.766044, 4.5 - 6 * 0.642788},     // reach (-40 + 100) x 8 / 80 = 6
        {-89, -1.1 * 0.0174524, 4.5 - 1.1 * 0.999848}, // reach 1.1
        {-120, -1.1 * 0.0174524, 4.5 - 1.1 * 0.999848}, // the pitch stops at -89
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pitch);
        CameraRig rig;
        rig.StandAt({10, 5, 0});
        // Starting from the wanted pitch leaves the smoothing nothing to do, so one step gives the
        // final eye.
        rig.Camera.SmoothedPitch = c.Pitch;
        rig.Follow(1, c.Pitch);
        const Vector3 feet = rig.Player->position;
        ExpectNear(rig.Camera.Eye, feet + Vector3{static_cast<float>(c.Back), 0, static_cast<float>(c.Height)}, 2e-4f);
        const double a = std::max(-89.0, static_cast<double>(c.Pitch)) * Radians;
        ExpectNear(rig.Camera.Forward, {static_cast<float>(std::cos(a)), 0, static_cast<float>(-std::sin(a))});
        ExpectNear(rig.Camera.Right, {0, -1, 0});
        ExpectNear(rig.Camera.Up, {static_cast<float>(std::sin(a)), 0, static_cast<float>(std::cos(a))});
    }
    // The spec'd figures of the default pitch: 7.97 behind, 5.06 above the feet.
    CameraRig rig;
    rig.StandAt({0, 0, 0});
    rig.Follow();
    EXPECT_NEAR(rig.Camera.Eye.X - rig.Player->position.X, -7.97, 0.005);
    EXPECT_NEAR(rig.Camera.Eye.Z - rig.Player->position.Z, 5.06, 0.005);
}

TEST(FollowCameraTests, WantedPitchIsSmoothedAndTheFrameTurnsWithThePlayer) {
    CameraRig rig;
    rig.StandAt({0, 0, 0}, 90);
    rig.Follow(1, 20);
    // Smoothing keeps 0.85 of the gap per 1/30 s, so a step of 1/60 s keeps its square root,
    // 0.922: from 4 toward 20 the first step gives 5.25. After 60 steps 0.85 to the 30th of the 16
    // degrees is left, about 0.12.
    EXPECT_NEAR(rig.Camera.SmoothedPitch, 4 * std::sqrt(0.85) + 20 * (1 - std::sqrt(0.85)), 1e-4);
    rig.Follow(59, 20);
    EXPECT_NEAR(rig.Camera.SmoothedPitch, 20 - 16 * std::pow(0.85, 30), 1e-3);
    // Facing +y the camera stands toward -y.
    EXPECT_NEAR(rig.Camera.Eye.X, rig.Player->position.X, 1e-4);
    EXPECT_LT(rig.Camera.Eye.Y, rig.Player->position.Y - 6);
    EXPECT_GT(rig.Camera.Forward.Y, 0.9f);
}

TEST(FollowCameraTests, FallingLooksDownAfterAQuarterSecondAndLevelsAgainAtFortyDegreesASecond) {
    CameraRig rig;
    // At 64 units per second squared a fall from 200 lasts at least 2.5 s, enough for the quarter
    // second before the timer starts and the 2 s until the look-down is full.
    rig.Player->PlaceAt({0, 0, 200}, 0);
    std::optional<std::int32_t> started;
    bool reachedForty = false;
    for (std::int32_t i = 0; i < 600 && !rig.Player->on_ground; ++i) {
        const float before = rig.Camera.FallTimer;
        rig.Follow();
        if (rig.Player->on_ground) {
            break;
        }
        const float v = rig.Player->vertical_speed;
        if (before == 0 && rig.Camera.FallTimer > 0 && !started) {
            started = i;
            EXPECT_LT(v, -16.0f);
            EXPECT_FLOAT_EQ(rig.Camera.FallTimer, Dt);
        }
        if (!started) {
            EXPECT_EQ(rig.Camera.LookDown, 0.0f);
            EXPECT_GE(v, -16.0f - 64 * Dt);
        } else if (rig.Camera.FallTimer < 1.99f) {
            // The look-down is 20.01 degrees per second of the timer, capped at 40, which it meets
            // at 1.999 s; times between 1.99 and 2 are left unchecked because the cap falls among
            // them.
            EXPECT_NEAR(rig.Camera.LookDown, rig.Camera.FallTimer * 20.01f, 1e-3f);
        } else if (rig.Camera.FallTimer >= 2.0f) {
            EXPECT_EQ(rig.Camera.LookDown, 40.0f);
            reachedForty = true;
        }
    }
    ASSERT_TRUE(started);
    EXPECT_NEAR(*started, 15, 1) << "-16 is reached after a quarter second";
    ASSERT_TRUE(reachedForty);
    ASSERT_TRUE(rig.Player->on_ground);

    // On the ground the timer stops and the look-down returns at 40 degrees per second.
    std::int32_t steps = 0;
    float previous = rig.Camera.LookDown;
    while (rig.Camera.LookDown > 0 && steps < 200) {
        rig.Follow();
        EXPECT_EQ(rig.Camera.FallTimer, 0.0f);
        EXPECT_NEAR(rig.Camera.LookDown, std::max(previous - 40 * Dt, 0.0f), 1e-4f);
        previous = rig.Camera.LookDown;
        ++steps;
    }
    EXPECT_NEAR(steps, 60, 1);
    EXPECT_EQ(rig.Camera.LookDown, 0.0f);

    // The end of the level takes the look-down away at once.
    rig.Camera.LookDown = 30;
    rig.Camera.FallTimer = 1;
    // A step of the ordinary return would leave 30 - 0.667 = 29.33, so a 0 here can come from the
    // ending alone.
    rig.Player->level_ending = true;
    rig.CameraStep();
    EXPECT_EQ(rig.Camera.LookDown, 0.0f);
}

TEST(FollowCameraTests, SlopeSmoothingHurriesAgainstAChangeOfDirectionWithoutPassingTheNewValue) {
    struct Case {
        float Slope;
        float Rise;  // height change over the ticks
        std::int32_t Ticks;
        double Expected;
    };
    // Per tick of 1/30 s the slope keeps 0.97 and takes 0.03 of the rise: from 0.3 with a rise of
    // -0.1, 0.291 - 0.003 = 0.288, then 0.02 more against the old sign gives 0.268. From 0.01 with
    // -0.005 that would reach -0.01045, past the new value, so it stops at -0.005. Two ticks share
    // the rise, -0.1 each, and keep 0.97 squared = 0.9409.
    const Case cases[] = {
        {0.3f, -0.1f, 1, 0.3 * 0.97 - 0.1 * 0.03 - 0.02},        // opposite: 0.02 further
        {-0.3f, 0.1f, 1, -(0.3 * 0.97 - 0.1 * 0.03 - 0.02)},
        {0.01f, -0.005f, 1, -0.005},                             // but never past the new value
        {-0.01f, 0.005f, 1, 0.005},
        {0.2f, 0.1f, 1, 0.2 * 0.97 + 0.1 * 0.03},                // same direction: smoothing alone
        {0.3f, 0.0f, 1, 0.3 * 0.97 - 0.02},                      // level ground pulls it in too
        {0.3f, -0.2f, 2, 0.3 * 0.9409 - 0.1 * 0.0591 - 0.04},    // two ticks at once: per tick
        {0.0f, 3.0f, 1, 0.5 * 0.03},                             // a jump counts as 0.5 a tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Slope << " rise " << c.Rise << " over " << c.Ticks);
        CameraRig rig;
        rig.StandAt({0, 0, 0});
        rig.Camera.Slope = c.Slope;
        // LastZ is taken before the player is lifted, since the camera reads the rise as the
        // change from it; the clock at 0 makes the update cover whole ticks.
        rig.Camera.LastZ = rig.Player->position.Z;
        rig.Camera.SlopeClock = 0;
        rig.Player->position.Z += c.Rise;
        rig.Camera.Update(*rig.Player, 4, rig.Input, static_cast<float>(c.Ticks) / 30);
        EXPECT_NEAR(rig.Camera.Slope, c.Expected, 1e-5);
        EXPECT_FLOAT_EQ(*rig.Camera.LastZ, rig.Player->position.Z);
    }
}

TEST(FollowCameraTests, ClimbingTheRampLowersTheCamerasPitch) {
    CameraRig rig;
    rig.StandAt({-15, 30, 0}, 180);
    rig.Follow(10);
    rig.Hold(Action::Forward);
    rig.Follow(50);
    ASSERT_GT(rig.Player->position.Z, 2.0f) << "the player climbs the ramp";
    EXPECT_GT(rig.Camera.Slope, 0.05f);
    EXPECT_LE(rig.Camera.Slope, 0.5f);
    // The base pitch starts at 4 and loses 40 degrees per unit of slope: a slope of 0.05 gives 2,
    // and 0.5 gives -16.
    EXPECT_NEAR(rig.Camera.Current.PitchBase, 4 - 40 * rig.Camera.Slope, 1e-3);
}

struct ShakeTick {
    Vector2 Offset;
    float Amount = 0;
};

// The shake offsets and intensity after each 1/30 s tick of a standing player's camera.
std::vector<ShakeTick> ShakeTicks(CameraRig& rig, std::int32_t ticks) {
    std::vector<ShakeTick> result;
    for (std::int32_t i = 0; i < ticks; ++i) {
        rig.CameraStep(2);
        result.push_back({rig.Camera.ShakeOffset, rig.Camera.ShakeAmount});
    }
    return result;
}

TEST(FollowCameraTests, AShakeOfThreeLastsTwelveTicksAndJittersInTheFirstEight) {
    CameraRig rig;
    rig.StandAt({0, 0, 0});
    rig.CameraStep();
    rig.Camera.RequestShake(3);
    rig.Camera.RequestShake(2);
    EXPECT_EQ(rig.Camera.ShakeAmount, 3.0f) << "a smaller request keeps the larger shake";
    const std::vector<ShakeTick> ticks = ShakeTicks(rig, 14);
    bool moved = false;
    // The limit of a tick's offset comes from the intensity before that tick's 0.25 is taken: 3 x
    // 1.6384 = 4.9 rounds to 5 in the first, 1.25 x 1.6384 = 2.05 to 2 in the eighth. From an
    // intensity of 1 down there is no offset, though the amount still counts down for four ticks.
    // The two ticks past the twelfth show that it stays at 0.
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        const Vector2 o = ticks[i].Offset;
        const float intensity = 3 - 0.25f * static_cast<float>(i);
        EXPECT_EQ(o.X, std::nearbyint(o.X));
        EXPECT_EQ(o.Y, std::nearbyint(o.Y));
        if (i < 8) {
            EXPECT_LE(std::fabs(o.X), std::nearbyint(intensity * 1.6384f));
            EXPECT_LE(std::fabs(o.Y), std::nearbyint(intensity * 1.6384f));
            moved = moved || o.X != 0 || o.Y != 0;
        } else {
            EXPECT_EQ(o.X, 0.0f);
            EXPECT_EQ(o.Y, 0.0f);
        }
        // Each tick takes 0.25 off; the twelfth leaves 0.
        EXPECT_FLOAT_EQ(ticks[i].Amount, i < 11 ? intensity - 0.25f : 0.0f);
    }
    EXPECT_TRUE(moved);
}

TEST(FollowCameraTests, ShakeOffsetsStayWithinTheirLimitsRepeatForASeedAndTurnTheView) {
    CameraRig rig;
    CameraRig still;
    // The three rigs take the same steps: still is not shaken and gives the frame to measure
    // against, while again gets the same request as rig.
    for (CameraRig* r : {&rig, &still}) {
        r->StandAt({0, 0, 0});
        r->CameraStep();
    }
    CameraRig again;
    again.StandAt({0, 0, 0});
    again.CameraStep();
    rig.Camera.RequestShake(50);
    again.Camera.RequestShake(50);
    bool reachedLimit = false;
    for (std::int32_t i = 0; i < 40; ++i) {
        rig.CameraStep(2);
        still.CameraStep(2);
        again.CameraStep(2);
        const Vector2 o = rig.Camera.ShakeOffset;
        EXPECT_EQ(o, again.Camera.ShakeOffset) << "the same seed shakes the same";
        EXPECT_LE(std::fabs(o.X), 19.0f);
        EXPECT_LE(std::fabs(o.Y), 59.0f);
        reachedLimit = reachedLimit || std::fabs(o.X) == 19;
        // One unit turns the view by 1/360 of its 71.5-degree height.
        const Vector3 f = rig.Camera.Forward;
        const float ahead = Vector3::Dot(f, still.Camera.Forward);
        // Dividing by the part ahead gives the tangent of the turn on one axis, free of the other.
        // A unit is 71.5 / 360 = 0.199 degrees, so the limit of 19 turns the view 3.77 degrees, a
        // tangent of 0.066.
        EXPECT_NEAR(Vector3::Dot(f, still.Camera.Right) / ahead, std::tan(o.X * 71.5 * Radians / 360), 1e-4);
        EXPECT_NEAR(Vector3::Dot(f, still.Camera.Up) / ahead, std::tan(o.Y * 71.5 * Radians / 360), 1e-4);
    }
    EXPECT_TRUE(reachedLimit);
}

TEST(FollowCameraTests, TheCameraRollBanksTheFrame) {
    CameraRig rig;
    rig.StandAt({0, 0, 0});
    rig.CameraStep();
    const Vector3 right = rig.Camera.Right;
    const Vector3 up = rig.Camera.Up;
    rig.Player->camera_roll->roll = 10;
    rig.CameraStep();
    EXPECT_NEAR(Vector3::Dot(rig.Camera.Up, right), std::sin(10 * Radians), 1e-5);
    EXPECT_NEAR(Vector3::Dot(rig.Camera.Up, up), std::cos(10 * Radians), 1e-5);
    EXPECT_NEAR(Vector3::Dot(rig.Camera.Right, up), -std::sin(10 * Radians), 1e-5);
    EXPECT_FLOAT_EQ(rig.Camera.Current.Roll, 10.0f);
}

TEST(FollowCameraTests, AWallBehindThePlayerPushesItAwayWhereFloorWillHoldIt) {
    const double side = 1 / std::sqrt(1.25);  // the direction of (1, 0.5)
    struct Case {
        const char* What;
        std::string Arena;
        Vector3 Place;
        float Yaw;
        // The unit direction of the push, or none.
        std::optional<Vector2> Push;
        bool InAir = false;
        bool InSequence = false;
        bool Dead = false;
    };
    // The push goes straight ahead if there is floor, else ahead and to a side with floor, along
    // (1, 0.5) made unit length, (0.894, 0.447); without either the player stays. In the air the
    // floor does not matter, and in a sequence or when dead there is no push at all.
    const Case cases[] = {
        {"floor all the way", Name, {1, Qor::Tests::CameraArena::WideLaneY, 0}, 0, Vector2{1, 0}},
        {"no floor ahead or to either side", Name, {1, Qor::Tests::CameraArena::NarrowLaneY, 0}, 0, std::nullopt},
        {"floor to the side", Name, {1, Qor::Tests::CameraArena::SideLaneY, 0}, 0,
         Vector2{static_cast<float>(side), static_cast<float>(side / 2)}},
        {"in the air no floor is needed", Name, {1, Qor::Tests::CameraArena::NarrowLaneY, 0}, 0, Vector2{1, 0}, true},
        {"a wall stored facing away", Qor::Tests::CameraArena::BackName, {1, Qor::Tests::CameraArena::WideLaneY, 0}, 0,
         Vector2{1, 0}},
        {"the yard's wall facing the player", Qor::Tests::PlayerArena::Name, {148, 0, 0}, 180, Vector2{-1, 0}},
        {"in a sequence", Name, {1, Qor::Tests::CameraArena::WideLaneY, 0}, 0, std::nullopt, false, true},
        {"dead", Name, {1, Qor::Tests::CameraArena::WideLaneY, 0}, 0, std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CameraRig rig(c.Arena);
        rig.StandAt(c.Place, c.Yaw);
        ASSERT_TRUE(rig.Player->on_ground);
        // Set after standing, so the player's height is the same and the flag alone tells the
        // camera that it is in the air.
        rig.Player->on_ground = !c.InAir;
        rig.Player->in_sequence = c.InSequence;
        if (c.Dead) {
            rig.Player->state = State::Dead;
        }
        const Vector3 before = rig.Player->position;
        rig.CameraStep();
        const Vector3 moved = rig.Player->position - before;
        EXPECT_EQ(moved.Z, 0.0f);
        if (!c.Push) {
            EXPECT_EQ(moved, Vector3::Zero());
            continue;
        }
        EXPECT_NEAR(std::hypot(moved.X, moved.Y), 40.0 / 60, 1e-3);
        EXPECT_NEAR(moved.X / (40.0 / 60), c.Push->X, 2e-3);
        EXPECT_NEAR(moved.Y / (40.0 / 60), c.Push->Y, 2e-3);
    }
}

TEST(FollowCameraTests, PushingStopsOnceTheViewIsClearAndNeverExceedsFortyUnitsASecond) {
    CameraRig rig(Name);
    rig.StandAt({1, Qor::Tests::CameraArena::WideLaneY, 0});
    std::int32_t pushes = 0;
    for (std::int32_t i = 0; i < 40; ++i) {
        const Vector3 before = rig.Player->position;
        rig.Follow();
        const float moved = Vector3::Distance(rig.Player->position, before);
        EXPECT_LE(moved, 40.0f / 60 + 1e-4f);
        pushes += moved > 0 ? 1 : 0;
    }
    EXPECT_GT(rig.Camera.Eye.X, Qor::Tests::CameraArena::WallX) << "the camera ends in front of the wall";
    // From x 1 to 8.07 is 7.07 units, or 10.6 pushes of 0.667, so about eleven; the tolerance is
    // roughly one push. The 40 steps leave plenty over to show that the pushing ends.
    EXPECT_NEAR(rig.Player->position.X, 8.07, 0.7);
    EXPECT_GE(pushes, 10);
    EXPECT_LE(pushes, 12);
}

TEST(FollowCameraTests, TheClipCallablePullsThePlayerTowardWhatItClipsTo) {
    CameraRig rig;
    rig.StandAt({0, 0, 0});
    rig.CameraStep();
    const Vector3 wanted = rig.Camera.Eye;
    const Vector3 before = rig.Player->position;
    Vector3 from;
    // The callable gets the head, 5.5 above the feet, and the wanted eye, and returns where the
    // view is blocked, here the middle.
    rig.Camera.ClipSegment = [&from](Vector3 a, Vector3 b) {
        from = a;
        return a + (b - a) * 0.5f;
    };
    rig.CameraStep();
    ExpectNear(from, before + Vector3{0, 0, 5.5f});
    // Half the way back from the eye to the head, shortened to 40/60 in space; the player takes
    // the horizontal part.
    const Vector3 toHead = from - wanted;
    // Half of 7.98 is far more than 0.667, so the pull is cut to that length along the slanted
    // line before its vertical part is dropped; the player moves slightly less, 0.666.
    const double horizontal = 40.0 / 60 * toHead.X / toHead.Length();
    const Vector3 moved = rig.Player->position - before;
    EXPECT_NEAR(moved.X, horizontal, 1e-4);
    EXPECT_NEAR(moved.Y, 0, 1e-6);
    // The eye goes along with the player by the same amount and is not put at the clipped point.
    ExpectNear(rig.Camera.Eye, wanted + moved);
}

TEST(FollowCameraTests, InSniperModeTheCameraFollowsWithoutCollidingOrLooking) {
    CameraRig rig(Name);
    rig.StandAt({1, Qor::Tests::CameraArena::WideLaneY, 0});
    rig.Player->sniper_mode = true;
    rig.Input.LookY = 20;
    const Vector3 before = rig.Player->position;
    rig.CameraStep(3);
    rig.Camera.MouseLook(*rig.Player, rig.Input);
    EXPECT_EQ(rig.Player->position, before) << "no push";
    EXPECT_EQ(rig.Camera.PitchOffset, 0.0f);
    EXPECT_EQ(rig.Input.LookY, 20.0f) << "the look stays for the scope";
    EXPECT_LT(rig.Camera.Eye.X, Qor::Tests::CameraArena::WallX) << "the camera stands beyond the wall";

    rig.Player->sniper_mode = false;
    rig.CameraStep();
    // Update takes the look itself once the scope is down: the 20 left waiting x 0.15 = 3 degrees.
    EXPECT_FLOAT_EQ(rig.Camera.PitchOffset, 3.0f) << "the pending look, 0.15 a unit";
    EXPECT_GT(rig.Player->position.X, before.X);
}

TEST(FollowCameraTests, MouseLookTakesTheVerticalLookWithinTheLimitsOfTheBase) {
    struct Case {
        float Look;
        float Offset;
    };
    // 0.15 degrees a unit: 100 gives 15. 1000 would give 150, but with a base of 4 the offset
    // stops at 56 and -34, which keeps the sum between -30 and 60.
    const Case cases[] = {{100, 15}, {1000, 56}, {-1000, -34}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Look);
        CameraRig rig;
        rig.StandAt({0, 0, 0});
        rig.CameraStep();
        rig.Input.LookY = c.Look;
        rig.Camera.MouseLook(*rig.Player, rig.Input);
        EXPECT_FLOAT_EQ(rig.Camera.PitchOffset, c.Offset);
        EXPECT_EQ(rig.Input.LookY, 0.0f);
    }
    CameraRig rig;
    rig.StandAt({0, 0, 0});
    rig.Player->overhead_height = 50.0f;
    rig.Input.LookY = 100;
    rig.Camera.MouseLook(*rig.Player, rig.Input);
    EXPECT_EQ(rig.Camera.PitchOffset, 0.0f);
    EXPECT_EQ(rig.Input.LookY, 100.0f);
}

TEST(FollowCameraTests, OverTheBomberTheCameraLooksStraightDownAndSmoothsNothing) {
    CameraRig rig;
    rig.StandAt({5, 5, 0}, 90);
    rig.Player->overhead_height = 50.0f;
    rig.Camera.RequestShake(3);
    rig.Follow(10, 30);
    const Vector3 p = rig.Player->position;
    ExpectNear(rig.Camera.Eye, p + Vector3{0, 0, 50});
    ExpectNear(rig.Camera.Forward, {0, 0, -1});
    ExpectNear(rig.Camera.Up, {0, 1, 0});
    ExpectNear(rig.Camera.Right, {1, 0, 0});
    // Ten steps toward 30 leave the pitch at 4 and the shake at its full 3, since this mode skips
    // both; no earlier pose is stored, so there is nothing to sweep from afterwards.
    EXPECT_EQ(rig.Camera.SmoothedPitch, 4.0f);
    EXPECT_EQ(rig.Camera.ShakeAmount, 3.0f);
    EXPECT_FALSE(rig.Camera.Previous);

    // Place and facing come from the arguments and not from the player: 50 above z 3 is 53, and
    // yaw 0 puts up along +x.
    rig.Camera.BlendedView(*rig.Player, {1, 2, 3}, 0, 0.5f);
    ExpectNear(rig.Camera.Eye, {1, 2, 53});
    ExpectNear(rig.Camera.Up, {1, 0, 0});
    ExpectNear(rig.Camera.Right, {0, -1, 0});
}

TEST(FollowCameraTests, BlendedViewPlacesTheFrameAroundTheDrawnPlayerBetweenTwoSteps) {
    CameraRig rig;
    rig.StandAt({0, 0, 0});
    rig.Camera.BlendedView(*rig.Player, {10, 0, 0}, 90, 0.5f);
    EXPECT_EQ(rig.Camera.Eye, Vector3::Zero()) << "nothing to blend before the first step";

    rig.CameraStep();
    rig.Player->camera_height = 6.5f;
    rig.Player->camera_roll->roll = 10;
    // The second step turns the first one's pose into Previous: height 4.5 and roll 0 there, 6.5
    // and 10 in Current.
    rig.CameraStep();
    ASSERT_TRUE(rig.Camera.Previous);
    const double back = -(8 * std::cos(4 * Radians) - 5 * (1 - std::cos(4 * Radians)));
    struct Case {
        float A;
        double Height;
        double Roll;
    };
    // Height and roll are mixed by the fraction, 5.5 and 5 at a half; a fraction of 2 stops at the
    // newest pose instead of running past it.
    for (const Case& c : {Case{0.5f, 5.5, 5}, Case{0, 4.5, 0}, Case{1, 6.5, 10}, Case{2, 6.5, 10}}) {
        SCOPED_TRACE(c.A);
        rig.Camera.BlendedView(*rig.Player, {10, 0, 0}, 90, c.A);
        ExpectNear(rig.Camera.Eye, {10, static_cast<float>(back), static_cast<float>(c.Height + 8 * std::sin(4 * Radians))});
        // Facing +y, the unrolled right is +x.
        EXPECT_NEAR(rig.Camera.Up.X, std::sin(c.Roll * Radians), 1e-5);
        EXPECT_NEAR(rig.Camera.Forward.Y, std::cos(4 * Radians), 1e-5);
    }
}

TEST(FollowCameraTests, ViewUsesTheWideFieldForNarrowWindows) {
    CameraRig rig;
    rig.StandAt({0, 0, 0});
    rig.CameraStep();
    struct Case {
        float Aspect;
        double Fov;
    };
    for (const Case& c : {Case{16.0f / 9, 71.5}, Case{4.0f / 3, 71.5}, Case{1, 2 * std::atan(0.9598627) / Radians}}) {
        SCOPED_TRACE(c.Aspect);
        const CameraView view = rig.Camera.View(c.Aspect);
        EXPECT_EQ(view.Eye, rig.Camera.Eye);
        EXPECT_EQ(view.Look, rig.Camera.Forward);
        EXPECT_EQ(view.Near, 0.5f);
        // A point at half the field above the view's centre lies on the top edge.
        const double half = c.Fov / 2 * Radians;
        const Vector3 top = rig.Camera.Eye + (rig.Camera.Forward + rig.Camera.Up * static_cast<float>(std::tan(half))) * 10.0f;
        EXPECT_NEAR(Project(view.ViewProjection, top).Y, 1.0f, 1e-4f);
    }
}

} // namespace
} // namespace Qor::Game::ViewerTests
