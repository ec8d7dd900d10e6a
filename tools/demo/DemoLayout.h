#pragma once
// A level's layout for the level compiler: rooms in columns on two or three storeys, joined by
// corridors through door openings and by stairs through wells in the floors, pillars and crates
// (some turned) in the rooms, and an open yard with a pool, a terrace and a ramp before the first
// room, where the player starts.

#include "tools/authoring/level/LevelDescription.h"
#include "tools/demo/DemoRandom.h"

#include <vector>

namespace Qor::Demo {

struct DemoLayout {
    Authoring::LevelDescription Description;
    Vector3 Start;                // on the yard's floor
    float StartYaw = 0;           // facing the house
    std::vector<Vector3> Rooms;   // the middle of every room's floor
};

// The layout from the seed; panel is the size the faces are cut into.
DemoLayout DescribeLevel(std::int32_t storeys, std::int32_t columns, float panel, DemoRandom random);

} // namespace Qor::Demo
