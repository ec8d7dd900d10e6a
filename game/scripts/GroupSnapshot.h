#pragma once
// The triangle groups' part of the level snapshot ("groups"): per arena, the groups whose state is
// not 0 or that have a texture override, by id as decimal text, each as [state, texture or null].
// Reading puts every known group back and reports it, so that the level's meshes of the group are
// rebuilt; unknown arenas and ids are skipped.

#include "game/level/TriangleGroups.h"

#include <nlohmann/json.hpp>

namespace Qor::Game::Scripts {

nlohmann::json SaveTriangleGroups(const Level::TriangleGroups& groups);
// A key that is no int raises FormatException "Not an integer: '{}'"; a state is masked to the
// hidden and pass bits, so it can never reach the group-id byte of a triangle's flag word.
void LoadTriangleGroups(Level::TriangleGroups& groups, const nlohmann::json& value);

} // namespace Qor::Game::Scripts
