#pragma once
// The scripted things of a level and where they stand: a door in every room's west doorway, the
// lift in its well, a guard patrolling every room but the first, the level's share of the
// pickups (in the yard, on the terrace and in the rooms), a breakable wall across the foot of
// the yard's ramp and the exit in the top storey's last room.

#include "tools/demo/DemoLayout.h"
#include "tools/demo/DemoLevels.h"

#include <string>
#include <vector>

namespace Qor::Demo {

struct DemoPatrol {
    Vector3 From, To; // on the room's floor
};

struct DemoPickup {
    std::string Name;
    Vector3 Point;
};

struct DemoCast {
    std::vector<Vector3> Doors; // the middle of each doorway's sill
    Vector3 LiftFoot;           // the middle of the lift well's floor
    float LiftRise = 0;
    float LiftSide = 0;
    std::vector<DemoPatrol> Guards;
    std::vector<DemoPickup> Pickups;
    Vector3 Wall;                // the middle of the wall's foot; the wall runs along x
    float WallWidth = 0, WallHeight = 0;
    Vector3 Exit;                // the middle of the exit pad
    float ExitSide = 0;
};

// Every pickup the player's inventory knows, in the order the levels share them out: level k
// (counting from 0) gets the names k, k + 6, k + 12 and so on.
const std::vector<std::string>& PickupNames();

DemoCast CastOf(const DemoLevel& level, const DemoLayout& layout);

} // namespace Qor::Demo
