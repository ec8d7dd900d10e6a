#pragma once
// The typed cheat codes of a level: one code word switches gore, the other the developer keys.
// Only the end of the last 15 letters counts, and a completed word starts the watch afresh.

#include <cstdint>
#include <string>
#include <string_view>

namespace Qor::Game::Flow {

class GameState;
class Settings;

class Cheats {
public:
    static constexpr std::string_view GoreCode = "PLUMKETVAWRIS";
    static constexpr std::string_view DebugKeysCode = "BRINDLEQUOXPAMT";
    static constexpr std::size_t MaxTyped = 15;

    // What Type reports.
    static constexpr std::int32_t NoCode = 0;
    static constexpr std::int32_t GoreToggled = 1;
    static constexpr std::int32_t DebugKeysToggled = 2;

    Cheats(Settings& settings, GameState& state) : m_settings(settings), m_state(state) {}

    // Adds one typed capital letter; toggles and reports a code word it completes.
    std::int32_t Type(char letter);

private:
    Settings& m_settings;
    GameState& m_state;
    std::string m_typed;
};

} // namespace Qor::Game::Flow
