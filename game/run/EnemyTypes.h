#pragma once
// The object type names that count as enemies in the level's statistics, and the enemy types
// that the one-hit setting never kills at one stroke.

#include <string>
#include <unordered_set>

namespace Qor::Game::Scripts {

const std::unordered_set<std::string>& EnemyTypeNames();

// Upper-case type names that keep taking ordinary damage while the one-hit setting is on.
inline const std::unordered_set<std::string> OneHitExemptTypes = {"XEARTH", "XFORK"};

} // namespace Qor::Game::Scripts
