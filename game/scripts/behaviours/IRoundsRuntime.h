#pragma once
// What the sniper rounds and the air strike use of the script runtime beyond object motion: the
// models of the current arena, spawned and explosion objects, the arenas' group hits, bullet
// impacts and box sweeps, the one-hit damage rule, blasts, the statistics, the strike scene,
// plain and tracking sounds, the level's place in the campaign and the height of an arena's
// geometry. The script runtime implements it; tests use a recording double.

#include "formats/geometry/Model.h"
#include "game/audio/SoundMixer.h"
#include "game/objects/QorObject.h"
#include "game/run/GameStats.h"
#include "game/scripts/behaviours/IMotionRuntime.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Qor::Game::Scripts {

class IRoundsRuntime : public MotionRuntime {
public:
    using ModelPtr = std::shared_ptr<const Formats::Model>;

    // The model of the type for the arena; none when the level has none.
    virtual ModelPtr FindModel(const std::string& arena, const std::string& type) = 0;
    // An object of the type at the point, owned by the controller of the current arena's state,
    // with no script; none when it cannot be made.
    virtual ObjectPtr SpawnOwnedObject(const std::string& type, Vector3 position, float yaw) = 0;
    virtual ObjectPtr SpawnExplosion(const std::string& arena, Vector3 point, float scale, float yaw,
                                     float heightAdd) = 0;
    // Reports a hit on the arena's triangle group; the group's answer (odd: the group shows the
    // hit as a spark).
    virtual std::int32_t GroupHitAt(const RayHit& hit, std::int32_t amount, std::int32_t mask,
                                    std::int32_t value) = 0;
    // A bullet impact at the point: sparks of the style and the sound (none when empty).
    virtual void Ricochet(Vector3 point, std::int32_t count, std::int32_t style, const std::string& sound) = 0;
    // The first hit of a box of the half extents swept through the active arenas.
    virtual std::optional<RayHit> SweepArenas(Vector3 from, Vector3 to, Vector3 halfExtents) = 0;
    // The damage that a hit of the amount does to the object (the one-hit rule).
    virtual std::int32_t OneHitDamageFor(Objects::QorObject& object, std::int32_t amount) = 0;
    // Items::Blast.
    virtual void Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t partMask, std::int32_t hitType,
                       const ObjectPtr& directHit, std::int32_t flag) = 0;
    virtual GameStats& Statistics() = 0;
    // Counts a kill of an object of the type.
    virtual void CountKill(const std::string& typeName) = 0;
    // Starts the strike cutscene of the kind (0 the bomber, else the diver) seen from the plane.
    virtual void PlayStrikeScene(std::int32_t kind, std::int32_t plane) = 0;
    // A sound that is not positional; its handle.
    virtual std::int32_t PlaySound(const std::string& name, Audio::PlayPolicy policy) = 0;
    // A sound placed every frame where the function says; its handle.
    virtual std::int32_t PlayTrackingSound(const std::string& name, std::function<Vector3()> position,
                                           Audio::PlayPolicy policy) = 0;
    // The level's position in the campaign order counted from 0; -1 outside the order.
    virtual std::int32_t LevelPosition() const = 0;
    // The highest vertex height of the arena in the level data; none when the arena is not found
    // or has no vertices.
    virtual std::optional<float> ArenaTop(const std::string& arena) const = 0;
};

} // namespace Qor::Game::Scripts
