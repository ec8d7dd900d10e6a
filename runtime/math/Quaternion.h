#pragma once
// Quaternion (x, y, z vector part, w scalar part) for rotations; right-handed, angles in radians.

#include <cmath>

namespace Qor {

struct Quaternion {
    float X = 0;
    float Y = 0;
    float Z = 0;
    float W = 0;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    float Length() const { return std::sqrt(LengthSquared()); }
    constexpr float LengthSquared() const { return X * X + Y * Y + Z * Z + W * W; }

    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W;
    }

    // The Hamilton product a * b, a on the left.
    static Quaternion Concatenate(const Quaternion& a, const Quaternion& b);
    // q times 1 / sqrt(x² + y² + z² + w²).
    static Quaternion Normalize(const Quaternion& q);
    // Spherical blend from a (t = 0) to b (t = 1) along the shorter arc; linear when the two
    // are nearly parallel. The result is not normalised.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    // Roll about z, then pitch about x, then yaw about y.
    static Quaternion CreateFromYawPitchRoll(float yaw, float pitch, float roll);

    friend constexpr Quaternion operator+(const Quaternion& a, const Quaternion& b) {
        return {a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W + b.W};
    }
    friend constexpr Quaternion operator-(const Quaternion& a, const Quaternion& b) {
        return {a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W - b.W};
    }
    friend constexpr Quaternion operator-(const Quaternion& q) { return {-q.X, -q.Y, -q.Z, -q.W}; }
    friend constexpr Quaternion operator*(const Quaternion& q, float s) {
        return {q.X * s, q.Y * s, q.Z * s, q.W * s};
    }
    friend constexpr Quaternion operator*(float s, const Quaternion& q) { return q * s; }

    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
};

} // namespace Qor
