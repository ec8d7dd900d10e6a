#pragma once
// The rides the player can mount: plain ride objects that he walks around with, the snowboard and
// the bomber. Each tick Update finds a ride among the objects the player touches, mounts it, runs
// a plain ride and dismounts when the ride object stops being rideable, dies or is deleted. The
// board and the bomber install the player's ride controller, which runs them at the player's step.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IRideRuntime.h"

#include <cstdint>
#include <memory>

namespace Qor::Game::Scripts {

class Bomber;
class Snowboard;

class Rides {
public:
    // Flags of a ride object.
    static constexpr std::uint32_t RideableFlag = 0x2000000;
    static constexpr std::uint32_t LockedFlag = 0x4000000;
    static constexpr std::uint32_t MountedFlag = 0x80000;
    static constexpr std::uint32_t AlarmFlag = 0x1;
    static constexpr std::uint32_t BomberViewFlag = 0x10;
    // The player's loss when a ride other than the board is deleted under him.
    static constexpr std::int32_t CrashDamage = 50;

    explicit Rides(IRideRuntime& runtime);
    ~Rides();

    // Per tick: finds a ride, or runs or ends the one in use.
    void Update();
    // Mounts the first rideable object of the player's contact list.
    void FindRide();
    // Mounts the object as a plain ride whatever its type, making it rideable first.
    void Mount(Objects::QorObject& object);
    void MountBoard(Objects::QorObject& object);
    void MountBomber(Objects::QorObject& object);
    // The plain ride's tick: it follows the player, animates while he moves, loops its sound and
    // raises the alarm while he fires.
    void PlainRideStep();
    // After the ticks of a runtime update: the plane carries the player, or a plain ride follows him.
    void Sync();
    void Dismount();
    // The runtime calls it for every object it deletes: the player dismounts when the object is
    // the ride in use, and loses 50 health unless it was a board.
    void Crash(Objects::QorObject& object);
    // True when the object is the ride in use.
    bool IsRiding(const Objects::QorObject& object) const { return ride && ride.get() == &object; }
    // True when the bomber's view has closed in on the object: the runtime hides the plane.
    bool IsInBomberView(const Objects::QorObject& object) const;

    // The object being ridden; empty while the player rides nothing.
    std::shared_ptr<Objects::QorObject> ride;
    // Set while the ride is a bomber.
    std::shared_ptr<Bomber> bomber;
    IRideRuntime& runtime;
    // Set while the ride is a snowboard.
    std::shared_ptr<Snowboard> board;
    // The handle of the "DUMMY" loop of a plain ride, 0 when none.
    std::int32_t plainRideSound = 0;

private:
    void MountPlain(Objects::QorObject& object);
};

} // namespace Qor::Game::Scripts
