/*
 * Decides whether two camera poses lie too far apart to be blended; exceeding one limit of
 * distance, yaw or pitch is enough.
 */
#include "game/viewer/CameraPose.h"

#include <cmath>

namespace Qor::Game {

namespace {

bool TurnsFar(float a, float b) {
    // The remainder lies within -180 to 180, so headings 350 and 10 differ by 20, not 340.
    return std::fabs(std::remainder(a - b, 360.0f)) > CameraPose::JumpAngle;
}

} // namespace

bool CameraPose::Differs(const CameraPose& other) const {
    return Vector3::DistanceSquared(Position, other.Position) > JumpDistanceSquared || TurnsFar(Yaw, other.Yaw) ||
           TurnsFar(Pitch, other.Pitch);
}

} // namespace Qor::Game
