/*
 * Brings angles into a single turn, derives headings and rounds floats to bounded integers.
 */
#include "game/scripts/behaviours/MotionMath.h"

#include "game/objects/FrameRounding.h"

#include <cmath>

namespace Qor::Game::Scripts {

// floor also handles negative angles: -30 gives -30 + 360 = 330.
float Wrap360(float degrees) { return degrees - std::floor(degrees / 360.0f) * 360.0f; }

// The added half turn moves the wrap point: 270 gives 270 - 360 = -90.
float Wrap180(float degrees) { return degrees - std::floor((degrees + 180.0f) / 360.0f) * 360.0f; }

float HeadingTo(Vector3 from, Vector3 to) { return Wrap360(ToDegrees(std::atan2(to.Y - from.Y, to.X - from.X))); }

std::int32_t RoundHalfAwayToInt32(float value) {
    return Objects::Detail::SaturateToInt32(std::round(static_cast<double>(value)));
}

} // namespace Qor::Game::Scripts
