/*
 * Checks the Vector2 operations with small numbers whose results can be worked out by hand. Min
 * and Max get a table of their own, compared bit by bit, because their results for NaN and signed
 * zero are part of the contract. The arithmetic results are mostly compared exactly, with a
 * tolerance only for normalization.
 */
#include "MathExpectations.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Qor {
namespace {

using MathTesting::ExpectNear;
using MathTesting::ExpectSameBits;

// The two NaNs differ in their low bits, so a result shows which operand it was taken from.
const float NaN1 = std::bit_cast<float>(std::uint32_t{0x7fc00001});
const float NaN2 = std::bit_cast<float>(std::uint32_t{0x7fc00002});
constexpr float Inf = std::numeric_limits<float>::infinity();

struct MinMaxCase {
    float A;
    float B;
    float Min;
    float Max;
};

// Per component: a NaN wins (a's before b's), unequal values order, equal values pick by sign.
const std::vector<MinMaxCase> MinMaxCases = {
    {1, 2, 1, 2},
    {2, 1, 1, 2},
    {-3, -Inf, -Inf, -3},
    {-0.0f, 0.0f, -0.0f, 0.0f},
    {0.0f, -0.0f, -0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},
    {-0.0f, -0.0f, -0.0f, -0.0f},
    {NaN1, 1, NaN1, NaN1},
    {1, NaN2, NaN2, NaN2},
    {NaN1, NaN2, NaN1, NaN1},
    {Inf, NaN2, NaN2, NaN2},
};

TEST(Vector2Tests, MinAndMaxFollowTheNaNAndSignedZeroRulePerComponent) {
    for (const MinMaxCase& c : MinMaxCases) {
        SCOPED_TRACE(testing::Message() << "a " << c.A << ", b " << c.B);
        // The case in X, its mirror image with plain numbers in Y, so components stay separate.
        const Vector2 a(c.A, 5);
        const Vector2 b(c.B, 7);
        const Vector2 min = Vector2::Min(a, b);
        const Vector2 max = Vector2::Max(a, b);
        ExpectSameBits(min.X, c.Min);
        ExpectSameBits(max.X, c.Max);
        // Y has ordinary values, so a NaN or zero in X must not influence which operand supplies
        // Y.
        EXPECT_EQ(min.Y, 5);
        EXPECT_EQ(max.Y, 7);
    }
}

TEST(Vector2Tests, TransformAppliesTheAffineMatrixToARowVector) {
    struct Case {
        Vector2 V;
        Matrix3x2 M;
        Vector2 Expected;
    };
    const std::vector<Case> cases = {
        {{7, 8}, {1, 2, 3, 4, 5, 6}, {36, 52}},
        {{1, 0}, {0, 1, -1, 0, 10, 20}, {10, 21}},
        {{-2, 0.5f}, Matrix3x2::Identity(), {-2, 0.5f}},
        {{3, -4}, {2, 0, 0, 2, 0, 0}, {6, -8}},
    };
    for (const Case& c : cases) {
        // In the first case X is 7*1 + 8*3 + 5 = 36 and Y is 7*2 + 8*4 + 6 = 52; the last row of
        // the matrix is added as the translation.
        EXPECT_EQ(Vector2::Transform(c.V, c.M), c.Expected);
    }
}

TEST(Vector2Tests, ElementaryArithmetic) {
    const Vector2 a(3, 4);
    const Vector2 b(-1, 2);
    EXPECT_EQ(a + b, Vector2(2, 6));
    EXPECT_EQ(a - b, Vector2(4, 2));
    EXPECT_EQ(-a, Vector2(-3, -4));
    EXPECT_EQ(a * b, Vector2(-3, 8));
    EXPECT_EQ(a * 2.0f, Vector2(6, 8));
    EXPECT_EQ(2.0f * a, Vector2(6, 8));
    EXPECT_EQ(a / 2.0f, Vector2(1.5f, 2));
    EXPECT_EQ(Vector2::Dot(a, b), 5);
    EXPECT_EQ(a.Length(), 5);
    EXPECT_EQ(a.LengthSquared(), 25);
    EXPECT_EQ(Vector2::Distance(a, Vector2(0, 0)), 5);
    EXPECT_EQ(Vector2::DistanceSquared(a, b), 20);
    ExpectNear(Vector2::Normalize(a), {0.6f, 0.8f});
    // The compound operators run in sequence on one value: (2, 6), then (6, 18), (5, 17) and
    // finally (1, 3.4).
    Vector2 c = a;
    c += b;
    c *= 3.0f;
    c -= Vector2(1, 1);
    c /= 5.0f;
    EXPECT_EQ(c, Vector2(1, 3.4f));
}

} // namespace
} // namespace Qor
