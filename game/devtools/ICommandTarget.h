#pragma once
// What the console commands change of the game: the level or saved game to play, the cheat
// switches, the settings they may set, the time scale, the overlay, quitting and the mods list.
// Screen changes are left as a request that the frame loop takes after the screen's update.

#include "game/devtools/ILevelTarget.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::DevTools {

class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;

    // The running level, null in menus and other screens.
    virtual std::shared_ptr<ILevelTarget> CurrentLevel() = 0;
    // False for a level that cannot be played; the arena may be empty.
    virtual bool LoadLevel(std::int32_t level, const std::string& arena) = 0;
    // False when there is no such saved game.
    virtual bool LoadGame(const std::string& slot) = 0;
    // The new states, 0 or 1.
    virtual std::int32_t ToggleGod() = 0;
    virtual std::int32_t ToggleNoclip() = 0;
    virtual std::int32_t ToggleOneHit() = 0;
    virtual void SetDifficulty(std::int32_t difficulty) = 0;
    // True when the running level restarts with the look at once.
    virtual bool SetLook(std::int32_t look) = 0;
    virtual void SetAntialiasing(std::int32_t antialiasing) = 0;
    virtual void SetStereo(std::int32_t mode, std::optional<float> separation, std::optional<float> convergence) = 0;
    virtual void SetTimeScale(float scale) = 0;
    virtual std::int32_t ToggleOverlay() = 0;
    virtual void Quit() = 0;
    // One line per installed mod, read again from the mods folder.
    virtual std::vector<std::string> ListMods() = 0;
};

} // namespace Qor::Game::DevTools
