#pragma once
// The console's target inside a running level. The level screen builds one when the level starts;
// it points into the screen's level data, player, script runtime and collision space without
// owning them, so a holder keeps it for one command at most.

#include "game/devtools/ILevelTarget.h"

#include <functional>
#include <string>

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

class LevelCommands final : public ILevelTarget {
public:
    // Writes the level's save state under a slot name; false when it cannot.
    using SaveFunction = std::function<bool(const std::string& slot)>;

    LevelCommands(Game::Mods::ModsReport mods, Game::Level::LevelData& level, Yelt::Yelt& player, Scripts::ScriptRuntime& runtime,
                  Collision::ArenaSpace& space, SaveFunction saveHandler);

    const Game::Mods::ModsReport& ModsInUse() const override { return Mods; }
    LevelStatus Describe() const override;
    // A point goes to the given arena, else the arena whose box holds it, else the current one,
    // when that arena is the level's and solid; without a point, to the arena's spot.
    bool Teleport(const std::string& arena, const std::optional<Vector3>& point) override;
    std::int32_t SetGod(std::int32_t value) override;
    std::int32_t SetNoclip(std::int32_t value) override;
    std::int32_t SetOneHit(std::int32_t value) override;
    bool Give(const std::string& name) override;
    // Below 0 gives 0.
    void SetHealth(std::int32_t health) override;
    // The living enemies of the current arena.
    std::int32_t KillEnemies() override;
    // Only while the level can be saved.
    bool Save(const std::string& slot) override;
    void SetDifficulty(std::int32_t difficulty) override;
    std::optional<std::string> Snapshot() override;

    // Moves the player to the point of the arena, facing as before.
    void TeleportTo(const std::string& arena, Vector3 point);

    Game::Mods::ModsReport Mods;
    Game::Level::LevelData* Level;
    Yelt::Yelt* Player;
    Scripts::ScriptRuntime* Runtime;
    Collision::ArenaSpace* Space;
    SaveFunction SaveHandler;
};

} // namespace Qor::Game::DevTools
