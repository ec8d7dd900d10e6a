#pragma once
// A standing place in a named arena for a player put there without a scripted position: one of
// the spots the level description lists for the arena, with ground under it (a floor of that
// arena within 200 units below) and preferably nothing of another arena just above the ground.

#include "formats/levels/Dti.h"
#include "game/collision/ArenaSpace.h"
#include "game/level/LevelData.h"
#include "runtime/math/Vector3.h"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace Qor::Game::Level {

// The level's test of whether an arena takes part in collision.
using SolidArenaTest = std::function<bool(const std::string& name)>;

// A point 4 units above the ground of the arena's best spot: kinds 5, 8, 2, then 6 (portals),
// each in record order, an uncovered one before any covered one. Nothing for an arena the
// description does not list, one that is not solid, or one without a grounded spot.
std::optional<Vector3> FindArenaSpot(const Formats::Dti& description, const SolidArenaTest& isSolidArena,
                                     Collision::ArenaSpace& space, const std::string& name);
// The same with the level's description and its solid-arena test.
std::optional<Vector3> FindArenaSpot(const LevelData& level, Collision::ArenaSpace& space, const std::string& name);
// Where a spot stands: a portal's point is beside the portal's middle, any other spot's is its
// own point.
Vector3 SpotPoint(const Formats::Dti::Spot& spot);
// The floor point under the first candidate that has one in the named arena; unless any is set,
// the first whose floor no other arena covers between 1 and 4 units above it.
std::optional<Vector3> FirstFloorSpot(Collision::ArenaSpace& space, const std::string& name,
                                      std::span<const Vector3> candidates, bool any);

} // namespace Qor::Game::Level
