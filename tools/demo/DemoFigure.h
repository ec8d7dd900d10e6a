#pragma once
// The player's sprite animations, drawn from a figure built of boxes seen from behind: a body,
// a head, arms and legs whose swing and lean follow the animation's kind.

#include "tools/demo/Writers.h"

#include <string>
#include <vector>

namespace Qor::Demo {

// Every animation name the player's sprite shows (the states', the parachute's swing, the
// muzzle flash's, the backing-up one and the rides').
const std::vector<std::string>& PlayerAnimationNames();

// The sprite archive entries of those animations.
std::vector<ArchiveEntry> PlayerAnimations();

} // namespace Qor::Demo
