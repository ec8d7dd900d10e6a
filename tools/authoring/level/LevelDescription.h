#pragma once
// The description of a level's geometry that the level compiler turns into an arena: solids with
// a material per face, and openings cut from their faces.
//
// Units are the game's world units, z up; the player box is 1.2 wide and 5 tall. A solid is
// either a box or a wedge (a ramp) given by two corners in its own frame and turned about the
// vertical axis through its centre by Yaw degrees. Its faces face the space the player is in:
// a room (Facing::Inward) shows its inside, a pillar or a crate (Facing::Outward) its outside.
//
// Faces are named by the direction their outward normal has in the solid's own frame, so a
// room's Bottom face is its floor and its Top face its ceiling. A wedge rises along +x of its
// frame from Min.z at x = Min.x to Max.z at x = Max.x: its Top face is the slope, its West face
// (of no height) is never made, and its South and North faces are triangles.
//
// An opening is an axis-aligned box in world space that removes, from every face of an inward
// solid lying inside it across its plane (a face whose normal is along an axis and whose plane
// lies strictly inside the opening's extent on that axis), the part of the face inside the
// opening: a door through two walls and the ends of the corridor between them, a stair well
// through a ceiling and the floor above it. Outward solids (the stairs climbing through a well,
// the crates beside a door) and faces turned by other than a multiple of 90 degrees are not cut.
//
// Example: a room with a crate in it and a door in its east wall.
//
//     LevelDescription level;
//     std::int32_t stone = level.AddMaterial("STONE", 16);
//     level.AddRoom({0, 0, 0}, {40, 40, 10}, stone, stone, stone);
//     level.AddBox({10, 10, 0}, {13, 13, 3}, stone).Yaw = 30;
//     level.AddOpening({39.5f, 18, 0}, {40.5f, 22, 6});

#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Authoring {

// Triangle flag bits a solid can carry. Hidden triangles are left out of the level's meshes
// (the game also lets the player pass through them); not solid ones are skipped by collision.
struct LevelFlags {
    static constexpr std::int32_t Hidden = 0x02;
    static constexpr std::int32_t NotSolid = 0x20;
};

// The faces of a solid, by the direction of their outward normal in the solid's own frame.
enum class BoxFace : std::int32_t { West = 0, East, South, North, Bottom, Top };
inline constexpr std::size_t BoxFaceCount = 6;

enum class SolidShape { Box, Wedge };

enum class Facing { Outward, Inward };

// A material name of the arena with its texture mapping: the texture coordinates of a corner are
// its world coordinates across the face's main axis times TexelsPerUnit (floors and ceilings map
// x and y, walls their horizontal coordinate and minus z).
struct LevelMaterial {
    std::string Name; // at most 10 characters in an MTO file
    float TexelsPerUnit = 16;
};

struct Solid {
    SolidShape Shape = SolidShape::Box;
    Qor::Authoring::Facing Facing = Facing::Outward;
    Vector3 Min;
    Vector3 Max;
    float Yaw = 0; // degrees, counter-clockwise seen from above
    // Material index per face, by BoxFace.
    std::array<std::int32_t, BoxFaceCount> Materials{};
    // The faces to make, by BoxFace; a crate on the floor can leave out its Bottom.
    std::array<bool, BoxFaceCount> Faces{true, true, true, true, true, true};
    std::int32_t Flags = 0; // LevelFlags bits
    // Faces of solids with the same non-empty group name share a group id (the top byte of their
    // flag words), 1 upward in the order the names first occur; an empty name is group 0.
    std::string Group;

    Solid& Material(BoxFace face, std::int32_t material) {
        Materials[static_cast<std::size_t>(face)] = material;
        return *this;
    }
    Solid& Without(BoxFace face) {
        Faces[static_cast<std::size_t>(face)] = false;
        return *this;
    }
};

struct Opening {
    Vector3 Min;
    Vector3 Max;
};

// The direction a run of stairs climbs in.
enum class StairDirection { East, West, North, South };

struct LevelDescription {
    std::string Name = "LEVEL";
    std::vector<LevelMaterial> Materials;
    std::vector<Solid> Solids;
    std::vector<Opening> Openings;
    // Faces are split into a grid of panels of at most this size on each side (walls and floors
    // of a level are made of many triangles); 0 keeps every face whole.
    float PanelSize = 0;

    // Appends a material; returns its index.
    std::int32_t AddMaterial(const std::string& name, float texelsPerUnit = 16);
    // An outward box with one material on every face.
    Solid& AddBox(Vector3 min, Vector3 max, std::int32_t material);
    // An inward box: floor (Bottom), the four walls and ceiling (Top).
    Solid& AddRoom(Vector3 min, Vector3 max, std::int32_t floor, std::int32_t walls, std::int32_t ceiling);
    // An outward wedge rising along +x of its frame, turned by yaw degrees; its bottom is left out.
    Solid& AddRamp(Vector3 min, Vector3 max, std::int32_t material, float yaw = 0);
    // A run of steps as outward boxes without bottoms, standing on foot.z. The run's footprint
    // starts at foot (its corner of lowest x and y) and is steps x run long in the climbing
    // direction and width across; the i-th step from the bottom is run long and rises to
    // foot.z + (i + 1) x rise.
    void AddStairs(Vector3 foot, StairDirection direction, std::int32_t steps, float run, float rise, float width,
                   std::int32_t material);
    void AddOpening(Vector3 min, Vector3 max);
};

} // namespace Qor::Authoring
