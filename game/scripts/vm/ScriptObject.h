#pragma once
// The object the virtual machine steps: the level's script-driven object, whose fields (script
// state, variable and flag banks, arena, partner, door state) the machine reads and writes.

#include "game/objects/QorObject.h"

namespace Qor::Game::Scripts {

using ScriptObject = Objects::QorObject;

} // namespace Qor::Game::Scripts
