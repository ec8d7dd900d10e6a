#pragma once
// The angle arithmetic of the script opcodes, in single precision as the scripts expect: yaws
// kept in 0 to 360, differences reduced into -180 to 180, radians turned into degrees, and the
// rounding of path times to frames.

#include <cmath>
#include <cstdint>

namespace Qor::Game::Scripts::ScriptAngles {

// v brought into 0 to 360 as v - floor(v / 360) x 360.
inline float ReduceYaw(float v) {
    return v - std::floor(v / 360.0f) * 360.0f;
}

// d brought into -180 to 180 as d - floor((d + 180) / 360) x 360.
inline float ReduceDifference(float d) {
    return d - std::floor((d + 180.0f) / 360.0f) * 360.0f;
}

// v limited to lo..hi; a NaN stays NaN.
inline float ClampInto(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// atan2(y, x) in degrees.
inline float Atan2Degrees(float y, float x) {
    return std::atan2(y, x) * 180.0f / 3.1415927f;
}

// A path time rounded to the nearest frame, halves away from zero; a NaN gives 0, and times
// beyond the int32 range saturate.
inline std::int32_t RoundFrame(float time) {
    if (std::isnan(time)) {
        return 0;
    }
    const float rounded = std::round(time);
    if (rounded >= 2147483648.0f) {
        return 2147483647;
    }
    if (rounded <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return static_cast<std::int32_t>(rounded);
}

// -1, 0 or 1; a NaN has no sign and gives 0, so a turn by it is no turn.
inline float SignOf(float a) {
    return a > 0 ? 1.0f : a < 0 ? -1.0f : 0.0f;
}

// Degrees per radian and radians per degree as the opcodes multiply by them.
constexpr float kDegrees = 57.29578f;
constexpr float kRadians = 0.017453292f;

} // namespace Qor::Game::Scripts::ScriptAngles
