/*
 * Builds, combines and inverts 4x4 transforms for row vectors. Multiply, Add and Invert copy their
 * operands into index-addressed Rows, compute there and convert back, while the Create functions
 * set the named elements directly. Both perspective builders take their depth terms from
 * PerspectiveDepth, and Invert feeds the row-pair determinants of PairMinors to Cofactor. The
 * projection builders divide by the extents of the view volume, so opposite planes must differ.
 */
#include "runtime/math/Matrix4x4.h"

#include "runtime/math/Quaternion.h"

#include <array>
#include <cmath>
#include <limits>

namespace Qor {

namespace {

using Rows = std::array<std::array<float, 4>, 4>;

Rows ToRows(const Matrix4x4& m) {
    return {{{m.M11, m.M12, m.M13, m.M14},
             {m.M21, m.M22, m.M23, m.M24},
             {m.M31, m.M32, m.M33, m.M34},
             {m.M41, m.M42, m.M43, m.M44}}};
}

// The braces fill the members in declaration order, so this list has to follow the row-major order
// in which the struct declares them.
Matrix4x4 FromRows(const Rows& r) {
    return {r[0][0], r[0][1], r[0][2], r[0][3], r[1][0], r[1][1], r[1][2], r[1][3],
            r[2][0], r[2][1], r[2][2], r[2][3], r[3][0], r[3][1], r[3][2], r[3][3]};
}

// Below this |determinant| (2^-23) a matrix is treated as singular.
constexpr float SingularDeterminant = std::numeric_limits<float>::epsilon();

// The depth factor shared by the perspective projections: -1 for an infinite far plane.
float PerspectiveDepth(float nearPlane, float farPlane) {
    // An infinite far plane would make the quotient below inf / -inf, a NaN; -1 is the limit it
    // approaches as the far plane recedes.
    if (std::isinf(farPlane) && farPlane > 0) {
        return -1;
    }
    return farPlane / (nearPlane - farPlane);
}

// The 2x2 determinants of two rows over every pair of columns, indexed [first][second].
struct PairMinors {
    // Only entries with first < second are filled, the rest stay 0. Cofactor passes its columns in
    // ascending order and so reads only filled entries.
    std::array<std::array<float, 4>, 4> Of{};

    PairMinors(const std::array<float, 4>& upper, const std::array<float, 4>& lower) {
        for (int p = 0; p < 4; ++p) {
            for (int q = p + 1; q < 4; ++q) {
                Of[p][q] = upper[p] * lower[q] - upper[q] * lower[p];
            }
        }
    }
};

// The cofactor of element (row, column): the signed determinant of the 3x3 minor left when
// that row and column are removed. The minor is expanded along its remaining row `pivot`,
// whose two companion rows' 2x2 determinants are in minors.
float Cofactor(const std::array<float, 4>& pivot, const PairMinors& minors, int row, int column) {
    // The three columns that remain, ascending: removing column 1 leaves {0, 2, 3}.
    std::array<int, 3> c{};
    for (int k = 0, n = 0; k < 4; ++k) {
        if (k != column) {
            c[n++] = k;
        }
    }
    // Rows of the minor in order; the pivot row stands first (rows 0 and 1) or last (rows 2
    // and 3), and in a 3x3 determinant both places carry the same sign pattern.
    const float minor = pivot[c[0]] * minors.Of[c[1]][c[2]] - pivot[c[1]] * minors.Of[c[0]][c[2]] +
                        pivot[c[2]] * minors.Of[c[0]][c[1]];
    return (row + column) % 2 == 0 ? minor : -minor;
}

} // namespace

Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& a, const Matrix4x4& b) {
    const Rows x = ToRows(a);
    const Rows y = ToRows(b);
    Rows r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The sum reads the copies x and y, never r, so a matrix may be multiplied by itself.
            r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j] + x[i][3] * y[3][j];
        }
    }
    return FromRows(r);
}

Matrix4x4 Matrix4x4::Add(const Matrix4x4& a, const Matrix4x4& b) {
    const Rows x = ToRows(a);
    const Rows y = ToRows(b);
    Rows r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i][j] = x[i][j] + y[i][j];
        }
    }
    return FromRows(r);
}

Matrix4x4 Matrix4x4::CreateTranslation(Vector3 position) {
    Matrix4x4 m = Identity();
    // The offset belongs in the fourth row because a row vector with w = 1 picks that row up
    // unchanged; with w = 0, a direction, it drops out.
    m.M41 = position.X;
    m.M42 = position.Y;
    m.M43 = position.Z;
    return m;
}

Matrix4x4 Matrix4x4::CreateScale(float sx, float sy, float sz) {
    Matrix4x4 m = Identity();
    m.M11 = sx;
    m.M22 = sy;
    m.M33 = sz;
    return m;
}

// A positive quarter turn takes +y to +z. Sine and cosine are used unsnapped, so a quarter turn
// leaves a tiny cosine instead of an exact 0.
Matrix4x4 Matrix4x4::CreateRotationX(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix4x4 m = Identity();
    m.M22 = c;
    m.M23 = s;
    m.M32 = -s;
    m.M33 = c;
    return m;
}

Matrix4x4 Matrix4x4::CreateRotationY(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix4x4 m = Identity();
    m.M11 = c;
    // The minus sign stands in the first row here, unlike in the X and Z rotations: a positive
    // quarter turn takes +z to +x, and so +x to -z.
    m.M13 = -s;
    m.M31 = s;
    m.M33 = c;
    return m;
}

// A positive quarter turn takes +x to +y.
Matrix4x4 Matrix4x4::CreateRotationZ(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix4x4 m = Identity();
    m.M11 = c;
    m.M12 = s;
    m.M21 = -s;
    m.M22 = c;
    return m;
}

// Each diagonal element blends from 1 at angle 0 to its squared axis component as the cosine falls
// to 0. The axis is not normalised here, and another length distorts the result: axis (0, 0, 2)
// with a half turn gives M33 = 4 - (1 - 4) = 7 instead of 1. Axis (0, 0, 1) reproduces
// CreateRotationZ.
Matrix4x4 Matrix4x4::CreateFromAxisAngle(Vector3 axis, float radians) {
    const float x = axis.X;
    const float y = axis.Y;
    const float z = axis.Z;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float xx = x * x;
    const float yy = y * y;
    const float zz = z * z;
    const float xy = x * y;
    const float xz = x * z;
    const float yz = y * z;
    Matrix4x4 m{};
    m.M11 = xx + c * (1 - xx);
    m.M12 = xy * (1 - c) + z * s;
    m.M13 = xz * (1 - c) - y * s;
    m.M21 = xy * (1 - c) - z * s;
    m.M22 = yy + c * (1 - yy);
    m.M23 = yz * (1 - c) + x * s;
    m.M31 = xz * (1 - c) + y * s;
    m.M32 = yz * (1 - c) - x * s;
    m.M33 = zz + c * (1 - zz);
    m.M44 = 1;
    return m;
}

// Expects a unit quaternion, as nothing here divides by its length; a Slerp result may need
// Normalize first. A quarter turn about z has Z = W = 0.7071, which gives M11 = 1 - 2 * 0.5 = 0
// and M12 = 2 * 0.5 = 1, the same as CreateRotationZ.
Matrix4x4 Matrix4x4::CreateFromQuaternion(const Quaternion& q) {
    const float xx = q.X * q.X;
    const float yy = q.Y * q.Y;
    const float zz = q.Z * q.Z;
    const float xy = q.X * q.Y;
    const float xz = q.X * q.Z;
    const float yz = q.Y * q.Z;
    const float xw = q.X * q.W;
    const float yw = q.Y * q.W;
    const float zw = q.Z * q.W;
    Matrix4x4 m{};
    m.M11 = 1 - 2 * (yy + zz);
    m.M12 = 2 * (xy + zw);
    m.M13 = 2 * (xz - yw);
    m.M21 = 2 * (xy - zw);
    m.M22 = 1 - 2 * (zz + xx);
    m.M23 = 2 * (yz + xw);
    m.M31 = 2 * (xz + yw);
    m.M32 = 2 * (yz - xw);
    m.M33 = 1 - 2 * (yy + xx);
    m.M44 = 1;
    return m;
}

Matrix4x4 Matrix4x4::CreateLookAt(Vector3 eye, Vector3 target, Vector3 up) {
    // The z axis points from the target back to the eye, which leaves the camera looking down -z.
    // Eye and target must differ and up must not be parallel to the line between them, or an axis
    // has no direction.
    const Vector3 z = Vector3::Normalize(eye - target);
    const Vector3 x = Vector3::Normalize(Vector3::Cross(up, z));
    // Already of unit length, being the cross product of two perpendicular unit vectors. It also
    // replaces up, which therefore need not be perpendicular to the view.
    const Vector3 y = Vector3::Cross(z, x);
    // The camera axes stand in the columns, which inverts its rotation, and the last row moves the
    // eye to the origin. With eye (0, 0, 5), target at the origin and up +y, M43 is -5 and the
    // target lands at z = -5.
    return {x.X, y.X, z.X, 0,
            x.Y, y.Y, z.Y, 0,
            x.Z, y.Z, z.Z, 0,
            -Vector3::Dot(x, eye), -Vector3::Dot(y, eye), -Vector3::Dot(z, eye), 1};
}

Matrix4x4 Matrix4x4::CreatePerspectiveFieldOfView(float fieldOfViewY, float aspectRatio,
                                                  float nearPlane, float farPlane) {
    // The cotangent of half the vertical angle: 90 degrees gives 1, and an aspect ratio of 2 then
    // makes the horizontal factor 0.5.
    const float ys = 1 / std::tan(fieldOfViewY * 0.5f);
    const float xs = ys / aspectRatio;
    const float depth = PerspectiveDepth(nearPlane, farPlane);
    Matrix4x4 m{};
    m.M11 = xs;
    m.M22 = ys;
    m.M33 = depth;
    // Copies -z, the distance in front of the camera, into w, so that the later division by w
    // shrinks distant things.
    m.M34 = -1;
    // With near 1 and far 101 the depth factor is -1.01: z = -1 gives 1.01 - 1.01 = 0, and z =
    // -101 gives 102.01 - 1.01 = 101, which divided by w = 101 is 1.
    m.M43 = nearPlane * depth;
    return m;
}

Matrix4x4 Matrix4x4::CreatePerspectiveOffCenter(float left, float right, float bottom, float top,
                                                float nearPlane, float farPlane) {
    const float depth = PerspectiveDepth(nearPlane, farPlane);
    Matrix4x4 m{};
    m.M11 = 2 * nearPlane / (right - left);
    m.M22 = 2 * nearPlane / (top - bottom);
    // These shifts are multiplied by z, so after the division by w they are constant at every
    // distance. They vanish for a window centred on the view axis. With left 0, right 2 and near
    // 1, M11 and M31 are both 1, and x = 0 on the near plane maps to -1.
    m.M31 = (left + right) / (right - left);
    m.M32 = (top + bottom) / (top - bottom);
    m.M33 = depth;
    m.M34 = -1;
    m.M43 = nearPlane * depth;
    return m;
}

Matrix4x4 Matrix4x4::CreateOrthographicOffCenter(float left, float right, float bottom, float top,
                                                 float nearPlane, float farPlane) {
    Matrix4x4 m{};
    m.M11 = 2 / (right - left);
    m.M22 = 2 / (top - bottom);
    m.M33 = 1 / (nearPlane - farPlane);
    // Maps left to -1 and right to 1: for 0 and 800, M11 is 0.0025 and M41 is -1. Passing bottom
    // 600 and top 0 makes M22 negative, so y grows downwards.
    m.M41 = (left + right) / (left - right);
    m.M42 = (top + bottom) / (bottom - top);
    m.M43 = nearPlane / (nearPlane - farPlane);
    m.M44 = 1;
    return m;
}

bool Matrix4x4::Invert(const Matrix4x4& m, Matrix4x4& result) {
    // Works on a copy and writes result only at the end, so result may be the same object as m.
    const Rows a = ToRows(m);
    // Rows 0 and 1 have their minors expanded over rows 2 and 3, rows 2 and 3 over rows 0 and 1.
    const PairMinors lowerMinors(a[2], a[3]);
    const PairMinors upperMinors(a[0], a[1]);
    Rows cofactors{};
    for (int j = 0; j < 4; ++j) {
        cofactors[0][j] = Cofactor(a[1], lowerMinors, 0, j);
        cofactors[1][j] = Cofactor(a[0], lowerMinors, 1, j);
        cofactors[2][j] = Cofactor(a[3], upperMinors, 2, j);
        cofactors[3][j] = Cofactor(a[2], upperMinors, 3, j);
    }
    // Expansion along row 0, reusing the cofactors already computed for it.
    const float determinant = a[0][0] * cofactors[0][0] + a[0][1] * cofactors[0][1] +
                              a[0][2] * cofactors[0][2] + a[0][3] * cofactors[0][3];
    // Written as a negated >= so that a NaN determinant is refused too. The limit depends on
    // scale: a uniform scale of 0.004 has determinant 6.4e-8 and is refused, while 0.005 gives
    // 1.25e-7 and passes.
    if (!(std::fabs(determinant) >= SingularDeterminant)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        Rows invalid{};
        for (auto& row : invalid) {
            row.fill(nan);
        }
        result = FromRows(invalid);
        return false;
    }
    const float inverseDeterminant = 1 / determinant;
    Rows inverse{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The swapped indices transpose the cofactors, as the inverse requires.
            inverse[j][i] = cofactors[i][j] * inverseDeterminant;
        }
    }
    result = FromRows(inverse);
    return true;
}

} // namespace Qor
