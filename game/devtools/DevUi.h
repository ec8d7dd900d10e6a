#pragma once
// What the frame loop runs of the developer tools each frame: the overlay key, the console's
// frame with the swallowing of the input it takes, and the one command line of --console.

#include "game/devtools/DevConsole.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Qor::Game::DevTools {

class DevUi {
public:
    DevUi(std::shared_ptr<DevConsole> console, std::function<void()> toggleOverlay)
        : Console(std::move(console)), ToggleOverlay(std::move(toggleOverlay)) {}

    // Before the screen's update. The overlay key flips the overlay, open or closed; a frame with
    // the console key or an open console has its presses and typed text cleared, so the screen
    // sees none: returns true then.
    bool RouteInput(Engine::Platform::Input& input, float dt);
    // The --console line: the first call with one opens a closed console (closes an open one) and
    // submits the line as given; later calls do nothing.
    void RunPending(const std::optional<std::string>& line);

    std::shared_ptr<DevConsole> Console;
    std::function<void()> ToggleOverlay;
    bool ConsoleOptionDone = false;
};

} // namespace Qor::Game::DevTools
