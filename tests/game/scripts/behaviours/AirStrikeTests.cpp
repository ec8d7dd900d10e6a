// The air strike over a slab world: its path, target search, calls, teeth and the diver's crash.

#include "game/scripts/behaviours/AirStrike.h"
#include "game/scripts/behaviours/BezierPath.h"
#include "tests/game/scripts/behaviours/RoundsFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Tests::Rounds {
namespace {

using Game::Scripts::AirStrike;
using Game::Scripts::BezierPath;

// A tolerance of 0 demands equal coordinates, which the path tests use for the end points.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.X, b.X, tolerance);
    EXPECT_NEAR(a.Y, b.Y, tolerance);
    EXPECT_NEAR(a.Z, b.Z, tolerance);
}

// The cubic segments written out from their definition, in double precision.
Vector3 Segment(const std::vector<Vector3>& p, std::size_t i, double t) {
    const std::size_t n = p.size();
    // The end segments lack a neighbour on one side, so their own end point stands in for it.
    const Vector3 prev = p[i == 0 ? 0 : i - 1];
    const Vector3 next = p[i + 2 < n ? i + 2 : n - 1];
    const Vector3 b0 = p[i], b3 = p[i + 1];
    // Each inner control point lies a quarter of the chord between the neighbouring points away
    // from its end. Both segments at a joint use the same chord, so the curve passes through it
    // smoothly. For the first segment of the test below, b1 is (0, 0, 100) + (40, 10, -20) / 4 =
    // (10, 2.5, 95).
    const Vector3 b1 = b0 + (b3 - prev) / 4.0f, b2 = b3 - (next - b0) / 4.0f;
    const double u = 1 - t;
    // The member pointer lets one formula serve all three axes.
    auto axis = [&](float Vector3::*c) {
        return static_cast<float>(u * u * u * (b0.*c) + 3 * u * u * t * (b1.*c) + 3 * u * t * t * (b2.*c) +
                                  t * t * t * (b3.*c));
    };
    return {axis(&Vector3::X), axis(&Vector3::Y), axis(&Vector3::Z)};
}

TEST(BezierPathTest, FiveControlPointsGiveTheSampledCubicSegments) {
    const std::vector<Vector3> points{{0, 0, 100}, {40, 10, 80}, {100, 0, 40}, {160, -20, 70}, {200, 0, 100}};
    const BezierPath path(points);
    // Four segments of 64 samples each, plus the starting point.
    ASSERT_EQ(path.samples.size(), 257u);
    ASSERT_EQ(path.lengths.size(), 257u);
    EXPECT_EQ(path.lengths.front(), 0.0f);
    for (std::size_t i = 0; i < 4; ++i) {
        // Starts at 1 because sample 0 of a segment is the last sample of the one before.
        for (std::size_t j = 1; j <= 64; ++j) {
            ExpectNear(path.samples[64 * i + j], Segment(points, i, static_cast<double>(j) / 64));
        }
    }
    for (std::size_t k = 1; k < path.samples.size(); ++k) {
        // The lengths are running sums of the straight distances between samples, so each
        // difference has to match one chord.
        EXPECT_NEAR(path.lengths[k] - path.lengths[k - 1],
                    Vector3::Distance(path.samples[k], path.samples[k - 1]), 1e-3f);
    }
    ExpectNear(path.PointAt(0), points.front(), 0);
    ExpectNear(path.PointAt(path.TotalLength()), points.back(), 0);
    // Distances before the start or beyond the end are held at the end points.
    ExpectNear(path.PointAt(-5), points.front(), 0);
    ExpectNear(path.PointAt(1e6f), points.back(), 0);
    // Half way between two samples, and the distance back from a sample.
    const float mid = (path.lengths[10] + path.lengths[11]) / 2;
    ExpectNear(path.PointAt(mid), (path.samples[10] + path.samples[11]) / 2.0f);
    EXPECT_NEAR(path.NearestDistance(path.samples[130]), path.lengths[130], 1e-2f);
    // The control point between the second and third segments is sample 2 * 64 = 128.
    EXPECT_NEAR(path.NearestDistance(points[2]), path.lengths[128], 1e-2f);
}

TEST(BezierPathTest, ShortPathsHaveOneSampleAndNoLength) {
    const BezierPath one({{1, 2, 3}});
    EXPECT_EQ(one.samples.size(), 1u);
    EXPECT_EQ(one.NearestDistance({5, 5, 5}), 0);
    ExpectNear(one.PointAt(3), {1, 2, 3}, 0);
    // A path without points has no sample to return and gives the zero vector.
    EXPECT_EQ(BezierPath({}).PointAt(1), Vector3{});
}

struct TargetCase {
    const char* Name;
    std::vector<Slab> World;
    Vector3 Direction;
    bool Found;
};

TEST(AirStrikeTest, TargetsNeedGroundWithin5000AndNoRoofWithin1000) {
    const Slab floor{};
    // From a height of 80 the sloping ray travels 100 units and meets the floor at (0, 60, 0),
    // which lies under both roofs. In the last case the ground is 6080 below the eye, beyond the
    // reach of 5000.
    const std::vector<TargetCase> cases = {
        {"open ground", {floor}, {0, 0.6f, -0.8f}, true},
        {"a roof 998 above", {floor, Slab{998, {-50, 0}, {50, 100}}}, {0, 0.6f, -0.8f}, false},
        {"a roof 1002 above", {floor, Slab{1002, {-50, 0}, {50, 100}}}, {0, 0.6f, -0.8f}, true},
        {"into the sky", {floor}, {0, 0.6f, 0.8f}, false},
        {"ground beyond 5000", {Slab{-6000}}, {0, 0, -1}, false},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RoundsRuntime runtime;
        runtime.Slabs = c.World;
        AirStrike strike(runtime);
        const auto target = strike.FindTarget({0, 0, 80}, c.Direction);
        EXPECT_EQ(target.has_value(), c.Found);
        if (target) {
            ExpectNear(*target, {0, 60, 0});
        }
        EXPECT_EQ(strike.Call({0, 0, 80}, c.Direction), c.Found);
        // A refused call is answered with a sound, and an accepted one without it.
        EXPECT_EQ(runtime.Count("Sound RASPBERRY"), c.Found ? 0u : 1u);
        EXPECT_EQ(strike.IsFlying(), c.Found);
    }
}

// Flies the plane until it is gone; the ticks flown.
int FlyOut(AirStrike& strike) {
    int ticks = 0;
    // The limit ends the loop if the plane never goes away, so a failure shows up in the caller's
    // checks and not as a hang.
    while (strike.plane && ticks < 10000) {
        strike.Update(1);
        ++ticks;
    }
    return ticks;
}

TEST(AirStrikeTest, CallsAreRefusedInFlightAndSpentOnceFromTheFifthLevel) {
    for (std::int32_t position : {-1, 0, 3, 4, 5}) {
        SCOPED_TRACE(position);
        RoundsRuntime runtime;
        runtime.Position = position;
        runtime.Player = {0, -100, 0};
        AirStrike strike(runtime);
        const Vector3 eye{0, 0, 80}, aim = Vector3::Normalize({0, 1, -1});
        ASSERT_TRUE(strike.Call(eye, aim));
        // Positions count from 0, so 4 is the fifth level. From there on the call is used up at
        // once and sends the diver, which the scene call records as 1.
        const bool late = position >= 4;
        EXPECT_EQ(strike.used, late);
        ASSERT_EQ(runtime.Count("StrikeScene"), 1u);
        EXPECT_EQ(runtime.Calls.front().B, late ? 1 : 0);
        const std::size_t calls = runtime.Calls.size();
        EXPECT_FALSE(strike.Call(eye, aim));
        // A call during a flight is refused silently: it records nothing, not even the refusal
        // sound.
        EXPECT_EQ(runtime.Calls.size(), calls);

        strike.plane->ContactFlags = 1; // a diver crashes at once when it dives
        FlyOut(strike);
        EXPECT_FALSE(strike.IsFlying());
        // Once the plane has gone, the early levels can call again, while the later ones have
        // spent their only strike and hear the refusal.
        EXPECT_EQ(strike.Call(eye, aim), !late);
        EXPECT_EQ(runtime.Count("Sound RASPBERRY"), late ? 1u : 0u);
    }
}

TEST(AirStrikeTest, ThePathStartsBehindThePlayerAndMirrorsThroughTheTarget) {
    struct Case {
        Vector3 Player;
        Vector2 Start;
    };
    // The start lies 50 beyond the player on the line from the target: y = -100 - 50 = -150 in the
    // first case, x = 30 + 50 = 80 in the third. A player standing on the target gives no
    // direction, so the start stays above the target itself.
    for (const Case& c : {Case{{0, -100, 5}, {0, -150}}, Case{{0, 60, 0}, {0, 60}}, Case{{30, 60, 0}, {80, 60}}}) {
        RoundsRuntime runtime;
        runtime.Player = c.Player;
        runtime.Top = 200;
        AirStrike strike(runtime);
        strike.Launch({0, 60, 0}, 0);
        const auto& samples = strike.path->samples;
        ExpectNear(samples.front(), {c.Start.X, c.Start.Y, 230});
        // The end is twice the target less the start, so a start at y = -150 ends at 120 + 150 =
        // 270. Both ends fly 30 above the top of 200.
        ExpectNear(samples.back(), {-c.Start.X, 120 - c.Start.Y, 230});
        // The middle sample lies over the target, 32 above it.
        ExpectNear(samples[128], {0, 60, 32});
        ASSERT_TRUE(strike.plane);
        EXPECT_EQ(strike.plane->TypeName, "X_STRIKE");
        EXPECT_EQ(strike.plane->Health, 65000);
        EXPECT_EQ(strike.plane->Flags, 0x85E20u);
        // Launched with kind 0, the plane has no dive point; an infinite distance is one it can
        // never reach.
        EXPECT_TRUE(std::isinf(strike.diveDistance));
    }
}

TEST(AirStrikeTest, TheBomberDropsNineTeethFromTargetDistanceLess67AndAHalf) {
    RoundsRuntime runtime;
    runtime.Player = {0, -100, 0};
    AirStrike strike(runtime);
    strike.Launch({0, 60, 0}, 0);
    std::vector<float> drops;
    // The dead plane stays referenced until the next update, so the loop has to test both.
    while (strike.plane && !strike.plane->Dead) {
        const std::int32_t before = strike.teethDropped;
        strike.Update(1);
        if (strike.teethDropped > before) {
            // One update releases one tooth at most, so each entry in the list stands for a single
            // drop.
            EXPECT_EQ(strike.teethDropped, before + 1);
            drops.push_back(strike.travelled);
        }
    }
    ASSERT_EQ(drops.size(), 9u);
    // Drops happen only on whole updates, so the first may miss the exact distance by a little;
    // the later ones follow exactly 15 apart.
    EXPECT_GE(drops.front(), strike.targetDistance - 67.5f - 5);
    EXPECT_LE(drops.front(), strike.targetDistance - 67.5f + 5);
    for (std::size_t i = 1; i < drops.size(); ++i) {
        EXPECT_EQ(drops[i] - drops[i - 1], 15.0f);
    }
    EXPECT_EQ(runtime.Count("Spawn X_TOOTH"), 9u);
    EXPECT_EQ(runtime.Count("Tracking DROP"), 9u);
    // The plane was spawned first and holds index 0, so this is the first tooth.
    const auto tooth = runtime.List[1];
    EXPECT_EQ(tooth->TypeName, "X_TOOTH");
    EXPECT_EQ(tooth->ThrownKind, 5);
    EXPECT_EQ(tooth->ItemTicks, 900);
    EXPECT_EQ(tooth->Velocity, (Vector3{0, 0, -5}));
    // Tests just these bits and leaves the others open.
    EXPECT_EQ(tooth->Flags & 0x818A6u, 0x818A6u);
    EXPECT_EQ(tooth->TrackedSoundHandle, 7);
    EXPECT_EQ(runtime.Log.back(), "Delete X_STRIKE");
    // The previous update marked the plane dead and deleted it from the world; this one lets go of
    // the pointer.
    strike.Update(1);
    EXPECT_FALSE(strike.plane);
}

TEST(AirStrikeTest, TheDiverFallsAndCrashesAtItsFirstContact) {
    RoundsRuntime runtime;
    runtime.Position = 4;
    runtime.Player = {0, -100, 0};
    AirStrike strike(runtime);
    strike.Launch({0, 60, 0}, 1);
    // The dive has to begin before the target, since the plane still moves forward as it falls.
    EXPECT_LT(strike.diveDistance, strike.targetDistance);
    while (!strike.diving) {
        strike.Update(1);
    }
    EXPECT_GE(strike.travelled, strike.diveDistance);
    EXPECT_NE(strike.plane->Flags & 0x6u, 0u);
    EXPECT_GT(strike.plane->Velocity.Length(), 100.0f);
    EXPECT_EQ(runtime.Count("Spawn X_TOOTH"), 0u);
    // Without a contact the dive goes on and nothing explodes.
    for (int i = 0; i < 5; ++i) {
        strike.Update(1);
    }
    EXPECT_EQ(runtime.Count("Blast"), 0u);
    // The position and contact are set by hand, so the point of the blasts is known exactly.
    strike.plane->Position = {3, 50, 7};
    strike.plane->ContactFlags = 2;
    strike.Update(1);
    ASSERT_EQ(runtime.Count("Blast"), 2u);
    // The crash records two blasts, first the one for objects and then the weaker one for the
    // player, and two more calls after them. Counting back from the end therefore finds them at
    // the fourth and third place.
    const Call& objects = runtime.Calls[runtime.Calls.size() - 4];
    const Call& player = runtime.Calls[runtime.Calls.size() - 3];
    EXPECT_EQ(objects.A, 450);
    EXPECT_EQ(objects.B, 6);
    EXPECT_EQ(player.A, 67);
    EXPECT_EQ(player.B, 1);
    EXPECT_EQ(objects.Radius, 80);
    EXPECT_EQ(player.Point, (Vector3{3, 50, 7}));
    EXPECT_EQ(runtime.Count("Explosion"), 1u);
    EXPECT_EQ(runtime.Count("SoundAt EXPLODE"), 1u);
    EXPECT_TRUE(strike.plane->Dead);
    // As with the bomber, the dead plane is released one update later.
    strike.Update(1);
    EXPECT_FALSE(strike.IsFlying());
}

} // namespace
} // namespace Qor::Tests::Rounds
