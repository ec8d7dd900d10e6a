#pragma once
// What object motion uses of the script runtime, and nothing more: the level's state (objects,
// player, current target, level number, tick counter, current arena, alarm countdown, script
// data), the arenas' floors, trees and ray casts, the object services (destroy, kill, delete,
// arena tracking, world boxes, sounds), the player's box and damage, and the other behaviours'
// per-object steps (fan lift, thrown items, pickups). The script runtime implements it; tests use
// a recording double. Object is the script object type (its fields carry the object's names).

#include "formats/geometry/Box.h"
#include "game/collision/Bsp.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Objects {
class QorObject;
}

namespace Qor::Game::Scripts {

template <class Object>
class IMotionRuntime {
public:
    using ObjectPtr = std::shared_ptr<Object>;

    virtual ~IMotionRuntime() = default;

    // Every live script object, newest first.
    virtual const std::vector<ObjectPtr>& Objects() const = 0;
    // The player's position as kept for the scripts (updated at the start of every tick).
    virtual Vector3 PlayerPosition() const = 0;
    // The position of the target chosen for the object being run: the player or a decoy.
    virtual Vector3 TargetPosition() const = 0;
    virtual std::int32_t LevelNumber() const = 0;
    // The number of 1/30 s ticks run so far.
    virtual std::int32_t TickCounter() const = 0;
    virtual const std::string& CurrentArena() const = 0;
    virtual void SetAlarmTicks(std::int32_t ticks) = 0;
    // The level script's bytes, where the script paths live.
    virtual Formats::ByteSpan ScriptData() const = 0;

    // The lowest height of the arena's geometry, -1000 when it has none.
    virtual float ArenaFloor(const std::string& arena) = 0;
    // The arena's collision tree; none when the arena has no collision.
    virtual std::shared_ptr<Collision::Bsp> GetArenaBsp(const std::string& arena) = 0;
    // The nearest hit of the segment against the active arenas.
    virtual std::optional<RayHit> Raycast(Vector3 from, Vector3 to) = 0;

    // Death by falling out of the world: the death script, else deletion.
    virtual void DestroyObject(Object& object) = 0;
    // Health to 0, then the death script or an explosion toward the direction (degrees).
    virtual void KillObject(Object& object, float direction) = 0;
    // Removes the object at once.
    virtual void DeleteObject(Object& object) = 0;
    virtual void UpdateObjectArena(Object& object) = 0;
    // The world box of the object's visible parts (its position without a model).
    virtual Formats::Box WorldBox(Object& object) = 0;
    // Flags 0 plays the sound once, positional.
    virtual void PlayObjectSound(Object& object, const std::string& name, std::int32_t flags) = 0;
    virtual void PlaySoundAt(const std::string& name, Vector3 point) = 0;

    virtual Formats::Box PlayerBox() const = 0;
    virtual void HurtPlayer(std::int32_t amount) = 0;

    // Fans::Push: the new vertical speed, NaN when no fan acts.
    virtual float FanPush(const std::string& arena, Vector3 point, float verticalSpeed, std::int32_t bits,
                          float dt) = 0;
    // Items::UpdateItem, the thrown-item step.
    virtual void UpdateItem(Object& object) = 0;
    // Items::UpdateSpinner, the pickup step.
    virtual void UpdateSpinner(Object& object) = 0;
};

// The runtime as the behaviours of a level see it.
using MotionRuntime = IMotionRuntime<Objects::QorObject>;

} // namespace Qor::Game::Scripts
