#pragma once
// The level scripts of the demo's levels: the script file with the templates of every scripted
// thing and one object script per placed thing, and the spots of the level's description that
// place them. Doors open as the player comes near and close behind him; the lift rises when he
// steps on it (or waits at the well above) and comes down again; guards walk their patrol, turn
// to the player once they see him and shoot bolts; pickups lie about; the wall before the ramp
// breaks under fire; the exit pad ends the level.

#include "tools/demo/DemoCast.h"
#include "tools/demo/Writers.h"

#include <vector>

namespace Qor::Demo {

// The template names of the scripted things.
namespace Types {
inline constexpr const char* Blast = "BANG"; // the first template: the explosion
inline constexpr const char* Guard = "XS"; // a type the statistics count as an enemy
inline constexpr const char* Bolt = "BOLT";
inline constexpr const char* Door = "DOOR";
inline constexpr const char* Lift = "LIFT";
inline constexpr const char* Wall = "XWALL";
inline constexpr const char* Exit = "EXIT";
inline constexpr const char* Cow = "SW_HCOW";
} // namespace Types

// The instance numbers of the placed things: doors, guards and pickups count up from theirs.
namespace Instances {
inline constexpr std::int32_t FirstDoor = 10;
inline constexpr std::int32_t Lift = 30;
inline constexpr std::int32_t FirstGuard = 40;
inline constexpr std::int32_t Wall = 60;
inline constexpr std::int32_t Exit = 70;
} // namespace Instances

// The distance at which a door opens, and the guards' sight.
inline constexpr float DoorReach = 14;
inline constexpr std::int32_t GuardSight = 70;
inline constexpr std::int32_t GuardHealth = 12;
inline constexpr std::int32_t WallHealth = 20;

struct LevelScripts {
    CmiFile Scripts;
    std::vector<DtiSpotRecord> Spots;
};

// The scripts of the arena's cast.
LevelScripts ScriptsOf(const DemoCast& cast, const std::string& arena);

} // namespace Qor::Demo
