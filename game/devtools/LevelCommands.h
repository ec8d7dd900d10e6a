#pragma once
// The developer console's target for a running level. Placeholder until the console's level
// commands are built: it describes the level number, arena, position and yaw, keeps the cheat
// switches on the player and saves through the level screen's hook.

#include "game/mods/ModsReport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Level {
class LevelData;
}
namespace Qor::Game::Yelt {
class Yelt;
}
namespace Qor::Game::Scripts {
class ScriptRuntime;
}
namespace Qor::Game::Collision {
class ArenaSpace;
}

namespace Qor::Game::DevTools {

class LevelCommands {
public:
    using SaveHook = std::function<bool(const std::string& name)>;

    LevelCommands(std::shared_ptr<Level::LevelData> level, std::shared_ptr<Yelt::Yelt> player,
                  std::shared_ptr<Scripts::ScriptRuntime> runtime, std::shared_ptr<Collision::ArenaSpace> space,
                  SaveHook save);

    // "level N arena A at X Y Z yaw W".
    std::string Describe() const;
    bool Save(const std::string& name) const { return m_save && m_save(name); }
    void SetGod(bool on);
    void SetNoClip(bool on);
    void SetOneHit(bool on);

    Game::Mods::ModsReport Mods;
    bool OneHit = false;

private:
    std::shared_ptr<Level::LevelData> m_level;
    std::shared_ptr<Yelt::Yelt> m_player;
    std::shared_ptr<Scripts::ScriptRuntime> m_runtime;
    std::shared_ptr<Collision::ArenaSpace> m_space;
    SaveHook m_save;
};

} // namespace Qor::Game::DevTools
