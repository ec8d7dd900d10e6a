/*
 * Holds the title in a function static, so callers may keep the returned reference.
 */
#include "game/devtools/DevTitle.h"

#include "engine/diagnostics/BuildInfo.h"

namespace Qor::Game::DevTools {

const std::string& DevTitle() {
    static const std::string title = "QOR SDL " + Engine::Diagnostics::BuildInfo().Version;
    return title;
}

} // namespace Qor::Game::DevTools
