/*
 * Composes, normalises and blends rotation quaternions and builds them from three angles.
 * Concatenate and Slerp leave the length of their result as it comes out, so Normalize is a
 * separate step.
 */
#include "runtime/math/Quaternion.h"

namespace Qor {

namespace {

// Above this |cos| of the angle between two quaternions Slerp blends linearly, where the
// spherical form would divide by a vanishing sine.
constexpr float SlerpLinearThreshold = 0.999999f;

} // namespace

Quaternion Quaternion::Concatenate(const Quaternion& a, const Quaternion& b) {
    return {a.W * b.X + b.W * a.X + (a.Y * b.Z - a.Z * b.Y),
            a.W * b.Y + b.W * a.Y + (a.Z * b.X - a.X * b.Z),
            a.W * b.Z + b.W * a.Z + (a.X * b.Y - a.Y * b.X),
            a.W * b.W - (a.X * b.X + a.Y * b.Y + a.Z * b.Z)};
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    // A zero quaternion has no direction: 0 times infinity makes all four components NaN.
    return q * (1.0f / q.Length());
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    float cosine = Dot(a, b);
    // q and -q are the same rotation, so a negative cosine means that -b is nearer to a; negating
    // its weight below takes the shorter arc.
    const bool flip = cosine < 0;
    if (flip) {
        cosine = -cosine;
    }
    float s1;
    float s2;
    if (cosine > SlerpLinearThreshold) {
        s1 = 1 - t;
        s2 = t;
    } else {
        const float omega = std::acos(cosine);
        const float sine = std::sin(omega);
        // For quaternions 90 degrees apart and t = 0.5, both weights are sin(45°) / 1 = 0.7071.
        s1 = std::sin((1 - t) * omega) / sine;
        s2 = std::sin(t * omega) / sine;
    }
    if (flip) {
        s2 = -s2;
    }
    return a * s1 + b * s2;
}

// The product yaw * pitch * roll of three half-angle quaternions, multiplied out.
Quaternion Quaternion::CreateFromYawPitchRoll(float yaw, float pitch, float roll) {
    const float sy = std::sin(yaw * 0.5f);
    const float cy = std::cos(yaw * 0.5f);
    const float sp = std::sin(pitch * 0.5f);
    const float cp = std::cos(pitch * 0.5f);
    const float sr = std::sin(roll * 0.5f);
    const float cr = std::cos(roll * 0.5f);
    return {cy * sp * cr + sy * cp * sr,
            sy * cp * cr - cy * sp * sr,
            cy * cp * sr - sy * sp * cr,
            cy * cp * cr + sy * sp * sr};
}

} // namespace Qor
