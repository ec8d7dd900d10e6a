/*
 * Carries console commands through to the running level, reading or changing at once the player
 * and script runtime it points to. God mode, no-clip, health and difficulty are fields reached
 * through the player, while the one-hit switch, kills, teleports and the save state go through the
 * runtime. Both forms of teleport end in the same move once the destination arena is settled.
 * Saving and taking a snapshot both ask the runtime first whether the level can be saved.
 */
#include "game/devtools/LevelCommands.h"

#include "game/collision/ArenaSpace.h"
#include "game/level/ArenaSpots.h"
#include "game/level/LevelData.h"
#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace Qor::Game::DevTools {

namespace {

// A strict test against 1: 2 or -1 counts as off, so the switches set through it hold 0 or 1.
std::int32_t Switch(std::int32_t value) { return value == 1 ? 1 : 0; }

} // namespace

LevelCommands::LevelCommands(Game::Mods::ModsReport mods, Game::Level::LevelData& level, Yelt::Yelt& player,
                             Scripts::ScriptRuntime& runtime, Collision::ArenaSpace& space, SaveFunction saveHandler)
    : Mods(std::move(mods)), Level(&level), Player(&player), Runtime(&runtime), Space(&space),
      SaveHandler(std::move(saveHandler)) {}

LevelStatus LevelCommands::Describe() const {
    return LevelStatus{Level->Level, Runtime->CurrentArena, Player->position, Player->yaw};
}

bool LevelCommands::Teleport(const std::string& arena, const std::optional<Vector3>& point) {
    if (!point) {
        // The arena name goes to the search as given; unlike the point form below, an empty name
        // is not replaced by the current arena here.
        const std::optional<Vector3> spot = Game::Level::FindArenaSpot(*Level, *Space, arena);
        if (!spot) {
            return false;
        }
        TeleportTo(arena, *spot);
        return true;
    }
    std::string target = arena;
    if (target.empty()) {
        target = Space->ArenaNameAt(*point).value_or(Runtime->CurrentArena);
    }
    // A name given by the caller is tested as well as one found from the point. Existence is asked
    // first, so solidity is asked only of an arena the level has.
    if (Level->FindArena(target) == nullptr || !Level->IsSolidArena(target)) {
        return false;
    }
    TeleportTo(target, *point);
    return true;
}

void LevelCommands::TeleportTo(const std::string& arena, Vector3 point) {
    Runtime->TeleportPlayer(arena, point, Player->yaw);
}

std::int32_t LevelCommands::SetGod(std::int32_t value) {
    Player->god_mode = Switch(value);
    return Player->god_mode;
}

std::int32_t LevelCommands::SetNoclip(std::int32_t value) {
    Player->noclip = Switch(value);
    return Player->noclip;
}

std::int32_t LevelCommands::SetOneHit(std::int32_t value) {
    Runtime->SetOneHit(Switch(value) == 1);
    return Switch(value);
}

bool LevelCommands::Give(const std::string& name) { return !Player->GiveItem(name).empty(); }

// No upper limit is set here: -5 becomes 0, but 500 stays 500.
void LevelCommands::SetHealth(std::int32_t health) { Player->health = std::max(health, 0); }

std::int32_t LevelCommands::KillEnemies() {
    // Held while killing, since a death changes the runtime's object list.
    std::vector<Scripts::ScriptRuntime::ObjectPtr> enemies;
    for (const Scripts::ScriptRuntime::ObjectPtr& object : Runtime->Objects) {
        if (!object->Dead && object->Health > 0 && object->Arena == Runtime->CurrentArena &&
            Scripts::ScriptRuntime::IsEnemyType(object->TypeName)) {
            enemies.push_back(object);
        }
    }
    // The number returned is of the enemies gathered above, fixed before the first death is
    // handled.
    for (const Scripts::ScriptRuntime::ObjectPtr& enemy : enemies) {
        Runtime->KillObject(*enemy, 0);
    }
    return static_cast<std::int32_t>(enemies.size());
}

// The order matters: calling an empty std::function throws, so the handler is tested before it is
// called.
bool LevelCommands::Save(const std::string& slot) { return Runtime->CanSave() && SaveHandler && SaveHandler(slot); }

void LevelCommands::SetDifficulty(std::int32_t difficulty) { Player->inventory->difficulty = difficulty; }

std::optional<std::string> LevelCommands::Snapshot() {
    if (!Runtime->CanSave()) {
        return std::nullopt;
    }
    try {
        return Runtime->SaveStateJson();
    } catch (const std::exception&) {
        // A state the JSON writer refuses (a name that is not UTF-8) cannot be taken.
        return std::nullopt;
    }
}

} // namespace Qor::Game::DevTools
