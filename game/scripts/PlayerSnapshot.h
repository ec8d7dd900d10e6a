#pragma once
// The player's part of the state text ("yelt"): where he stands and faces, his health and
// invulnerable time, the sniper scope's chamber and reload timer, and the inventory. The floats
// are plain numbers. Reading places the player (so drawing does not blend from the old place) and
// refills his inventory in one call; every key is required.

#include "game/player/Yelt.h"

#include <nlohmann/json.hpp>

namespace Qor::Game::Scripts {

nlohmann::json SavePlayerState(const Yelt::Yelt& player);
// The item list is cut to the inventory's capacity and the two selections are clamped to what
// exists before the inventory takes them.
void LoadPlayerState(Yelt::Yelt& player, const nlohmann::json& value);

} // namespace Qor::Game::Scripts
