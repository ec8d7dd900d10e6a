/*
 * Keeps the latest typed letters and flips the gore setting or the developer keys when they end in
 * a code word.
 */
#include "game/run/Cheats.h"

#include "game/run/GameState.h"
#include "game/run/Settings.h"
#include "runtime/text/String.h"

namespace Qor::Game::Flow {

std::int32_t Cheats::Type(char letter) {
    m_typed += letter;
    // The limit equals the length of the longer code word; a smaller one would stop it from ever
    // matching.
    if (m_typed.size() > MaxTyped) {
        m_typed.erase(0, m_typed.size() - MaxTyped);
    }
    if (Qor::String::EndsWith(m_typed, GoreCode)) {
        m_typed.clear();
        m_settings.Gore = !m_settings.Gore;
        return GoreToggled;
    }
    if (Qor::String::EndsWith(m_typed, DebugKeysCode)) {
        m_typed.clear();
        m_state.DebugKeys = !m_state.DebugKeys;
        return DebugKeysToggled;
    }
    return NoCode;
}

} // namespace Qor::Game::Flow
