#include "tools/demo/DemoLayout.h"

#include "tools/demo/DemoMaterials.h"

#include <algorithm>
#include <array>

namespace Qor::Demo {
namespace {

using Authoring::BoxFace;
using Authoring::LevelDescription;

constexpr float RoomSize = 32;
constexpr float RoomHeight = 12;
constexpr float StoreyHeight = 16;
constexpr float ColumnGap = 10;
constexpr float DoorLow = 13, DoorHigh = 19, DoorHeight = 8;
constexpr float WallDepth = 0.5f; // how far an opening reaches either side of a wall's plane
constexpr std::int32_t StepCount = 20;
constexpr float StepRise = StoreyHeight / StepCount;
constexpr float StepRun = 1.2f;
constexpr float StairWidth = 5;
constexpr float StairStart = 3;
// The well over the flight begins where a player on the step below would reach the ceiling.
constexpr std::int32_t StepsUnderCeiling = 8;
constexpr float YardDepth = 60;
// The lift well: square, against the east wall of its room, level with the doors.
constexpr float LiftSize = 5;
constexpr float LiftWallGap = 1;
constexpr float TexelsPerUnit = 8;

struct Palette {
    std::int32_t Brick, Tile, Metal, Wood, Grass, Water, Crate, Stone;
};

Palette AddMaterials(LevelDescription& level) {
    return {level.AddMaterial(Materials::Brick, TexelsPerUnit), level.AddMaterial(Materials::Tile, TexelsPerUnit),
            level.AddMaterial(Materials::Metal, TexelsPerUnit), level.AddMaterial(Materials::Wood, TexelsPerUnit),
            level.AddMaterial(Materials::Grass, TexelsPerUnit), level.AddMaterial(Materials::Water, TexelsPerUnit),
            level.AddMaterial(Materials::Crate, 10), level.AddMaterial(Materials::Stone, TexelsPerUnit)};
}

float ColumnX(std::int32_t column) { return static_cast<float>(column) * (RoomSize + ColumnGap); }

// A door through the wall whose plane is x = x, from the floor at z.
void AddDoor(LevelDescription& level, float x, float z) {
    level.AddOpening({x - WallDepth, DoorLow, z}, {x + WallDepth, DoorHigh, z + DoorHeight});
}

void AddCorridor(LevelDescription& level, float x0, float x1, float z, const Palette& m) {
    level.AddRoom({x0, DoorLow, z}, {x1, DoorHigh, z + DoorHeight}, m.Metal, m.Stone, m.Metal);
    AddDoor(level, x0, z);
    AddDoor(level, x1, z);
}

// A well from the ceiling of the storey at z through the floor of the one above, over the
// rectangle x0..x1, y0..y1.
void AddWell(LevelDescription& level, float x0, float y0, float x1, float y1, float z, const Palette& m) {
    const Vector3 wellMin{x0, y0, z + RoomHeight};
    const Vector3 wellMax{x1, y1, z + StoreyHeight};
    level.AddRoom(wellMin, wellMax, m.Metal, m.Metal, m.Metal).Without(BoxFace::Bottom).Without(BoxFace::Top);
    level.AddOpening({wellMin.X, wellMin.Y, wellMin.Z - WallDepth}, {wellMax.X, wellMax.Y, wellMax.Z + WallDepth});
}

// Stairs up the room's west side to the storey above, through a well in its ceiling.
void AddStairsUp(LevelDescription& level, float x, float z, const Palette& m) {
    const float x0 = x + 3, x1 = x0 + StairWidth;
    level.AddStairs({x0, StairStart, z}, Authoring::StairDirection::North, StepCount, StepRun, StepRise, StairWidth,
                    m.Wood);
    AddWell(level, x0, StairStart + StepRun * StepsUnderCeiling, x1, StairStart + StepRun * StepCount, z, m);
}

// The lift well against the east wall of the room at x on the ground floor; returns the middle
// of its floor.
Vector3 AddLiftWell(LevelDescription& level, float x, const Palette& m) {
    const float x1 = x + RoomSize - LiftWallGap, x0 = x1 - LiftSize;
    const float y0 = RoomSize / 2 - LiftSize / 2, y1 = y0 + LiftSize;
    AddWell(level, x0, y0, x1, y1, 0, m);
    return {(x0 + x1) / 2, (y0 + y1) / 2, 0};
}

void Furnish(LevelDescription& level, float x, float z, bool stairs, const Palette& m, DemoRandom& random) {
    // Places clear of the stairs (the west side), the doors (the middle of the east and west
    // walls) and each other.
    static constexpr std::array<std::array<float, 2>, 4> PillarPlaces = {{{14, 5}, {25, 5}, {14, 25}, {25, 25}}};
    static constexpr std::array<std::array<float, 2>, 4> CratePlaces = {{{19, 27}, {20, 2}, {27, 9}, {12, 10}}};
    const std::int32_t first = random.Range(0, 3);
    const std::int32_t pillars = random.Range(1, 2);
    for (std::int32_t k = 0; k < pillars; ++k) {
        const auto& at = PillarPlaces[static_cast<std::size_t>((first + k * 2) % 4)];
        level.AddBox({x + at[0], at[1], z}, {x + at[0] + 2, at[1] + 2, z + RoomHeight}, m.Stone)
            .Without(BoxFace::Bottom)
            .Without(BoxFace::Top);
    }
    const std::int32_t crates = random.Range(1, 3);
    for (std::int32_t k = 0; k < crates; ++k) {
        const auto& at = CratePlaces[static_cast<std::size_t>(k)];
        if (stairs && at[0] < 10) {
            continue;
        }
        const float size = random.Range(0, 1) == 0 ? 2.5f : 3.0f;
        Authoring::Solid& crate =
            level.AddBox({x + at[0], at[1], z}, {x + at[0] + size, at[1] + size, z + size}, m.Crate).Without(BoxFace::Bottom);
        crate.Yaw = static_cast<float>(random.Range(0, 3) * 15);
    }
}

// The yard west of the first room: open to the sky, with a pool, a terrace and a ramp up to it.
void AddYard(LevelDescription& level, float height, const Palette& m) {
    const float x0 = -ColumnGap - YardDepth, x1 = -ColumnGap;
    level.AddRoom({x0, -12, 0}, {x1, 44, height}, m.Grass, m.Brick, m.Brick).Without(BoxFace::Top);
    AddCorridor(level, x1, 0, 0, m);
    const Vector3 poolMin{x0 + 6, -6, -1.5f}, poolMax{x0 + 22, 8, 0};
    level.AddRoom(poolMin, poolMax, m.Water, m.Tile, m.Tile).Without(BoxFace::Top);
    level.AddOpening({poolMin.X, poolMin.Y, -WallDepth}, {poolMax.X, poolMax.Y, WallDepth});
    level.AddBox({x0 + 3, 28, 0}, {x0 + 19, 42, 4}, m.Stone).Without(BoxFace::Bottom);
    // The ramp climbs north to the terrace: a wedge rising along its own x, turned a quarter.
    const float cx = x0 + 11, cy = 22;
    level.AddRamp({cx - 6, cy - 4, 0}, {cx + 6, cy + 4, 4}, m.Wood, 90);
}

} // namespace

DemoLayout DescribeLevel(std::int32_t storeys, std::int32_t columns, float panel, DemoRandom random) {
    DemoLayout layout;
    LevelDescription& level = layout.Description;
    level.Name = "HOUSE";
    level.PanelSize = panel;
    const Palette m = AddMaterials(level);
    const std::array<std::array<std::int32_t, 3>, 4> finishes = {{
        {m.Wood, m.Brick, m.Tile},
        {m.Tile, m.Stone, m.Metal},
        {m.Stone, m.Metal, m.Tile},
        {m.Metal, m.Brick, m.Metal},
    }};
    for (std::int32_t s = 0; s < storeys; ++s) {
        const float z = static_cast<float>(s) * StoreyHeight;
        const std::int32_t stairColumn = s % columns;
        for (std::int32_t c = 0; c < columns; ++c) {
            const float x = ColumnX(c);
            const auto& finish = finishes[static_cast<std::size_t>(random.Range(0, 3))];
            level.AddRoom({x, 0, z}, {x + RoomSize, RoomSize, z + RoomHeight}, finish[0], finish[1], finish[2]);
            layout.Rooms.push_back({x + RoomSize / 2, RoomSize / 2, z});
            const bool stairs = s + 1 < storeys && c == stairColumn;
            if (stairs) {
                AddStairsUp(level, x, z, m);
            }
            Furnish(level, x, z, stairs || (s > 0 && c == (s - 1) % columns), m, random);
            if (c + 1 < columns) {
                AddCorridor(level, x + RoomSize, ColumnX(c + 1), z, m);
            }
            if (c > 0 || s == 0) {
                layout.Doors.push_back({x, (DoorLow + DoorHigh) / 2, z});
            }
        }
    }
    layout.LiftFoot = AddLiftWell(level, ColumnX(columns - 1), m);
    layout.LiftRise = StoreyHeight;
    layout.LiftHalfSize = LiftSize / 2;
    AddYard(level, static_cast<float>(storeys) * StoreyHeight, m);
    layout.Terrace = {-ColumnGap - YardDepth + 11, 35, 4};
    layout.RampFoot = {-ColumnGap - YardDepth + 11, 16, 0};
    layout.Start = {-ColumnGap - YardDepth / 2 + 6, 16, 0};
    layout.StartYaw = 0;
    return layout;
}

} // namespace Qor::Demo
