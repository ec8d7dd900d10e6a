#include "game/devtools/LevelCommands.h"

#include "game/level/LevelData.h"
#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"

#include <fmt/format.h>

namespace Qor::Game::DevTools {

LevelCommands::LevelCommands(std::shared_ptr<Level::LevelData> level, std::shared_ptr<Yelt::Yelt> player,
                             std::shared_ptr<Scripts::ScriptRuntime> runtime,
                             std::shared_ptr<Collision::ArenaSpace> space, SaveHook save)
    : m_level(std::move(level)), m_player(std::move(player)), m_runtime(std::move(runtime)),
      m_space(std::move(space)), m_save(std::move(save)) {}

std::string LevelCommands::Describe() const {
    const Vector3 p = m_player->position;
    return fmt::format("level {} arena {} at {:.2f} {:.2f} {:.2f} yaw {:.0f}", m_level->Level,
                       m_runtime->CurrentArena, p.X, p.Y, p.Z, m_player->yaw);
}

void LevelCommands::SetGod(bool on) { m_player->god_mode = on ? 1 : 0; }
void LevelCommands::SetNoClip(bool on) { m_player->noclip = on ? 1 : 0; }
void LevelCommands::SetOneHit(bool on) { OneHit = on; }

} // namespace Qor::Game::DevTools
