#pragma once
// The statistics of a run or of one level: shots and hits, sniper shots, head shots, enemies and
// kills, the towns' flags and whether the air strike was used. The script runtime counts into
// it; the run state keeps the record of the last level for the statistics pages.

#include <cstdint>
#include <string>

namespace Qor::Game::Scripts {

struct GameStats {
    std::int32_t Shots = 0;
    std::int32_t ShotHits = 0;
    std::int32_t SniperShots = 0;
    std::int32_t SniperHits = 0;
    std::int32_t HeadShots = 0;
    std::int32_t Enemies = 0;
    std::int32_t Kills = 0;
    std::int32_t TownFlags = 0;
    bool StrikeUsed = false;

    // Counts an object of an enemy type (the names match exactly): kind 1 a kill, any other kind
    // one more enemy; other types count nothing.
    void CountEnemy(const std::string& typeName, std::int32_t kind);
};

} // namespace Qor::Game::Scripts
