/*
 * Appends materials, solids and openings to the description's lists. Rooms, ramps and stairs start
 * as the plain outward box AddBox stores, and are then changed through the reference it returns.
 * Nothing is checked here; corners out of order and unknown material indices are reported by
 * MakeLevelFaces.
 */
#include "tools/authoring/level/LevelDescription.h"

namespace Qor::Authoring {

std::int32_t LevelDescription::AddMaterial(const std::string& name, float texelsPerUnit) {
    Materials.push_back({name, texelsPerUnit});
    return static_cast<std::int32_t>(Materials.size()) - 1;
}

Solid& LevelDescription::AddBox(Vector3 min, Vector3 max, std::int32_t material) {
    Solid solid;
    solid.Min = min;
    solid.Max = max;
    solid.Materials.fill(material);
    Solids.push_back(solid);
    // The reference points into the Solids vector, so it holds until another solid is added, which
    // may move the elements.
    return Solids.back();
}

Solid& LevelDescription::AddRoom(Vector3 min, Vector3 max, std::int32_t floor, std::int32_t walls,
                                 std::int32_t ceiling) {
    Solid& room = AddBox(min, max, walls);
    room.Facing = Facing::Inward;
    return room.Material(BoxFace::Bottom, floor).Material(BoxFace::Top, ceiling);
}

Solid& LevelDescription::AddRamp(Vector3 min, Vector3 max, std::int32_t material, float yaw) {
    Solid& ramp = AddBox(min, max, material).Without(BoxFace::Bottom).Without(BoxFace::West);
    ramp.Shape = SolidShape::Wedge;
    ramp.Yaw = yaw;
    return ramp;
}

void LevelDescription::AddStairs(Vector3 foot, StairDirection direction, std::int32_t steps, float run, float rise,
                                 float width, std::int32_t material) {
    const bool alongX = direction == StairDirection::East || direction == StairDirection::West;
    const bool climbsDown = direction == StairDirection::West || direction == StairDirection::South;
    for (std::int32_t i = 0; i < steps; ++i) {
        // Step 0 is the lowest, so a run climbing towards lower coordinates starts at the far end:
        // with 4 steps going west, step 0 takes slot 3 and the highest step takes slot 0, at foot.
        const std::int32_t slot = climbsDown ? steps - 1 - i : i;
        const float along = static_cast<float>(slot) * run;
        Vector3 min = foot;
        Vector3 max{foot.X + width, foot.Y + width, foot.Z + static_cast<float>(i + 1) * rise};
        if (alongX) {
            min.X = foot.X + along;
            max.X = min.X + run;
        } else {
            min.Y = foot.Y + along;
            max.Y = min.Y + run;
        }
        AddBox(min, max, material).Without(BoxFace::Bottom);
    }
}

void LevelDescription::AddOpening(Vector3 min, Vector3 max) {
    Openings.push_back({min, max});
}

} // namespace Qor::Authoring
