#include "game/devtools/DevSession.h"

namespace Qor::Game::DevTools {

void DevSession::AddLogLine(std::string_view line) {
    if (Log.size() == LogCapacity)
        Log.pop_front();
    Log.emplace_back(line);
}

} // namespace Qor::Game::DevTools
