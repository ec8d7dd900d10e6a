/*
 * Multiplies row vectors by a 4x4 matrix, with or without its translation row, and rotates them by
 * a quaternion.
 */
#include "runtime/math/Vector3.h"

#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Quaternion.h"

namespace Qor {

Vector3 Vector3::Transform(Vector3 v, const Matrix4x4& m) {
    return {v.X * m.M11 + v.Y * m.M21 + v.Z * m.M31 + m.M41,
            v.X * m.M12 + v.Y * m.M22 + v.Z * m.M32 + m.M42,
            v.X * m.M13 + v.Y * m.M23 + v.Z * m.M33 + m.M43};
}

Vector3 Vector3::TransformNormal(Vector3 v, const Matrix4x4& m) {
    return {v.X * m.M11 + v.Y * m.M21 + v.Z * m.M31,
            v.X * m.M12 + v.Y * m.M22 + v.Z * m.M32,
            v.X * m.M13 + v.Y * m.M23 + v.Z * m.M33};
}

// Expands the quaternion into its 3x3 rotation matrix, sharing the doubled products. For q = (0,
// 0, s, s) with s = sqrt(0.5), zz2 and wz2 are both 1, so (1, 0, 0) turns into (0, 1, 0).
Vector3 Vector3::Transform(Vector3 v, const Quaternion& q) {
    const float x2 = q.X + q.X;
    const float y2 = q.Y + q.Y;
    const float z2 = q.Z + q.Z;
    const float wx2 = q.W * x2;
    const float wy2 = q.W * y2;
    const float wz2 = q.W * z2;
    const float xx2 = q.X * x2;
    const float xy2 = q.X * y2;
    const float xz2 = q.X * z2;
    const float yy2 = q.Y * y2;
    const float yz2 = q.Y * z2;
    const float zz2 = q.Z * z2;
    return {v.X * (1 - yy2 - zz2) + v.Y * (xy2 - wz2) + v.Z * (xz2 + wy2),
            v.X * (xy2 + wz2) + v.Y * (1 - xx2 - zz2) + v.Z * (yz2 - wx2),
            v.X * (xz2 - wy2) + v.Y * (yz2 + wx2) + v.Z * (1 - xx2 - yy2)};
}

} // namespace Qor
