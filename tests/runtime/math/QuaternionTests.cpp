/*
 * Checks quaternion products, normalization, interpolation and construction from angles, with
 * components in the order X, Y, Z, W. Since q and -q describe the same rotation, the interpolation
 * cases fix which sign comes back as well as which arc is taken. Expected rotations come from
 * half-angle sines and cosines, many of them through AboutZ.
 */
#include "MathExpectations.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Qor {
namespace {

using MathTesting::ExpectNear;

constexpr float Pi = std::numbers::pi_v<float>;

// Builds the unit quaternion for a turn about z from the sine and cosine of half the angle,
// independently of the factory functions under test. A quarter turn gives (0, 0, 0.7071, 0.7071).
Quaternion AboutZ(float radians) {
    return {0, 0, std::sin(radians / 2), std::cos(radians / 2)};
}

TEST(QuaternionTests, ConcatenateIsTheHamiltonProductWithTheFirstOnTheLeft) {
    struct Case {
        Quaternion A;
        Quaternion B;
        Quaternion Expected;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
        {{5, 6, 7, 8}, {1, 2, 3, 4}, {32, 32, 56, -6}},
        // i j = k, j i = -k, i i = -1
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},
        {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}},
        {Quaternion::Identity(), {1, -2, 3, -4}, {1, -2, 3, -4}},
    };
    // In the first case X is 4*5 + 1*8 + 2*7 - 3*6 = 24. Swapping the operands flips the sign of
    // the cross terms and gives 32, while W stays 32 - 5 - 12 - 21 = -6.
    for (const Case& c : cases) {
        EXPECT_EQ(Quaternion::Concatenate(c.A, c.B), c.Expected);
    }
}

TEST(QuaternionTests, NormalizeScalesToUnitLength) {
    const float s = 1 / std::sqrt(30.0f);
    ExpectNear(Quaternion::Normalize({1, 2, 3, 4}), {s, 2 * s, 3 * s, 4 * s});
    // Only the length changes: a negative W keeps its sign even though the opposite quaternion is
    // the same rotation.
    EXPECT_EQ(Quaternion::Normalize({0, 0, 0, -2}), Quaternion(0, 0, 0, -1));
    // A zero quaternion has no direction, and the result is NaN instead of a fallback such as the
    // identity.
    EXPECT_TRUE(std::isnan(Quaternion::Normalize({0, 0, 0, 0}).W));
}

TEST(QuaternionTests, SlerpFollowsTheShorterArc) {
    struct Case {
        Quaternion A;
        Quaternion B;
        float T;
        Quaternion Expected;
    };
    const Quaternion quarter = AboutZ(Pi / 2);
    const std::vector<Case> cases = {
        {Quaternion::Identity(), quarter, 0, Quaternion::Identity()},
        {Quaternion::Identity(), quarter, 1, quarter},
        {Quaternion::Identity(), quarter, 0.5f, AboutZ(Pi / 4)},
        {Quaternion::Identity(), quarter, 0.25f, AboutZ(Pi / 8)},
        // -quarter is the same rotation; the blend flips it onto the shorter arc.
        {Quaternion::Identity(), -quarter, 0.5f, AboutZ(Pi / 4)},
        {AboutZ(-1), AboutZ(2), 1.0f / 3, AboutZ(0)},
        // q and -q: the flipped linear blend gives q back.
        {quarter, -quarter, 0.5f, quarter},
    };
    // The case from -1 to 2 radians spans 3 radians, just under half a turn, so no flip applies
    // and a third of the way is -1 + 1 = 0.
    for (const Case& c : cases) {
        ExpectNear(Quaternion::Slerp(c.A, c.B, c.T), c.Expected);
    }
}

TEST(QuaternionTests, SlerpOfAQuaternionWithItselfReturnsIt) {
    const Quaternion q = Quaternion::Normalize({0.3f, -0.5f, 0.1f, 0.8f});
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        // The angle between equal inputs is 0, where the usual sine weights would divide by zero,
        // so every t must still give q back to within a few float steps.
        const Quaternion r = Quaternion::Slerp(q, q, t);
        EXPECT_FLOAT_EQ(r.X, q.X);
        EXPECT_FLOAT_EQ(r.Y, q.Y);
        EXPECT_FLOAT_EQ(r.Z, q.Z);
        EXPECT_FLOAT_EQ(r.W, q.W);
    }
}

TEST(QuaternionTests, SlerpOfUnitQuaternionsStaysOnTheUnitSphere) {
    const Quaternion a = Quaternion::Normalize({0.3f, -0.5f, 0.1f, 0.8f});
    const Quaternion b = Quaternion::Normalize({-0.7f, 0.2f, 0.6f, 0.1f});
    for (float t : {0.1f, 0.5f, 0.75f}) {
        // The dot product of these two is negative (-0.17 before scaling), so this also covers the
        // length after one input is flipped.
        EXPECT_NEAR(Quaternion::Slerp(a, b, t).Length(), 1, 1e-6f);
    }
    // A nearly parallel pair blends linearly, which is then slightly shorter than 1.
    const Quaternion near = AboutZ(0.002f);
    const Quaternion r = Quaternion::Slerp(Quaternion::Identity(), near, 0.5f);
    // The expected value is deliberately left unnormalized; at the midpoint it is about 1.25e-7
    // short of unit length.
    ExpectNear(r, Quaternion::Identity() * 0.5f + near * 0.5f, 1e-7f);
}

TEST(QuaternionTests, CreateFromYawPitchRollRollsThenPitchesThenYaws) {
    struct Case {
        float Yaw;
        float Pitch;
        float Roll;
        Quaternion Expected;
    };
    // Expected: the products yaw(y) * pitch(x) * roll(z) of the single-axis rotations,
    // evaluated in double precision.
    const float h = std::sqrt(0.5f);
    // Cases with a single nonzero angle would pass in whatever order the rotations were combined.
    // The last two, with three nonzero angles, are the ones that pin the order.
    const std::vector<Case> cases = {
        {0, 0, 0, Quaternion::Identity()},
        {Pi / 2, 0, 0, {0, h, 0, h}},
        {0, Pi / 2, 0, {h, 0, 0, h}},
        {0, 0, Pi / 2, {0, 0, h, h}},
        {0.3f, -0.7f, 1.1f, {-0.21567241f, 0.29689154f, 0.529169809f, 0.765062179f}},
        {2.5f, 0.4f, -3.0f, {-0.923306952f, 0.128278372f, -0.321599144f, -0.166201453f}},
    };
    for (const Case& c : cases) {
        ExpectNear(Quaternion::CreateFromYawPitchRoll(c.Yaw, c.Pitch, c.Roll), c.Expected);
    }
    // A quarter yaw turns x towards -z (right-handed about y).
    ExpectNear(Vector3::Transform(Vector3::UnitX(), Quaternion::CreateFromYawPitchRoll(Pi / 2, 0, 0)),
               {0, 0, -1});
}

TEST(QuaternionTests, ElementaryArithmetic) {
    const Quaternion a(1, 2, 3, 4);
    const Quaternion b(-1, 0, 2, 1);
    EXPECT_EQ(a + b, Quaternion(0, 2, 5, 5));
    EXPECT_EQ(a - b, Quaternion(2, 2, 1, 3));
    EXPECT_EQ(-a, Quaternion(-1, -2, -3, -4));
    EXPECT_EQ(a * 2.0f, Quaternion(2, 4, 6, 8));
    EXPECT_EQ(2.0f * a, Quaternion(2, 4, 6, 8));
    EXPECT_EQ(Quaternion::Dot(a, b), 9);
    EXPECT_EQ(a.LengthSquared(), 30);
    EXPECT_EQ(Quaternion(0, 3, 0, 4).Length(), 5);
}

} // namespace
} // namespace Qor
