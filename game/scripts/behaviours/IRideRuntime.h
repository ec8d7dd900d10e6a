#pragma once
// What the rides use of the script runtime: the player and the sound mixer, the level's objects,
// the player's place as the runtime keeps it, the current arena, the alarm countdown, the script
// data where the board's path lives, ray casts against the active arenas, killing an object,
// hurting the player, world boxes and spawning a bomb. The script runtime implements it; tests
// use a recording double.

#include "formats/geometry/Box.h"
#include "game/audio/SoundMixer.h"
#include "game/player/Yelt.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

class IRideRuntime {
public:
    using ObjectPtr = std::shared_ptr<Objects::QorObject>;

    virtual ~IRideRuntime() = default;

    virtual Yelt::Yelt& Player() = 0;
    virtual Audio::SoundMixer& Mixer() = 0;
    // Every live script object, newest first.
    virtual const std::vector<ObjectPtr>& Objects() const = 0;
    // The player's position and yaw as kept for the scripts (updated at the start of every tick).
    virtual Vector3 PlayerPosition() const = 0;
    virtual float PlayerYaw() const = 0;
    virtual const std::string& CurrentArena() const = 0;
    virtual void SetAlarmTicks(std::int32_t ticks) = 0;
    // The level script's bytes, where the script paths live.
    virtual Formats::ByteSpan ScriptData() const = 0;

    // The nearest hit of the segment against the active arenas.
    virtual std::optional<RayHit> Raycast(Vector3 from, Vector3 to) = 0;
    // Health to 0, then the death script or an explosion toward the direction (degrees).
    virtual void KillObject(Objects::QorObject& object, float direction) = 0;
    virtual void HurtPlayer(std::int32_t amount) = 0;
    // The world box of the object's visible parts (its position without a model).
    virtual Formats::Box WorldBox(Objects::QorObject& object) = 0;
    // An object of the type in the current arena, without a script.
    virtual ObjectPtr SpawnObject(const std::string& type, Vector3 position, float yaw) = 0;

    // The live object behind an entry of the player's contact list; null for none of them.
    ObjectPtr ObjectOf(Yelt::ObjectRef ref) const;
};

inline IRideRuntime::ObjectPtr IRideRuntime::ObjectOf(Yelt::ObjectRef ref) const {
    if (ref == nullptr) {
        return nullptr;
    }
    for (const ObjectPtr& object : Objects()) {
        if (static_cast<const Collision::Solids::ISurface*>(object.get()) == ref) {
            return object;
        }
    }
    return nullptr;
}

} // namespace Qor::Game::Scripts
