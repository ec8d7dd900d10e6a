#pragma once
// A missile of the fall: launched from the level below, it climbs for two seconds, then homes on
// where the player will be, and after passing him flies on for two seconds before it is gone.

#include "runtime/math/Random.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Qor::Game::Fall {

class FallMissile {
public:
    static constexpr std::size_t TrailLength = 32;

    enum Result : std::int32_t { Flying = 0, PassedNow = 1, Gone = 2 };

    // Draws, in this order: the launch direction, the aim offsets x and y.
    FallMissile(float spread, Random& random);

    // Moves the missile by the frame time and its n ticks against the player's position.
    std::int32_t Update(float dt, std::int32_t ticks, Vector3 player);

    Vector3 Position;
    Vector3 Velocity;
    Vector2 AimOffset;
    std::vector<Vector3> PositionTrail;
    std::vector<Vector3> VelocityTrail;
    std::int32_t State = 0; // 0 launch, 1 homing, 2 passed
    float Timer = 60;       // ticks
};

} // namespace Qor::Game::Fall
