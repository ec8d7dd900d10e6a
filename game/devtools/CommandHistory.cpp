/*
 * Recalls executed lines through one cursor: Add parks it one past the newest line, so the first
 * Older after an Add returns that line, and Older and Newer keep it between 0 and the line count.
 */
#include "game/devtools/CommandHistory.h"

#include <algorithm>

namespace Qor::Game::DevTools {

std::int32_t CommandHistory::Add(const std::string& line) {
    if (Lines.empty() || Lines.back() != line) {
        Lines.push_back(line);
        if (Lines.size() > Capacity) {
            Lines.erase(Lines.begin());
        }
    }
    Cursor = Count();
    return Cursor;
}

std::string CommandHistory::Older() {
    Cursor = std::max(Cursor - 1, 0);
    return Cursor < Count() ? Lines[static_cast<std::size_t>(Cursor)] : std::string();
}

std::string CommandHistory::Newer() {
    const bool inside = Cursor + 1 < Count();
    Cursor = std::min(Cursor + 1, Count());
    return inside ? Lines[static_cast<std::size_t>(Cursor)] : std::string();
}

} // namespace Qor::Game::DevTools
