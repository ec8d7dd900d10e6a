#pragma once
// Comparisons of the math types for the tests: exact bit checks and tolerant element checks.

#include "runtime/math/Matrix3x2.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Quaternion.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace Qor::MathTesting {

// Float rounding of a few chained operations on values of order one.
constexpr float Tolerance = 2e-6f;

inline std::array<float, 16> Elements(const Matrix4x4& m) {
    return {m.M11, m.M12, m.M13, m.M14, m.M21, m.M22, m.M23, m.M24,
            m.M31, m.M32, m.M33, m.M34, m.M41, m.M42, m.M43, m.M44};
}

// Same bits: tells -0 from +0 and keeps NaN comparable.
inline void ExpectSameBits(float actual, float expected) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected))
        << "actual " << actual << ", expected " << expected;
}

inline void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = Tolerance) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = Tolerance) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

inline void ExpectNear(const Quaternion& actual, const Quaternion& expected, float tolerance = Tolerance) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
    EXPECT_NEAR(actual.W, expected.W, tolerance);
}

inline void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance = Tolerance) {
    const auto a = Elements(actual);
    const auto e = Elements(expected);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i], e[i], tolerance) << "element M" << i / 4 + 1 << i % 4 + 1;
    }
}

} // namespace Qor::MathTesting
