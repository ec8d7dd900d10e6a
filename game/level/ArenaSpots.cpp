/*
 * FindArenaSpot gathers the arena's spots into one list ordered by kind, and FirstFloorSpot drops
 * each of them onto the ground with downward ray casts. The list is first walked refusing covered
 * floors and, only if that finds nothing, walked again accepting them. All probes ask the
 * collision space, so the named arena must be present there at the probe's start.
 */
#include "game/level/ArenaSpots.h"

#include <array>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Collision::Bsp;

// Spot kinds in order of preference; portals between arenas come last.
constexpr std::array<std::int32_t, 4> PreferredKinds = {5, 8, 2, 6};
constexpr std::int32_t PortalKind = 6;
// A portal's standing point lies this far beside its middle, on the side its direction names.
constexpr float PortalSideStep = 4.0f;
// Probes start this far above a spot; the floor is looked for down to 200 below that.
constexpr float ProbeHeight = 4.0f;
constexpr float ProbeDepth = 200.0f;
// Another arena's floor or ceiling up to this far above the ground covers it.
constexpr float CoverFrom = 1.0f;
// The standing point lies this far above the ground.
constexpr float StandHeight = 4.0f;

Vector3 Raised(Vector3 p, float by) {
    return {p.X, p.Y, p.Z + by};
}

Vector3 PortalSide(std::int32_t direction) {
    switch (direction) {
    case 0: return {PortalSideStep, 0, 0};
    case 1: return {-PortalSideStep, 0, 0};
    case 2: return {0, PortalSideStep, 0};
    case 3: return {0, -PortalSideStep, 0};
    default: return {0, 0, 0};
    }
}

std::optional<Vector3> FloorUnder(Collision::ArenaSpace& space, const std::string& name, Vector3 candidate) {
    Vector3 top = Raised(candidate, ProbeHeight);
    for (Bsp* bsp : space.ArenasAt(top)) {
        // Ground of an overlapping arena does not count; the first entry with the right name
        // decides, whether its ray hits or not.
        if (bsp->GetArena()->Name != name) {
            continue;
        }
        Vector3 hit;
        if (bsp->RayCast(top, Raised(top, -ProbeDepth), Bsp::FloorMode, hit, 0) >= 0) {
            return hit;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool IsCovered(Collision::ArenaSpace& space, const std::string& name, Vector3 floor) {
    Vector3 top = Raised(floor, ProbeHeight);
    for (Bsp* bsp : space.ArenasAt(top)) {
        Vector3 hit;
        // Stopping 1 above the floor keeps a neighbour's floor at the same level from counting as
        // cover. For a floor at 10 the ray runs from 14 down to 11, so a surface at 12 covers it
        // and one at 10.5 does not.
        if (bsp->GetArena()->Name != name && bsp->RayCast(top, Raised(floor, CoverFrom), Bsp::FloorMode, hit, 0) >= 0) {
            return true;
        }
    }
    return false;
}

} // namespace

Vector3 SpotPoint(const Formats::Dti::Spot& spot) {
    if (spot.Kind != PortalKind) {
        return spot.Point;
    }
    Vector3 side = PortalSide(spot.Direction());
    // For corners (10, 0, 5) and (10, 20, 9) with direction 1 the result is (6, 10, 5): the middle
    // in X and Y, moved by -4 in X, at the first corner's height.
    return {(spot.Point.X + spot.Point2.X) / 2 + side.X, (spot.Point.Y + spot.Point2.Y) / 2 + side.Y, spot.Point.Z};
}

std::optional<Vector3> FirstFloorSpot(Collision::ArenaSpace& space, const std::string& name,
                                      std::span<const Vector3> candidates, bool any) {
    for (const Vector3& candidate : candidates) {
        std::optional<Vector3> floor = FloorUnder(space, name, candidate);
        if (floor && (any || !IsCovered(space, name, *floor))) {
            return floor;
        }
    }
    return std::nullopt;
}

std::optional<Vector3> FindArenaSpot(const Formats::Dti& description, const SolidArenaTest& isSolidArena,
                                     Collision::ArenaSpace& space, const std::string& name) {
    const Formats::Dti::ArenaInfo* info = nullptr;
    for (const Formats::Dti::ArenaInfo& record : description.ArenaInfos) {
        if (record.Name == name) {
            info = &record;
            break;
        }
    }
    if (info == nullptr || !isSolidArena(name)) {
        return std::nullopt;
    }
    std::vector<Vector3> candidates;
    // With kinds in the outer loop, a kind 5 spot listed last still precedes a kind 8 spot listed
    // first. Spots of other kinds are left out.
    for (std::int32_t kind : PreferredKinds) {
        for (const Formats::Dti::Spot& spot : *info->Spots) {
            if (spot.Kind == kind) {
                candidates.push_back(SpotPoint(spot));
            }
        }
    }
    // Being uncovered outweighs the kind: an open portal is taken before a covered spot of kind 5.
    std::optional<Vector3> floor = FirstFloorSpot(space, name, candidates, false);
    if (!floor) {
        floor = FirstFloorSpot(space, name, candidates, true);
    }
    if (!floor) {
        return std::nullopt;
    }
    return Raised(*floor, StandHeight);
}

std::optional<Vector3> FindArenaSpot(const LevelData& level, Collision::ArenaSpace& space, const std::string& name) {
    return FindArenaSpot(
        *level.Dti, [&level](const std::string& arena) { return level.IsSolidArena(arena); }, space, name);
}

} // namespace Qor::Game::Level
