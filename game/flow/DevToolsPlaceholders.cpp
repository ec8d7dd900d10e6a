/*
 * Flips the console's state on the first call that carries a line, without running its text.
 */
#include "game/flow/DevToolsPlaceholders.h"

#include <fmt/format.h>

namespace Qor::Game::Flow {

void PlaceholderDevConsole::RunPending(const std::optional<std::string>& line) {
    if (!line || m_ran) {
        return;
    }
    m_ran = true;
    m_state = m_state == Open ? Closed : Open;
}

} // namespace Qor::Game::Flow
