#pragma once
// Angle helpers of the script behaviours and the ray hit they receive: angles are float
// degrees, yaw 0 faces +x and grows toward +y. Directions, rotations and box tests are the
// script geometry's.

#include "game/objects/ScriptGeometry.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Qor::Game::Scripts {

inline constexpr float Pi = 3.1415927f;
// One script tick.
inline constexpr float TickSeconds = 0.033333335f;

inline float ToRadians(float degrees) { return degrees * DegreesToRadians; }
inline float ToDegrees(float radians) { return radians * 180.0f / Pi; }

// a - floor(a / 360) * 360: into [0, 360).
float Wrap360(float degrees);
// a - floor((a + 180) / 360) * 360: into [-180, 180).
float Wrap180(float degrees);
// atan2 of the differences in degrees, wrapped into [0, 360).
float HeadingTo(Vector3 from, Vector3 to);

// Rounds halves away from zero; NaN gives 0 and values beyond the int range saturate.
std::int32_t RoundHalfAwayToInt32(float value);

// The nearest hit of a ray or sweep against the arenas' collision.
struct RayHit {
    Vector3 Point;
    Vector3 Normal;
    std::string Arena;
    // 0 none, 1 to 16 a triangle group.
    std::int32_t Group = 0;
};

} // namespace Qor::Game::Scripts
