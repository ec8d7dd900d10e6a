/*
 * Holds the enemy type names and uses them to sort counted objects into kills and enemies.
 */
#include "game/run/GameStats.h"

#include "game/run/EnemyTypes.h"

namespace Qor::Game::Scripts {

const std::unordered_set<std::string>& EnemyTypeNames() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::unordered_set<std::string> names = {
        "XB",     "XB1",    "XB2",      "XB3",   "XBSHARK", "XBSHIP",  "XBT",    "XC",    "XCARGO",
        "XD",     "XD6GUN", "XE",       "XEARTH", "XF",     "XFORK",   "XG",     "XG_BOMB1", "XGEN",
        "XGHTARG", "XGSNOW", "XGSMOKE", "XG_MISS", "XGTARG", "XPELMA", "XM3",    "XMART", "XPER",
        "XS",     "XT",     "XTANK",    "XTGUN", "XTUR",    "XU",
    };
    return names;
}

void GameStats::CountEnemy(const std::string& typeName, std::int32_t kind) {
    if (!EnemyTypeNames().contains(typeName)) {
        return;
    }
    // A kill does not raise Enemies; that takes a separate call with another kind.
    if (kind == 1) {
        ++Kills;
    } else {
        ++Enemies;
    }
}

} // namespace Qor::Game::Scripts
