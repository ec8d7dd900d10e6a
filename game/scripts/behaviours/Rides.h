#pragma once
// The rides the player can mount: plain ride objects, the snowboard and the bomber. The record
// and its queries are complete; finding, mounting, steering and dismounting come with the rides'
// behaviour, so for now nothing is ever ridden.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IMotionRuntime.h"

#include <cstdint>
#include <memory>

namespace Qor::Game::Scripts {

class Bomber;
class Snowboard;

class Rides {
public:
    explicit Rides(MotionRuntime& runtime) : runtime(runtime) {}

    // Per tick: finds a ride, mounts and dismounts (not built yet).
    void Update();
    // After the ticks of a frame: copies the ride's place to the player or back (not built yet).
    void Sync();
    // Mounts the object as a plain ride, a snowboard or a bomber (not built yet).
    void Mount(Objects::QorObject& object);
    void MountBoard(Objects::QorObject& object);
    void MountBomber(Objects::QorObject& object);
    // The runtime calls it for every object it deletes: the player dismounts when the object is
    // the ride in use (not built yet).
    void Crash(Objects::QorObject& object);
    // True when the object is the ride in use.
    bool IsRiding(const Objects::QorObject& object) const { return ride && ride.get() == &object; }
    // True when the bomber's view hides the object; no bomber flies yet.
    bool IsInBomberView(const Objects::QorObject& object) const;

    // The object being ridden; empty while the player rides nothing.
    std::shared_ptr<Objects::QorObject> ride;
    // Set while the ride is a bomber.
    std::shared_ptr<Bomber> bomber;
    MotionRuntime& runtime;
    // Set while the ride is a snowboard.
    std::shared_ptr<Snowboard> board;
    // The handle of the "DUMMY" loop of a plain ride, 0 when none.
    std::int32_t plainRideSound = 0;
};

} // namespace Qor::Game::Scripts
