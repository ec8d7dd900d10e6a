#pragma once
// Three-component float vector (x, y, z), the layout the game files store. A row vector: it
// multiplies a Matrix4x4 from the left.

#include "runtime/math/ScalarMath.h"

#include <cmath>

namespace Qor {

struct Matrix4x4;
struct Quaternion;

struct Vector3 {
    float X = 0;
    float Y = 0;
    float Z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : X(x), Y(y), Z(z) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 UnitX() { return {1, 0, 0}; }
    static constexpr Vector3 UnitY() { return {0, 1, 0}; }
    static constexpr Vector3 UnitZ() { return {0, 0, 1}; }

    float Length() const { return std::sqrt(LengthSquared()); }
    constexpr float LengthSquared() const { return X * X + Y * Y + Z * Z; }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
    static constexpr float DistanceSquared(Vector3 a, Vector3 b) {
        return (a - b).LengthSquared();
    }
    // v divided by its length: a zero vector gives NaNs.
    static Vector3 Normalize(Vector3 v) { return v / v.Length(); }

    static Vector3 Min(Vector3 a, Vector3 b) {
        return {ScalarMath::Min(a.X, b.X), ScalarMath::Min(a.Y, b.Y), ScalarMath::Min(a.Z, b.Z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b) {
        return {ScalarMath::Max(a.X, b.X), ScalarMath::Max(a.Y, b.Y), ScalarMath::Max(a.Z, b.Z)};
    }

    // The point (x, y, z, 1) times m, keeping the first three results (no division by w).
    static Vector3 Transform(Vector3 v, const Matrix4x4& m);
    // The direction (x, y, z, 0) times m: only the upper 3x3 part acts.
    static Vector3 TransformNormal(Vector3 v, const Matrix4x4& m);
    // v rotated by the unit quaternion q.
    static Vector3 Transform(Vector3 v, const Quaternion& q);

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
    friend constexpr Vector3 operator-(Vector3 v) { return {-v.X, -v.Y, -v.Z}; }
    friend constexpr Vector3 operator*(Vector3 a, Vector3 b) { return {a.X * b.X, a.Y * b.Y, a.Z * b.Z}; }
    friend constexpr Vector3 operator*(Vector3 v, float s) { return {v.X * s, v.Y * s, v.Z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 v) { return {v.X * s, v.Y * s, v.Z * s}; }
    friend constexpr Vector3 operator/(Vector3 a, Vector3 b) { return {a.X / b.X, a.Y / b.Y, a.Z / b.Z}; }
    friend constexpr Vector3 operator/(Vector3 v, float s) { return {v.X / s, v.Y / s, v.Z / s}; }

    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    constexpr Vector3& operator*=(Vector3 o) { return *this = *this * o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr Vector3& operator/=(Vector3 o) { return *this = *this / o; }
    constexpr Vector3& operator/=(float s) { return *this = *this / s; }

    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

} // namespace Qor
