#pragma once
// The developer console's target for a running level. Placeholder until the console's level
// commands are built: it describes the level number, arena, position and yaw, keeps the cheat
// switches on the player and saves through the level screen's hook.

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

// What the mods line and the console report of a level's mods.
struct LevelModsReport {
    std::int32_t EnabledMods = 0;
    std::vector<std::string> ReplacedImages;
    std::vector<std::string> ReplacedModels;
    // "N mods, I images, M models".
    std::string Summary() const;
};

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

    LevelModsReport Mods;
    bool OneHit = false;

private:
    std::shared_ptr<Level::LevelData> m_level;
    std::shared_ptr<Yelt::Yelt> m_player;
    std::shared_ptr<Scripts::ScriptRuntime> m_runtime;
    std::shared_ptr<Collision::ArenaSpace> m_space;
    SaveHook m_save;
};

} // namespace Qor::Game::DevTools
