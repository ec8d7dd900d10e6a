#pragma once
// Services that the game's construction builds: the console's command registry, the HD-textures
// migration and the views the renderer's overlay callback draws. Each is an interface; the last
// two have a stand-in, until later parts of the program provide them, that does the least that
// keeps a run going and says what it stands in for.

#include "game/hud/FontView.h"

#include <cstdint>
#include <memory>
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
// developer overlays with the status lines of the current screen.
class IOverlayViews {
public:
    virtual ~IOverlayViews() = default;
    virtual void DrawTouchControls() = 0;
    virtual void DrawDeveloperOverlays(const std::vector<std::string>& status) = 0;
};

// Stands in for the touch view and the developer overlay views until they exist: draws nothing and
// keeps the status lines it was last given.
class PlaceholderOverlayViews final : public IOverlayViews {
public:
    explicit PlaceholderOverlayViews(std::shared_ptr<const Hud::FontView> smallFont)
        : SmallFont(std::move(smallFont)) {}
    void DrawTouchControls() override {}
    void DrawDeveloperOverlays(const std::vector<std::string>& status) override { LastStatus = status; }

    std::shared_ptr<const Hud::FontView> SmallFont;
    std::vector<std::string> LastStatus;
};

} // namespace Qor::Game::Flow
