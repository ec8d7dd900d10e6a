#pragma once
// A level's layout for the level compiler: rooms in columns on two or three storeys, joined by
// corridors through door openings and by stairs through wells in the floors, pillars and crates
// (some turned) in the rooms, and an open yard with a pool, a terrace and a ramp before the first
// room, where the player starts. The last column's ground-floor room has a lift well up to the
// room above it.

#include "tools/authoring/level/LevelDescription.h"
#include "tools/demo/DemoRandom.h"

#include <vector>

namespace Qor::Demo {

struct DemoLayout {
    Authoring::LevelDescription Description;
    Vector3 Start;                // on the yard's floor
    float StartYaw = 0;           // facing the house
    std::vector<Vector3> Rooms;   // the middle of every room's floor, storey by storey, west to east
    std::vector<Vector3> Doors;   // the middle of the sill of every room's west door
    Vector3 LiftFoot;             // the middle of the lift well's floor, on the ground floor
    float LiftRise = 0;           // from the ground floor to the storey above
    float LiftHalfSize = 0;       // half the side of the lift well
    Vector3 Terrace;              // the middle of the yard's terrace top
    Vector3 RampFoot;             // the middle of the foot of the yard's ramp
};

// The layout from the seed; panel is the size the faces are cut into.
DemoLayout DescribeLevel(std::int32_t storeys, std::int32_t columns, float panel, DemoRandom random);

} // namespace Qor::Demo
