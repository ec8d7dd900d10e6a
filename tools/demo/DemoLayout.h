#pragma once
// A level's layout and the triangles it is made of: rooms in columns on two or three storeys,
// joined by corridors through door openings and by stairs through wells in the floors, pillars
// and crates in the rooms, and an open yard with a pool, a terrace and a ramp before the first
// room. Every face is cut into cells of a grid, so that the level is shaped like a real one in its
// triangle count too.

#include "tools/demo/DemoBsp.h"
#include "tools/demo/DemoRandom.h"

#include <string>
#include <vector>

namespace Qor::Demo {

struct Box3 {
    Vector3 Min, Max;
};

struct LayoutRoom {
    Box3 Space;          // the room's inside
    std::int32_t Column = 0;
    std::int32_t Storey = 0;
    std::string Floor, Wall, Ceiling;
};

struct LevelLayout {
    std::int32_t Level = 3;
    std::int32_t Storeys = 2;
    std::int32_t Columns = 2;
    float Cell = 4;                  // the grid the faces are cut into
    std::vector<LayoutRoom> Rooms;
    std::vector<Box3> Corridors;
    std::vector<Box3> Pillars;
    std::vector<Box3> Crates;
    std::vector<Box3> Steps;         // the stairs' steps
    std::vector<Box3> Wells;         // openings through a ceiling and the floor above it
    Box3 Yard;
    Box3 Pool;
    Box3 Terrace;
    Vector3 Start;                   // where the player starts, in the yard
    float StartYaw = 0;
};

// The layout of a level from the seed: storeys and columns as given.
LevelLayout DescribeLevel(std::int32_t level, std::int32_t storeys, std::int32_t columns, float cell, DemoRandom random);

// The materials the layout's faces name, in the order their indices refer to.
const std::vector<std::string>& LayoutMaterials();

// The layout's triangles.
std::vector<SoupTriangle> BuildLayout(const LevelLayout& layout);

} // namespace Qor::Demo
