/*
 * Drives the player through turning, running, stepping up, falling, landing and being carried in
 * the yard arena, and checks speeds and positions against rates worked out by hand. A test sets
 * holds or fields on its own PlayerRig, calls Step or StepUntil, then reads the result from the
 * player or from the rig's Trace, so nothing carries over between tests or between looped cases.
 * StandAt gives a start settled on a floor with empty logs, while a bare PlaceAt leaves the player
 * in the air for the first step. Rates are per second and one step is Dt, so an expected change is
 * the rate times Dt.
 */
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Qor::Game::Yelt::Tests {
namespace {

namespace Yard = Qor::Tests::PlayerArena;

// A script object's face that offers a flat top and no ray-testable surface.
class Crate final : public Collision::Solids::ISurface {
public:
    // With no surface to test rays against, a crate can hold the player up only through the box of
    // the Solid that carries it.
    bool HasSurface() const override { return false; }
    std::optional<float> RaycastPart(std::int32_t, Vector3, Vector3) const override { return std::nullopt; }
};

// One step takes 1440 / 60 = 24 off a rate above 120, so after release the rate goes 180, 156,
// 132, 108. The rate at the start of a step picks the fall: 132 still loses the full 24 although
// that crosses 120, and only the next step uses 495 / 60 = 8.25, giving 99.75.
TEST(YeltGroundTests, TurnRateRisesToItsTurboLimitAndFallsInTwoRates) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::TurnLeft);
    rig.Hold(Action::Turbo);
    rig.Step(30);
    EXPECT_FLOAT_EQ(rig.Player->turn_rate, 180.0f);
    rig.ReleaseAll();
    rig.Step();
    EXPECT_NEAR(rig.Player->turn_rate, 180.0f - 1440.0f * Dt, 1e-3f) << "above 120 the rate falls by 1440/s";
    rig.Step(2);
    float below = 180.0f - 3 * 1440.0f * Dt;
    EXPECT_NEAR(rig.Player->turn_rate, below, 1e-3f) << "the third step starts at 132";
    ASSERT_LT(below, 120.0f);
    rig.Step();
    EXPECT_NEAR(rig.Player->turn_rate, below - 495.0f * Dt, 1e-3f) << "at 120 or less by 495/s";
    // From 99.75 at 8.25 a step the rate needs 13 steps, well inside the 60. The exact comparison
    // with 0 works because the last step stops at 0 and does not swing to the other side.
    rig.StepUntil([&] { return rig.Player->turn_rate == 0; }, 60);
    EXPECT_EQ(rig.Player->turn_rate, 0.0f);
}

// Calls Accelerate directly, without a rig. The fourth argument scales the gain and the fifth the
// braking, so 1, 1 is the ground. A plain step gains 39.996 / 60 = 0.6666.
TEST(YeltGroundTests, AccelerationLimitsAndReversing) {
    EXPECT_NEAR(Accelerate(0, 1, false, 1, 1, Dt), 39.996f * Dt, 1e-6f);
    // 20 + 0.6666 would be 20.6666, so the result shows the clamp at 20.001.
    EXPECT_FLOAT_EQ(Accelerate(20, 1, false, 1, 1, Dt), 20.001f) << "clamped to the limit";
    // The plain gain would only reach 39.6666 from 39, so turbo has to raise the gain as well as
    // the limit for one step to arrive at 39.999.
    EXPECT_FLOAT_EQ(Accelerate(39, 1, true, 1, 1, Dt), 39.999f);
    // The old speed is dropped before the gain is applied: the result is -0.6666, not 19.3344.
    EXPECT_NEAR(Accelerate(20.001f, -1, false, 1, 1, Dt), -39.996f * Dt, 1e-6f) << "a reversed input starts from 0";
    EXPECT_NEAR(Accelerate(10, 0, false, 1, 1, Dt), 10 - 80.001f * Dt, 1e-5f);
    EXPECT_NEAR(Accelerate(30, 0, false, 1, 1, Dt), 30 - 160.002f * Dt, 1e-5f) << "faster than 20.001 brakes twice";
    // Braking would take 1.3333 from a speed of 1; the result is held at 0 so that the player does
    // not start moving backwards.
    EXPECT_EQ(Accelerate(1, 0, false, 1, 1, Dt), 0.0f) << "a step that covers the speed stops it";
    // In the air the side gain and both brakes are 0.75 of the ground's.
    EXPECT_NEAR(Accelerate(0, 1, false, 0.75f, 0.75f, Dt), 0.75f * 39.996f * Dt, 1e-6f);
    EXPECT_NEAR(Accelerate(10, 0, false, 1, 0.75f, Dt), 10 - 0.75f * 80.001f * Dt, 1e-5f);
}

TEST(YeltGroundTests, RunningForwardAndReversingOnTheFloor) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::Forward);
    // The limit takes 31 steps at 0.6666 each, so 60 steps leave about half a second at full
    // speed.
    rig.Step(60);
    EXPECT_FLOAT_EQ(rig.Player->forward_speed, 20.001f);
    EXPECT_GT(rig.Player->position.X, 10.0f);
    EXPECT_NEAR(rig.Player->position.Y, 0.0f, 1e-4f);
    EXPECT_NEAR(rig.Player->position.Z, 0.0f, 1e-3f) << "standing still on the floor does not creep";
    // Forward must be let go first, so that Back is the only input and the step shows a clean
    // reversal from 20.001.
    rig.Hold(Action::Forward, false);
    rig.Hold(Action::Back);
    rig.Step();
    EXPECT_NEAR(rig.Player->forward_speed, -39.996f * Dt, 1e-5f);
}

TEST(YeltGroundTests, AirSpeedsUseTheAirFactors) {
    PlayerRig rig;
    // No settling step here: the very first step has to start at height 30 for the air factors to
    // apply to both speeds.
    rig.Player->PlaceAt({0, 0, 30}, 0);
    rig.Hold(Action::Forward);
    rig.Hold(Action::StrafeRight);
    rig.Step();
    EXPECT_FALSE(rig.Player->on_ground);
    EXPECT_NEAR(rig.Player->forward_speed, 39.996f * Dt, 1e-6f) << "forward acceleration stays full";
    EXPECT_NEAR(rig.Player->side_speed, 0.75f * 39.996f * Dt, 1e-6f);
}

TEST(YeltGroundTests, TheLowStepIsClimbedTheCurbIsNotAndTheRiserBlocks) {
    struct Case {
        const char* Name;
        float LaneY;
        float EndZ;
        bool PastRiser;
    };
    // EndZ tells climbing from passing. The curb case gets beyond StepX0 yet stays at height 0,
    // because its top is out of reach for the floor search and no riser stands in the way; the
    // high step also stays at 0 but is stopped in front.
    const Case cases[] = {
        {"low step, 1.5 up", Yard::LowStepLaneY, Yard::LowStepTop, true},
        {"curb, 2.6 up: the floor depth is beyond 2.5", Yard::CurbLaneY, 0.0f, true},
        {"high step behind a riser", Yard::HighStepLaneY, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PlayerRig rig;
        rig.StandAt({10, c.LaneY, 0});
        rig.Hold(Action::Forward);
        rig.Step(90);
        const Vector3 p = rig.Player->position;
        EXPECT_NEAR(p.Z, c.EndZ, 0.02f);
        if (c.PastRiser) {
            EXPECT_GT(p.X, Yard::StepX0 + 5);
        } else {
            // The two bounds put the stop at 0.6, the half width of the player's wide box, within
            // 0.1 either way.
            EXPECT_LT(p.X, Yard::StepX0 - 0.5f);
            EXPECT_GT(p.X, Yard::StepX0 - 0.7f);
        }
        EXPECT_TRUE(rig.Player->on_ground);
    }
}

TEST(YeltGroundTests, TheWallStopsTheRun) {
    PlayerRig rig;
    rig.StandAt({Yard::WallX - 10, 30, 0});
    rig.Hold(Action::Forward);
    rig.Step(120);
    EXPECT_NEAR(rig.Player->position.X, Yard::WallX - 0.6f, 0.02f) << "the wide box's half width from the wall";
    EXPECT_FALSE(rig.Player->TouchedTriangles().empty());
}

TEST(YeltGroundTests, WalkingOffTheStepTakesTheSpeedOfTheRealFall) {
    PlayerRig rig;
    rig.StandAt({38, Yard::LowStepLaneY, Yard::LowStepTop});
    ASSERT_NEAR(rig.Player->position.Z, Yard::LowStepTop, 0.02f);
    rig.Hold(Action::Forward);
    bool fell = rig.StepUntil([&] { return !rig.Player->on_ground; }, 120);
    ASSERT_TRUE(fell);
    const auto& trace = rig.Trace;
    // The last two samples lie on either side of the step that left the ground, so their
    // difference is the fall made in that step. This needs at least two steps since StandAt
    // cleared the trace.
    float dz = trace[trace.size() - 1].Position.Z - trace[trace.size() - 2].Position.Z;
    EXPECT_LT(dz, 0.0f);
    EXPECT_NEAR(rig.Player->vertical_speed, dz / Dt, 1e-2f);
}

TEST(YeltGroundTests, FallingIntoThePitKillsUnlessInGodMode) {
    for (int god : {0, 1}) {
        SCOPED_TRACE(god);
        PlayerRig rig;
        rig.Player->god_mode = god;
        rig.StandAt({(Yard::PitMinX + Yard::PitMaxX) / 2, 0, 0});
        // In god mode the condition never holds, so all 150 steps (2.5 s) run and the player ends
        // far below the depth that kills.
        bool dead = rig.StepUntil([&] { return rig.Player->health == 0; }, 150);
        if (god == 0) {
            ASSERT_TRUE(dead);
            EXPECT_LE(rig.Player->position.Z, -50.0f);
            // Death comes in the first step that ends at -50 or lower, so the overshoot is less
            // than one step's fall. The state is checked a step later than the health.
            EXPECT_GT(rig.Player->position.Z, -52.0f);
            rig.Step();
            EXPECT_EQ(rig.Player->state, State::Dead);
        } else {
            EXPECT_FALSE(dead);
            EXPECT_LT(rig.Player->position.Z, -100.0f);
        }
    }
}

TEST(YeltGroundTests, LandingIsHardBelowMinus100) {
    struct Case {
        float Speed;
        bool Hard;
    };
    for (Case c : {Case{-100.0f, false}, Case{-100.01f, true}}) {
        SCOPED_TRACE(c.Speed);
        PlayerRig rig;
        rig.StandAt({0, 0, 0});
        rig.Player->vertical_speed = c.Speed;
        // Land is called directly because a Step would change the speed first, and the two cases
        // differ by only 0.01. Exactly -100 is still soft; anything faster costs 10 health.
        rig.Player->Land(rig.Player->position, {0, 0, 1}, Dt);
        EXPECT_EQ(rig.Player->health, c.Hard ? 90 : 100);
        EXPECT_EQ(rig.Player->state, c.Hard ? State::HardLand : State::Still);
        EXPECT_EQ(rig.Player->vertical_speed, 0.0f);
        EXPECT_TRUE(rig.Player->on_ground);
    }
}

TEST(YeltGroundTests, ADropFromHighLandsHardAndTheCrashPlaysOut) {
    PlayerRig rig;
    rig.Player->PlaceAt({0, 0, 100}, 0);
    ASSERT_TRUE(rig.StepUntil([&] { return rig.Player->on_ground; }));
    EXPECT_EQ(rig.Player->state, State::HardLand);
    EXPECT_EQ(rig.Player->health, 90);
    EXPECT_EQ(rig.Player->recent_damage, 0.0f) << "the hard landing does not count toward a stagger";
    // Emptied so that the size of the trace counts the steps of the crash alone: 16 / 15 s is 64
    // steps of 1/60 s.
    rig.Trace.clear();
    // 16 frames at 15 per second.
    ASSERT_TRUE(rig.StepUntil([&] { return rig.Player->state != State::HardLand; }));
    EXPECT_EQ(rig.Player->state, State::Still);
    EXPECT_NEAR(static_cast<float>(rig.Trace.size()), 64.0f, 1.0f);
}

TEST(YeltGroundTests, ASoftLandingFromLowerDown) {
    PlayerRig rig;
    rig.Player->PlaceAt({0, 0, 50}, 0);
    ASSERT_TRUE(rig.StepUntil([&] { return rig.Player->on_ground; }));
    EXPECT_EQ(rig.Player->health, 100);
    EXPECT_NEAR(rig.Player->position.Z, 0.0f, 0.02f);
}

TEST(YeltGroundTests, MoveContactsAreRecordedAndTakenOnce) {
    PlayerRig rig;
    rig.Player->PlaceAt({0, 0, 1}, 0);
    rig.StepUntil([&] { return rig.Player->on_ground; });
    std::vector<TouchedTriangle> taken = rig.Player->TakeTouchedTriangles();
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.front().Arena, Yard::Name);
    EXPECT_GE(taken.front().Triangle, 0);
    // The floor's triangles come first in the arena, with indices 0 to 7.
    EXPECT_LT(taken.front().Triangle, 8) << "one of the floor's triangles";
    EXPECT_TRUE(rig.Player->TakeTouchedTriangles().empty());
}

TEST(YeltGroundTests, SolidTopsOfKindOneAndTwoAreStoodOnKindZeroIsNot) {
    auto crate = std::make_shared<const Crate>();
    for (std::int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        PlayerRig rig;
        Collision::Solids::Solid solid{Formats::Box{{-5, -5, 0}, {5, 5, 4}}, crate, kind, 0};
        // The query box is ignored, so the solid is offered on every query wherever the player is.
        rig.Player->SolidsQuery = [solid](const Formats::Box&) { return Yelt::SolidList{solid}; };
        rig.Player->PlaceAt({0, 0, 6}, 0);
        rig.StepUntil([&] { return rig.Player->on_ground; });
        if (kind == 0) {
            EXPECT_NEAR(rig.Player->position.Z, 0.0f, 0.02f);
            EXPECT_EQ(rig.Player->standing_on, nullptr);
        } else {
            // The top of 4 is reached, and a landing that moved less than 10.5 units per second
            // is undone, so the player rests at most that much above it.
            EXPECT_GE(rig.Player->position.Z, 4.0f);
            EXPECT_LE(rig.Player->position.Z, 4.0f + 10.5f * Dt);
            EXPECT_EQ(rig.Player->standing_on, crate.get());
            EXPECT_EQ(rig.Player->touching, std::vector<ObjectRef>{crate.get()});
        }
    }
}

TEST(YeltGroundTests, ACarrierTakesThePlayerAlong) {
    PlayerRig rig;
    auto lift = std::make_shared<const Crate>();
    // Both callbacks below capture this by reference, so one assignment moves the box and the
    // carrier's reported position together. If only one moved, the player would be carried away
    // from the top it stands on.
    Vector3 liftAt{0, 0, 0};
    Collision::Solids::Solid solid{Formats::Box{{-5, -5, 0}, {5, 5, 2}}, lift, 1, 0};
    rig.Player->SolidsQuery = [&](const Formats::Box&) {
        Collision::Solids::Solid moved = solid;
        moved.Box.Min += liftAt;
        moved.Box.Max += liftAt;
        return Yelt::SolidList{moved};
    };
    rig.Player->CarrierPosition = [&](ObjectRef object) -> std::optional<Vector3> {
        return object == lift.get() ? std::optional<Vector3>(liftAt) : std::nullopt;
    };
    rig.Player->PlaceAt({0, 0, 3}, 0);
    ASSERT_TRUE(rig.StepUntil([&] { return rig.Player->carrier != nullptr; }));
    EXPECT_NEAR(rig.Player->carrier_height, 2.0f, 1e-4f);
    liftAt = {3, 1, 5};
    rig.Step();
    EXPECT_NEAR(rig.Player->position.X, 3.0f, 1e-4f);
    EXPECT_NEAR(rig.Player->position.Y, 1.0f, 1e-4f);
    // The lift's new height 5 plus the carrier_height of 2 kept from the landing.
    EXPECT_NEAR(rig.Player->position.Z, 7.0f, 1e-4f);
    EXPECT_TRUE(rig.Player->on_ground);
    rig.Player->CarrierPosition = nullptr;
    rig.Step();
    EXPECT_EQ(rig.Player->carrier, nullptr) << "without an answer the carrier lets go";
}

TEST(YeltGroundTests, SlideByRotateAboutAndMouseLook) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    EXPECT_EQ(rig.Player->SlideBy({0, 0}), Vector3{});
    Vector3 made = rig.Player->SlideBy({2, -1});
    EXPECT_NEAR(made.X, 2.0f, 1e-4f);
    EXPECT_NEAR(made.Y, -1.0f, 1e-4f);

    rig.Player->PlaceAt({1, 0, 0}, 10);
    // The offset (1, 0) from the first pivot turns by 90 degrees into (0, 1) and is added to the
    // second pivot, giving (5, 6). The yaw turns along, from 10 to 100.
    rig.Player->RotateAbout({0, 0, 0}, {5, 5, 0}, 90);
    EXPECT_NEAR(rig.Player->position.X, 5.0f, 1e-5f);
    EXPECT_NEAR(rig.Player->position.Y, 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.Player->yaw, 100.0f);

    rig.Input.LookX = 10;
    rig.Player->steering_mode = 0;
    EXPECT_EQ(rig.Player->ApplyMouseLook(rig.Input), 0.0f);
    EXPECT_EQ(rig.Input.LookX, 10.0f) << "left pending";
    rig.Player->steering_mode = 1;
    // Each unit of LookX turns by -0.15 degrees, so 10 gives -1.5 and the yaw of 100 left by
    // RotateAbout becomes 98.5. Steering mode 1 also uses up the pending look.
    EXPECT_FLOAT_EQ(rig.Player->ApplyMouseLook(rig.Input), -1.5f);
    EXPECT_FLOAT_EQ(rig.Player->yaw, 98.5f);
    EXPECT_EQ(rig.Input.LookX, 0.0f);
}

TEST(YeltGroundTests, ANaNTurnRateThatMustFallIsADomainError) {
    PlayerRig rig;
    rig.StandAt({0, 0, 0});
    // No turn key is held, so the step has to bring the rate down and meets the NaN there.
    rig.Player->turn_rate = std::nanf("");
    try {
        rig.Step();
        FAIL() << "no exception";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Function does not accept floating point Not-a-Number values.");
    }
    // Reset first, so that the second exception can come only from the knock velocity.
    rig.Player->turn_rate = 0;
    rig.Player->knock_velocity = {std::nanf(""), 0};
    EXPECT_THROW(rig.Step(), std::domain_error);
}

TEST(YeltGroundTests, AnEmptyAnimationLookUpIsABadFunctionCall) {
    PlayerRig rig;
    // Building and placing a player with an empty look-up succeeds; the call fails only when
    // Update first asks for an animation's frames. The rig lends its arena, mixer and input.
    Yelt player(rig.Space, rig.Mixer, {});
    player.PlaceAt({0, 0, 0}, 0);
    EXPECT_THROW(player.Update(rig.Input, Dt), std::bad_function_call);
}

} // namespace
} // namespace Qor::Game::Yelt::Tests
