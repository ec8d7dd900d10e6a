#pragma once
// What the thrown items, the pickups, the blasts, the twisters, the doors and the end-of-level
// break-up use of the script runtime beyond what the rounds use: the player, the generator, the
// level's data and the shown arenas, part boxes and weak parts, the one-hit rule against a
// given health, the triangle groups that watch for hits, the camera shake, debris, arena
// animations, spawning from an object and loop sounds. The script runtime implements it.

#include "formats/geometry/Box.h"
#include "formats/geometry/ModelAnimation.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IRoundsRuntime.h"
#include "runtime/math/Random.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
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

class IBehaviourRuntime : public IRoundsRuntime {
public:
    using AnimationPtr = std::shared_ptr<const Formats::ModelAnimation>;

    // The player; none in a runtime made without one.
    virtual Yelt::Yelt* Player() = 0;
    // The player's yaw as kept for the scripts (updated at the start of every tick).
    virtual float PlayerYaw() const = 0;
    // The generator the scripts draw from.
    virtual Qor::Random& Random() = 0;
    // The level's data; none in a runtime made without a level.
    virtual Level::LevelData* LevelData() = 0;

    // Whether the arena is drawn: the current one, or the second one while it is shown.
    virtual bool IsArenaShown(const std::string& arena) const = 0;
    // Shows the arena beside the current one; an empty name hides the second arena.
    virtual void ShowArena(const std::string& arena) = 0;

    // A box of the object's model (a part's box) turned by the object's yaw, scaled and placed
    // at its position.
    virtual Formats::Box PartWorldBox(const Objects::QorObject& object, const Formats::Box& box) = 0;
    // The digit that follows the weak-part prefix in the part's name; 0 when it has none.
    virtual std::int32_t WeakPartNumber(const Objects::QorObject& object, std::int32_t part) = 0;
    // The damage a hit of the amount does to the object with that health (the one-hit rule).
    virtual std::int32_t OneHitDamage(const Objects::QorObject& object, std::int32_t amount, std::int32_t health) = 0;

    // Whether a hit flag or a hit script of the arena watches the triangle group.
    virtual bool WatchesGroupHits(const std::string& arena, std::int32_t group) = 0;
    // The centres of the group's triangles in the arena.
    virtual std::vector<Vector3> GroupTriangleCentres(const std::string& arena, std::int32_t group) = 0;
    // Reports a hit of the amount on the arena's triangle group.
    virtual void GroupHit(const std::string& arena, std::int32_t group, std::int32_t amount, std::int32_t kindMask,
                          std::int32_t value) = 0;

    virtual void RaiseShake(float amount) = 0;
    virtual void SpawnDebrisAt(const std::string& arena, Vector3 point) = 0;
    // The arena's model animation of that name; none when the arena has none.
    virtual AnimationPtr FindArenaAnimation(const std::string& arena, const std::string& name) = 0;
    // The model animation stored at a position of the script data; none for 0.
    virtual AnimationPtr GetAnimation(Objects::QorObject& object, std::int32_t position) = 0;
    // An object of the type at the point in the source's arena, with no script; none when it
    // cannot be made.
    virtual ObjectPtr SpawnFrom(const Objects::QorObject& source, const std::string& type, Vector3 position,
                                float yaw) = 0;
    // Replaces the object's loop sound; the new voice handle, 0 when nothing started.
    virtual std::int32_t SetLoopSound(Objects::QorObject& object, const std::string& name) = 0;
};

} // namespace Qor::Game::Scripts
