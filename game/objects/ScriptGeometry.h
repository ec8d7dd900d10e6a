#pragma once
// Small geometry shared by the script runtime, the script machine, the behaviours, the objects and
// the player: angles in degrees turned into directions and rotations, the short-way angle blend, the
// box overlap test and the segment-against-box test.

#include "formats/geometry/Box.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <optional>

namespace Qor::Game::Scripts {

inline constexpr float DegreesToRadians = 3.1415927f / 180.0f;

// (cos a, sin a) of the angle in degrees, in single precision.
Vector2 YawVector(float degrees);

// v turned counter-clockwise by the angle in degrees.
Vector2 Rotate2D(Vector2 v, float degrees);

// v turned about the vertical axis by the angle in degrees; z unchanged.
Vector3 RotateYaw(Vector3 v, float degrees);
// RotateYaw by an angle's YawVector, for many points turned by one angle.
Vector3 RotateYawBy(Vector3 v, Vector2 yaw);

// a moved toward b by the fraction t the short way round (through at most 180 degrees);
// b itself once t reaches 1.
float LerpAngle(float a, float b, float t);

// True when the boxes overlap with some volume: boxes that only touch do not, and any NaN
// coordinate makes the test false.
bool BoxesOverlap(const Formats::Box& a, const Formats::Box& b);

// The first point of the segment from..to inside the box, or nothing. A segment that starts
// inside hits at its start; one that ends on a face hits at its end.
std::optional<Vector3> SegmentBoxHit(const Formats::Box& box, Vector3 from, Vector3 to);

} // namespace Qor::Game::Scripts
