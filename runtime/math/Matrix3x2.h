#pragma once
// 2D affine transform as a 3x2 row-major matrix: rows (M11, M12), (M21, M22) and the
// translation row (M31, M32). Row vectors multiply it from the left.

namespace Qor {

struct Matrix3x2 {
    float M11 = 0, M12 = 0;
    float M21 = 0, M22 = 0;
    float M31 = 0, M32 = 0;

    static constexpr Matrix3x2 Identity() { return {1, 0, 0, 1, 0, 0}; }

    // Rotation by an angle in radians; angles within 0.001 degree of a multiple of 90 degrees
    // give exact sines and cosines.
    static Matrix3x2 CreateRotation(float radians);

    friend constexpr bool operator==(const Matrix3x2&, const Matrix3x2&) = default;
};

} // namespace Qor
