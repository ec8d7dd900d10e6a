#pragma once
// Services that the game's construction builds: the console's command registry, the HD-textures
// migration and the views the renderer's overlay callback draws. Each is an interface; the
// migration has a stand-in, until the HD-textures generator provides it, that does the least that
// keeps a run going and says what it stands in for.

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

// Moves an older HD-textures output of the user folder into its mods folder.
class IHdMigration {
public:
    virtual ~IHdMigration() = default;
    // The number of images moved.
    virtual std::int32_t MoveOldFolder(const std::string& userFolder) = 0;
};

// Stands in for the HD-textures migration until the HD-textures generator exists: nothing to move.
class PlaceholderHdMigration final : public IHdMigration {
public:
    std::int32_t MoveOldFolder(const std::string&) override { return 0; }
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
