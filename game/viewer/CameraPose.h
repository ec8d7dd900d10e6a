#pragma once
// A camera's place and heading: the free camera's state, and what the cutscene camera keeps of
// each script tick.

#include "runtime/math/Vector3.h"

namespace Qor::Game {

struct CameraPose {
    // Beyond this squared distance (50 units) between two poses, or a turn of more than this many
    // degrees, drawing shows the new pose instead of sweeping toward it.
    static constexpr float JumpDistanceSquared = 2500.0005f;
    static constexpr float JumpAngle = 45.0f;

    Vector3 Position;
    // Degrees.
    float Yaw = 0;
    float Pitch = 0;

    // True when the other pose lies more than 50 units away, or its yaw or pitch differs by more
    // than 45 degrees the short way round.
    bool Differs(const CameraPose& other) const;
};

} // namespace Qor::Game
