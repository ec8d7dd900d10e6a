#include "MathExpectations.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace Qor {
namespace {

using MathTesting::ExpectNear;
using MathTesting::ExpectSameBits;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Vector3Tests, MinAndMaxKeepNaNsAndOrderSignedZeros) {
    const Vector3 min = Vector3::Min({NaN, 1, 0.0f}, {0, NaN, -0.0f});
    EXPECT_TRUE(std::isnan(min.X));
    EXPECT_TRUE(std::isnan(min.Y));
    ExpectSameBits(min.Z, -0.0f);

    const Vector3 max = Vector3::Max({1, -0.0f, 2}, {1, 0.0f, 2});
    EXPECT_EQ(max, Vector3(1, 0, 2));
    ExpectSameBits(max.Y, 0.0f);

    EXPECT_EQ(Vector3::Min({1, 5, -2}, {3, -4, -2}), Vector3(1, -4, -2));
    EXPECT_EQ(Vector3::Max({1, 5, -2}, {3, -4, -7}), Vector3(3, 5, -2));
}

// A general matrix: rows (1 2 3 4), (5 6 7 8), (9 10 11 12), (13 14 15 16).
const Matrix4x4 Counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(Vector3Tests, TransformMultipliesThePointAndTransformNormalTheDirection) {
    struct Case {
        Vector3 V;
        Matrix4x4 M;
        Vector3 Point;
        Vector3 Normal;
    };
    // Worked out by hand: (x, y, z, 1) and (x, y, z, 0) times the rows.
    const std::vector<Case> cases = {
        {{1, 0, 0}, Counting, {14, 16, 18}, {1, 2, 3}},
        {{1, -1, 2}, Counting, {27, 30, 33}, {14, 16, 18}},
        {{5, 6, 7}, Matrix4x4::CreateTranslation({1, 2, 3}), {6, 8, 10}, {5, 6, 7}},
        {{2, -3, 4}, Matrix4x4::CreateScale(2, 3, 4), {4, -9, 16}, {4, -9, 16}},
        // w is ignored, not divided by.
        {{1, 1, 1}, Matrix4x4{1, 0, 0, 5, 0, 1, 0, 5, 0, 0, 1, 5, 0, 0, 0, 5}, {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vector3::Transform(c.V, c.M), c.Point);
        EXPECT_EQ(Vector3::TransformNormal(c.V, c.M), c.Normal);
    }
}

TEST(Vector3Tests, TransformByQuaternionRotatesRightHanded) {
    const float h = std::sin(std::numbers::pi_v<float> / 4);
    const float axisScale = std::sin(0.4f);
    // Unit axis (1, 2, 3) / sqrt(14), angle 0.8; expected rotations from Rodrigues' formula.
    const Quaternion general(0.267261242f * axisScale, 0.534522484f * axisScale,
                             0.801783726f * axisScale, std::cos(0.4f));
    struct Case {
        Vector3 V;
        Quaternion Q;
        Vector3 Expected;
    };
    const std::vector<Case> cases = {
        {{1, 0, 0}, {0, 0, h, h}, {0, 1, 0}},   // a quarter turn about z
        {{0, 1, 0}, {h, 0, 0, h}, {0, 0, 1}},   // about x
        {{0, 0, 1}, {0, h, 0, h}, {1, 0, 0}},   // about y
        {{1, 2, 3}, {0, 0, 1, 0}, {-1, -2, 3}}, // a half turn about z
        {{4, -5, 6}, Quaternion::Identity(), {4, -5, 6}},
        {{1, 0, 0}, general, {0.718370516f, 0.618492052f, -0.31845154f}},
        {{0, 0, 1}, general, {0.448434379f, -0.0617386409f, 0.891680968f}},
        {{4, -5, 6}, general, {8.22327247f, -1.81327331f, 2.46775805f}},
    };
    for (const Case& c : cases) {
        ExpectNear(Vector3::Transform(c.V, c.Q), c.Expected, 1e-5f);
    }
}

TEST(Vector3Tests, ElementaryArithmetic) {
    const Vector3 a(1, 2, 2);
    const Vector3 b(-2, 0, 1);
    EXPECT_EQ(a + b, Vector3(-1, 2, 3));
    EXPECT_EQ(a - b, Vector3(3, 2, 1));
    EXPECT_EQ(-a, Vector3(-1, -2, -2));
    EXPECT_EQ(a * b, Vector3(-2, 0, 2));
    EXPECT_EQ(a * 3.0f, Vector3(3, 6, 6));
    EXPECT_EQ(3.0f * a, Vector3(3, 6, 6));
    EXPECT_EQ(a / 2.0f, Vector3(0.5f, 1, 1));
    EXPECT_EQ(Vector3::Dot(a, b), 0);
    EXPECT_EQ(Vector3::Cross(Vector3::UnitX(), Vector3::UnitY()), Vector3::UnitZ());
    EXPECT_EQ(Vector3::Cross(a, b), Vector3(2, -5, 4));
    EXPECT_EQ(a.Length(), 3);
    EXPECT_EQ(a.LengthSquared(), 9);
    EXPECT_EQ(Vector3::Distance(a, Vector3::Zero()), 3);
    EXPECT_EQ(Vector3::DistanceSquared(a, b), 14);
    ExpectNear(Vector3::Normalize(a), {1.0f / 3, 2.0f / 3, 2.0f / 3});
    Vector3 c = a;
    c += b;
    c -= Vector3::One();
    c *= 2.0f;
    c /= 4.0f;
    EXPECT_EQ(c, Vector3(-1, 0.5f, 1));
}

} // namespace
} // namespace Qor
