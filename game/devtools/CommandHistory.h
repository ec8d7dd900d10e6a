#pragma once
// The console's executed command lines, oldest first and at most 100, with the cursor that Up and
// Down move through them.

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Game::DevTools {

class CommandHistory {
public:
    static constexpr std::size_t Capacity = 100;

    // Appends the line unless it repeats the newest one, drops the oldest beyond the capacity, and
    // puts the cursor one past the newest line (also when nothing was appended); returns the cursor.
    std::int32_t Add(const std::string& line);
    // One line back, stopping at the oldest; "" without lines.
    std::string Older();
    // One line forward; "" once past the newest.
    std::string Newer();

    std::vector<std::string> Lines;
    std::int32_t Cursor = 0;

private:
    std::int32_t Count() const { return static_cast<std::int32_t>(Lines.size()); }
};

} // namespace Qor::Game::DevTools
