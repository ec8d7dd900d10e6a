#pragma once
// Services that the game's construction builds: the console's command registry and the views the
// renderer's overlay callback draws. Each is an interface.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Qor::Game::Flow {

// The console's commands.
class ICommandRegistry {
public:
    virtual ~ICommandRegistry() = default;
    // The names of the registered commands, in the order they were registered.
    virtual std::vector<std::string> Names() const = 0;
};

// What the renderer's overlay callback draws once per frame: the window's touch controls, then the
// developer overlays with the description of the current screen, which is asked for only when the
// overlay rebuilds its text.
class IOverlayViews {
public:
    using DescribeFunction = std::function<std::vector<std::string>()>;

    virtual ~IOverlayViews() = default;
    virtual void DrawTouchControls() = 0;
    virtual void DrawDeveloperOverlays(const DescribeFunction& describe) = 0;
};

} // namespace Qor::Game::Flow
