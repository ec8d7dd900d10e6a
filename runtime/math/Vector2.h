/*
 * Supplies 2D vector arithmetic as small value operations, mostly usable in constant expressions.
 * Lengths and distances build on LengthSquared and the subtraction operator, and the compound
 * assignments go through the binary operators, so each formula has one home. Transform is defined
 * out of line, which lets a forward declaration of the matrix suffice here.
 */
#pragma once
// Two-component float vector (x, y), a row vector that multiplies a Matrix3x2 from the left.

#include "runtime/math/ScalarMath.h"

#include <cmath>

namespace Qor {

struct Matrix3x2;

struct Vector2 {
    float X = 0;
    float Y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : X(x), Y(y) {}

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }

    float Length() const { return std::sqrt(LengthSquared()); }
    constexpr float LengthSquared() const { return X * X + Y * Y; }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.X * b.X + a.Y * b.Y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
    // Skips the square root, so it suits comparisons against a squared radius: (0, 0) to (3, 4)
    // gives 25, where Distance gives 5.
    static constexpr float DistanceSquared(Vector2 a, Vector2 b) {
        return (a - b).LengthSquared();
    }
    // A zero vector divides 0 by 0 and yields NaN in both components.
    static Vector2 Normalize(Vector2 v) { return v / v.Length(); }

    // Each component is chosen separately, so the result may equal neither argument: (1, 5) and
    // (3, 2) give (1, 2).
    static Vector2 Min(Vector2 a, Vector2 b) {
        return {ScalarMath::Min(a.X, b.X), ScalarMath::Min(a.Y, b.Y)};
    }
    static Vector2 Max(Vector2 a, Vector2 b) {
        return {ScalarMath::Max(a.X, b.X), ScalarMath::Max(a.Y, b.Y)};
    }

    // The point (x, y, 1) times m: (x M11 + y M21 + M31, x M12 + y M22 + M32).
    static Vector2 Transform(Vector2 v, const Matrix3x2& m);

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.X + b.X, a.Y + b.Y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.X - b.X, a.Y - b.Y}; }
    friend constexpr Vector2 operator-(Vector2 v) { return {-v.X, -v.Y}; }
    friend constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.X * b.X, a.Y * b.Y}; }
    friend constexpr Vector2 operator*(Vector2 v, float s) { return {v.X * s, v.Y * s}; }
    friend constexpr Vector2 operator*(float s, Vector2 v) { return {v.X * s, v.Y * s}; }
    friend constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.X / b.X, a.Y / b.Y}; }
    friend constexpr Vector2 operator/(Vector2 v, float s) { return {v.X / s, v.Y / s}; }

    constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    constexpr Vector2& operator*=(Vector2 o) { return *this = *this * o; }
    constexpr Vector2& operator*=(float s) { return *this = *this * s; }
    constexpr Vector2& operator/=(Vector2 o) { return *this = *this / o; }
    // The divisor is taken by value, so v /= v.X divides both components by the original X.
    constexpr Vector2& operator/=(float s) { return *this = *this / s; }

    // Exact comparison per component: +0 equals -0, and a vector holding NaN differs even from
    // itself.
    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

} // namespace Qor
