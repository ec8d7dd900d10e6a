#pragma once
// What the console reaches of a running level: the mods it uses, where the player stands, the
// teleport, the cheat switches, pickups, health, killing the enemies around, saving, the
// difficulty and the level's save state. Refusals are false, none or 0; nothing is thrown.

#include "game/mods/ModsReport.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Qor::Game::DevTools {

// Where the player stands: the level number, the current arena, the position and the yaw in degrees.
struct LevelStatus {
    std::int32_t Level = 0;
    std::string Arena;
    Vector3 Position;
    float Yaw = 0;
};

class ILevelTarget {
public:
    virtual ~ILevelTarget() = default;

    virtual const Mods::ModsReport& ModsInUse() const = 0;
    virtual LevelStatus Describe() const = 0;
    // To a point (in the given arena, else the arena whose box holds it, else the current one),
    // or to a spot of the arena without a point.
    virtual bool Teleport(const std::string& arena, const std::optional<Vector3>& point) = 0;
    // The cheat switches: 1 turns on, anything else off; the value set is returned.
    virtual std::int32_t SetGod(std::int32_t value) = 0;
    virtual std::int32_t SetNoclip(std::int32_t value) = 0;
    virtual std::int32_t SetOneHit(std::int32_t value) = 0;
    // True when the pickup had an effect.
    virtual bool Give(const std::string& name) = 0;
    virtual void SetHealth(std::int32_t health) = 0;
    // The number of enemies killed.
    virtual std::int32_t KillEnemies() = 0;
    virtual bool Save(const std::string& slot) = 0;
    virtual void SetDifficulty(std::int32_t difficulty) = 0;
    // The level's save state as JSON text, none while it cannot be saved.
    virtual std::optional<std::string> Snapshot() = 0;
};

} // namespace Qor::Game::DevTools
