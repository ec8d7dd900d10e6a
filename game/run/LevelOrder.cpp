/*
 * Answers questions about the campaign order by looking up a level's position in Levels.
 */
#include "game/run/LevelOrder.h"

#include <algorithm>

namespace Qor::Game::Flow {

std::int32_t LevelOrder::IndexOf(std::int32_t level) {
    const auto found = std::find(Levels.begin(), Levels.end(), level);
    return found == Levels.end() ? -1 : static_cast<std::int32_t>(found - Levels.begin());
}

std::int32_t LevelOrder::Next(std::int32_t level) {
    const std::int32_t index = IndexOf(level);
    const std::int32_t next = index == -1 ? 0 : index + 1;
    // The last level, at index 5, asks for 6 and is held at 5, so it returns itself.
    return Levels[static_cast<std::size_t>(std::min<std::int32_t>(next, Levels.size() - 1))];
}

std::int32_t LevelOrder::AfterLevel(std::int32_t level, bool ended) {
    if (ended) {
        return ToMainMenu;
    }
    const std::int32_t index = IndexOf(level);
    // Positions 0 to 3 are levels 7, 6, 3 and 4; position 4 is level 8.
    if (index >= 0 && index <= 3) {
        return StreamThenStatistics;
    }
    if (index == 4) {
        return StreamThenSavePrompt;
    }
    return ToMainMenu;
}

std::string LevelOrder::NumberText(std::int32_t level) {
    // An unknown level has index -1, which gives "0".
    return std::to_string(IndexOf(level) + 1);
}

} // namespace Qor::Game::Flow
