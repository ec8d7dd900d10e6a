#pragma once
// The object type names that count as enemies in the level's statistics.

#include <string>
#include <unordered_set>

namespace Qor::Game::Scripts {

const std::unordered_set<std::string>& EnemyTypeNames();

} // namespace Qor::Game::Scripts
