#pragma once
// 4x4 float matrix, row-major (M11, M12, ..., M44). Row vectors multiply it from the left
// (v' = v * M), translations live in the last row, and in a product A * B the transform A acts
// first. View space is right-handed with the camera looking down -z; projections map the near
// plane to depth 0 and the far plane to depth 1.

#include "runtime/math/Vector3.h"

namespace Qor {

struct Quaternion;

struct Matrix4x4 {
    float M11 = 0, M12 = 0, M13 = 0, M14 = 0;
    float M21 = 0, M22 = 0, M23 = 0, M24 = 0;
    float M31 = 0, M32 = 0, M33 = 0, M34 = 0;
    float M41 = 0, M42 = 0, M43 = 0, M44 = 0;

    static constexpr Matrix4x4 Identity() {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    }

    // Row i of the result is the sum over k of a[i][k] times row k of b.
    static Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b);
    static Matrix4x4 Add(const Matrix4x4& a, const Matrix4x4& b);

    static Matrix4x4 CreateTranslation(Vector3 position);
    static Matrix4x4 CreateScale(float sx, float sy, float sz);
    static Matrix4x4 CreateRotationX(float radians);
    static Matrix4x4 CreateRotationY(float radians);
    static Matrix4x4 CreateRotationZ(float radians);
    // Rotation about a unit axis.
    static Matrix4x4 CreateFromAxisAngle(Vector3 axis, float radians);
    static Matrix4x4 CreateFromQuaternion(const Quaternion& q);

    // View matrix of a camera at eye looking at target.
    static Matrix4x4 CreateLookAt(Vector3 eye, Vector3 target, Vector3 up);
    // A far plane of +infinity gives a projection without far clipping.
    static Matrix4x4 CreatePerspectiveFieldOfView(float fieldOfViewY, float aspectRatio,
                                                  float nearPlane, float farPlane);
    static Matrix4x4 CreatePerspectiveOffCenter(float left, float right, float bottom, float top,
                                                float nearPlane, float farPlane);
    static Matrix4x4 CreateOrthographicOffCenter(float left, float right, float bottom, float top,
                                                 float nearPlane, float farPlane);

    // The inverse by cofactors. A matrix whose |determinant| is below the float epsilon
    // (2^-23) counts as singular: every element of result becomes NaN and the call returns false.
    static bool Invert(const Matrix4x4& m, Matrix4x4& result);

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return Multiply(a, b); }
    friend Matrix4x4 operator+(const Matrix4x4& a, const Matrix4x4& b) { return Add(a, b); }

    friend constexpr bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

} // namespace Qor
