#pragma once
// The objects' built-in behaviours: the state machine that opens and closes the doors between
// arenas, run for each door once per tick before its script. A door opens when the player comes
// nearer than its distance and closes when the player goes away, plays its two animations and
// four sounds, shows the arena behind it while it opens, shows and hides its lock and hatch
// parts, and can let the player and shots through while it is open. Scripts configure a door
// through its fields (animations, sounds, distance and state bits).

#include "game/objects/QorObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qor::Game::Scripts {

class IBehaviourRuntime;

class ObjectBehaviors {
public:
    // DoorState bits.
    static constexpr std::int32_t DoorOpen = 0x01;
    static constexpr std::int32_t DoorOpening = 0x02;
    static constexpr std::int32_t DoorClosing = 0x04;
    static constexpr std::int32_t DoorClosed = 0x08;
    // The door's no-solid flag follows the open bit.
    static constexpr std::int32_t DoorPassableWhenOpen = 0x10;
    static constexpr std::int32_t DoorStaysOpen = 0x20;
    // Locked: the door does not open, and a closed door shows its lock parts unless
    // DoorLockHidden is set too.
    static constexpr std::int32_t DoorLocked = 0x40;
    static constexpr std::int32_t DoorKeptWhileClosing = 0x80;
    static constexpr std::int32_t DoorLockHidden = 0x100;

    explicit ObjectBehaviors(IBehaviourRuntime& runtime) : runtime(runtime) {}

    // Once, when a connector is spawned: closed, with its lock and hatch parts found by name.
    void SetUpDoor(Objects::QorObject& door);
    // The per-tick step.
    void UpdateDoor(Objects::QorObject& door);
    // Turns the door to face the other way: its two arenas change places.
    void FlipDoor(Objects::QorObject& door);
    // A one-shot at the door; an empty name or "NONE" plays nothing.
    void PlayDoorSound(Objects::QorObject& door, const std::string& name);
    // Shows the arena behind an opening door when it is not shown yet.
    void ShowDoorArenas(Objects::QorObject& door);
    // Closes the door at once: its closing animation run to the end, no sound, parts unchanged.
    void CloseDoorNow(Objects::QorObject& door);

    IBehaviourRuntime& runtime;

private:
    // Plays the door animation of that slot from its start, not looping.
    void PlayDoorAnimation(Objects::QorObject& door, std::size_t slot);
    // Lock and hatch parts for the state.
    static void ShowDoorParts(Objects::QorObject& door, std::int32_t state);
    // The no-solid flag follows the open bit when the state's low byte asks for it.
    static void FollowOpenBit(Objects::QorObject& door, std::int32_t lowByte);
};

} // namespace Qor::Game::Scripts
