/*
 * Rotates vectors about the Z axis by angles in degrees, blends headings, and tests boxes against
 * boxes and segments. The rotations share YawVector's cosine and sine pair, which a caller can
 * compute once and pass to RotateYawBy for many vectors.
 */
#include "game/objects/ScriptGeometry.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Scripts {
namespace {

float Axis(const Vector3& v, int axis) {
    return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z;
}

bool OverlapOnAxis(const Formats::Box& a, const Formats::Box& b, int axis) {
    // The comparisons are strict, so boxes that merely touch do not overlap.
    return Axis(b.Max, axis) > Axis(a.Min, axis) && Axis(a.Max, axis) > Axis(b.Min, axis);
}

} // namespace

Vector2 YawVector(float degrees) {
    const float a = degrees * DegreesToRadians;
    return {std::cos(a), std::sin(a)};
}

Vector2 Rotate2D(Vector2 v, float degrees) {
    const Vector2 r = YawVector(degrees);
    return {r.X * v.X - r.Y * v.Y, r.X * v.Y + r.Y * v.X};
}

Vector3 RotateYaw(Vector3 v, float degrees) {
    return RotateYawBy(v, YawVector(degrees));
}

Vector3 RotateYawBy(Vector3 v, Vector2 yaw) {
    return {yaw.X * v.X - yaw.Y * v.Y, yaw.X * v.Y + yaw.Y * v.X, v.Z};
}

// From 350 to 10 the remainder is 20, so t = 0.5 gives 360: the result is not wrapped into 0..360.
float LerpAngle(float a, float b, float t) {
    if (t >= 1) {
        return b;
    }
    // The IEEE remainder lies in -180..180, so the turn never goes the long way.
    return a + t * std::remainder(b - a, 360.0f);
}

bool BoxesOverlap(const Formats::Box& a, const Formats::Box& b) {
    return OverlapOnAxis(a, b, 0) && OverlapOnAxis(a, b, 1) && OverlapOnAxis(a, b, 2);
}

std::optional<Vector3> SegmentBoxHit(const Formats::Box& box, Vector3 from, Vector3 to) {
    const Vector3 delta = to - from;
    float tmin = 0;
    float tmax = 1;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = Axis(delta, axis);
        const float start = Axis(from, axis);
        const float low = Axis(box.Min, axis);
        const float high = Axis(box.Max, axis);
        // With no movement along this axis the division below would be by zero; the segment misses
        // unless it starts between the faces, faces included.
        if (d == 0) {
            if (start < low || start > high) {
                return std::nullopt;
            }
            continue;
        }
        const float t0 = (low - start) / d;
        const float t1 = (high - start) / d;
        // min and max order the two crossings for either direction. Going from 0 to 10 against
        // 4..6 gives 0.4 and 0.6, so the hit lies at 4.
        tmin = std::max(tmin, std::min(t0, t1));
        tmax = std::min(tmax, std::max(t0, t1));
        if (tmin > tmax) {
            return std::nullopt;
        }
    }
    // A segment that starts inside the box leaves tmin at 0 and returns its own start.
    return from + delta * tmin;
}

} // namespace Qor::Game::Scripts
