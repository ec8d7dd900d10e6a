#pragma once
// The fixed play order of the six campaign levels and what follows a level in it.

#include <array>
#include <cstdint>
#include <string>

namespace Qor::Game::Flow {

class LevelOrder {
public:
    static constexpr std::array<std::int32_t, 6> Levels = {7, 6, 3, 4, 8, 5};

    // What follows a level that ended (AfterLevel).
    static constexpr std::int32_t ToMainMenu = 0;
    static constexpr std::int32_t StreamThenStatistics = 1;
    static constexpr std::int32_t StreamThenSavePrompt = 2;

    // The position of the level in the order; -1 when it is not a campaign level.
    static std::int32_t IndexOf(std::int32_t level);
    // The level after the given one; an unknown level gives the first, the last gives itself.
    static std::int32_t Next(std::int32_t level);
    // What follows a level: ended (left unfinished), unknown and last levels go back to the menu.
    static std::int32_t AfterLevel(std::int32_t level, bool ended);
    // The 1-based position as text ("1" to "6"), "0" for a level outside the order.
    static std::string NumberText(std::int32_t level);
};

} // namespace Qor::Game::Flow
