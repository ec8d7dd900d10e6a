#pragma once
// The display status record the frame loop builds every frame and compares with the one it last
// reported; the engine's report lines describe it.

#include "engine/diagnostics/DisplayStatus.h"

namespace Qor::Game::Flow {

using DisplayStatus = Engine::Diagnostics::DisplayStatus;

} // namespace Qor::Game::Flow
