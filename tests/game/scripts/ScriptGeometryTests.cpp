/*
 * Checks the plane rotations, box tests and segment test of the script geometry against worked
 * values. The cases concentrate on borders, where the functions differ: touching boxes do not
 * overlap, yet a point on a face is contained and a segment that touches a face hits. NaN
 * coordinates are covered for the box functions.
 */
#include "game/objects/ScriptGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {
namespace {

using Formats::Box;

const Box kUnit{{0, 0, 0}, {1, 1, 1}};
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ScriptGeometryTests, YawVectorIsSinglePrecision) {
    const Vector2 v = YawVector(90);
    // cos of the float nearest pi/2: tiny, not 0.
    EXPECT_EQ(v.X, std::cos(90 * (3.1415927f / 180.0f)));
    // The exact comparison above depends on the angle being converted in single precision; a
    // double conversion could give another tiny value.
    EXPECT_NE(v.X, 0.0f);
    EXPECT_LT(std::fabs(v.X), 1e-6f);
    EXPECT_EQ(v.Y, 1.0f);
    EXPECT_EQ(YawVector(0).X, 1.0f);
}

TEST(ScriptGeometryTests, RotationsTurnCounterClockwise) {
    // A quarter turn takes +X to +Y, so (2, 0) becomes (0, 2); the negative turn below takes (1,
    // 1) to (1, -1).
    const Vector2 r = Rotate2D({2, 0}, 90);
    EXPECT_NEAR(r.X, 0, 1e-6);
    EXPECT_NEAR(r.Y, 2, 1e-6);
    const Vector2 back = Rotate2D({1, 1}, -90);
    EXPECT_NEAR(back.X, 1, 1e-6);
    EXPECT_NEAR(back.Y, -1, 1e-6);
    const Vector3 v = RotateYaw({0, 3, 7}, 180);
    EXPECT_NEAR(v.X, 0, 1e-5);
    EXPECT_NEAR(v.Y, -3, 1e-5);
    // The yaw leaves the height untouched, hence the exact comparison.
    EXPECT_EQ(v.Z, 7);
}

TEST(ScriptGeometryTests, BoxesOverlapOnlyWithVolume) {
    struct Case {
        Box Other;
        bool Overlaps;
    };
    const Case cases[] = {
        {{{0.5f, 0.5f, 0.5f}, {2, 2, 2}}, true},
        {{{1, 0, 0}, {2, 1, 1}}, false},       // sharing a face
        {{{-1, -1, -1}, {0, 0, 0}}, false},    // sharing a corner
        {{{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}}, true},  // inside
        {{{0.5f, 0.5f, 1.5f}, {2, 2, 2}}, false},  // apart on z only
        {{{kNaN, 0, 0}, {2, 1, 1}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxesOverlap(kUnit, c.Other), c.Overlaps) << c.Other.Min.X << " " << c.Other.Min.Z;
        // Swapping the boxes must not change the answer, with NaN included.
        EXPECT_EQ(BoxesOverlap(c.Other, kUnit), c.Overlaps);
    }
}

TEST(ScriptGeometryTests, ContainsIsInclusiveAndEncapsulateGrows) {
    EXPECT_TRUE(kUnit.Contains({1, 0.5f, 0.5f}));
    EXPECT_TRUE(kUnit.Contains({0, 0, 0}));
    EXPECT_FALSE(kUnit.Contains({1.0001f, 0.5f, 0.5f}));
    // Comparisons with NaN are false, so such a point counts as outside.
    EXPECT_FALSE(kUnit.Contains({kNaN, 0.5f, 0.5f}));

    // The result is a new box and the constant stays as it was. Each axis grows only on the side
    // the point lies beyond: here X upwards, Y downwards and Z not at all.
    const Box grown = kUnit.Encapsulate({3, -2, 0.5f});
    EXPECT_EQ(grown.Min, Vector3(0, -2, 0));
    EXPECT_EQ(grown.Max, Vector3(3, 1, 1));
    EXPECT_EQ(kUnit.Encapsulate({0.5f, 0.5f, 0.5f}), kUnit);
    // A NaN coordinate is kept, as the vector minimum and maximum keep it.
    const Box poisoned = kUnit.Encapsulate({kNaN, 0, 0});
    // An ordinary minimum may drop a NaN depending on the argument order, so both corners are
    // checked.
    EXPECT_TRUE(std::isnan(poisoned.Min.X));
    EXPECT_TRUE(std::isnan(poisoned.Max.X));
}

TEST(ScriptGeometryTests, SegmentBoxHitGivesTheEntryPoint) {
    struct Case {
        Vector3 From;
        Vector3 To;
        std::optional<Vector3> Hit;
    };
    // The diagonal case enters at t = 2/3, where 2 - 1.5 * 2/3 = 1 on each axis. A segment
    // parallel to a slab has no crossing to divide for, so its fixed coordinate is compared with
    // the slab's bounds, which count as inside.
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, Vector3(0, 0.5f, 0.5f)},
        {{-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, Vector3(0, 0.5f, 0.5f)},   // ends on the face: t = 1
        {{-1, 0.5f, 0.5f}, {-0.01f, 0.5f, 0.5f}, std::nullopt},       // stops short
        {{0.5f, 0.5f, 0.5f}, {5, 5, 5}, Vector3(0.5f, 0.5f, 0.5f)},   // starts inside
        {{-1, 2, 0.5f}, {3, 2, 0.5f}, std::nullopt},                   // parallel, outside the slab
        {{-1, 1, 0.5f}, {3, 1, 0.5f}, Vector3(0, 1, 0.5f)},            // parallel, on the face
        {{2, 2, 2}, {0.5f, 0.5f, 0.5f}, Vector3(1, 1, 1)},
        {{-1, -1, 0.5f}, {1, -3, 0.5f}, std::nullopt},                 // passes by a corner
    };
    for (const Case& c : cases) {
        const std::optional<Vector3> hit = SegmentBoxHit(kUnit, c.From, c.To);
        // Stops the test on a mismatch, so that the expected point is read only when it exists.
        ASSERT_EQ(hit.has_value(), c.Hit.has_value()) << c.From.X << "," << c.From.Y << " to " << c.To.X;
        if (hit) {
            EXPECT_NEAR(hit->X, c.Hit->X, 1e-6);
            EXPECT_NEAR(hit->Y, c.Hit->Y, 1e-6);
            EXPECT_NEAR(hit->Z, c.Hit->Z, 1e-6);
        }
    }
}

} // namespace
} // namespace Qor::Game::Scripts
