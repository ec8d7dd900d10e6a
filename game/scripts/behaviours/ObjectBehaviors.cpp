/*
 * Moves a door through closed, opening, open and closing, held as bits in DoorState beside its
 * option bits. UpdateDoor first completes a movement whose animation has ended, then compares the
 * player's distance with DoorDistance and may start the next movement in the same tick. Part
 * visibility is worked out again from the state on each update, and the no-solid flag too when the
 * door asks for it. SetUpDoor has to run first, since it finds the lock and hatch parts that those
 * updates use.
 */
#include "game/scripts/behaviours/ObjectBehaviors.h"

#include "game/scripts/behaviours/IBehaviourRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"

namespace Qor::Game::Scripts {

namespace {

constexpr const char* kLockPart = "LOCK";
constexpr const char* kHatchPrefix = "HC";
constexpr const char* kSilent = "NONE";
// Door animation and sound slots.
constexpr std::size_t kOpeningAnimation = 0;
constexpr std::size_t kClosingAnimation = 1;
constexpr std::size_t kOpeningSound = 0;
constexpr std::size_t kClosingSound = 1;
constexpr std::size_t kOpenedSound = 2;
constexpr std::size_t kClosedSound = 3;
// The closing animation of CloseDoorNow runs at most this many ticks.
constexpr std::int32_t kMostCloseSteps = 1000;

// A door with no animation counts as finished, so it still reaches open or closed on the next
// update instead of sticking halfway.
bool AnimationFinished(const Objects::QorObject& door) {
    return !door.Animation || door.AnimationEndFrame == Objects::QorObject::AnimationFinished;
}

} // namespace

void ObjectBehaviors::SetUpDoor(Objects::QorObject& door) {
    // Overwrites the whole state, so option bits such as DoorLocked have to be set after this
    // call.
    door.DoorState = DoorClosed;
    door.LockParts = 0;
    door.HatchParts = 0;
    if (!door.Model) {
        return;
    }
    for (std::size_t i = 0; i < door.Model->Parts.size(); ++i) {
        const std::string& name = door.Model->Parts[i]->Name;
        const std::uint32_t bit = Objects::QorObject::PartBit(static_cast<std::int32_t>(i));
        if (name == kLockPart) {
            door.LockParts |= bit;
        } else if (name.starts_with(kHatchPrefix)) {
            door.HatchParts |= bit;
        }
    }
}

void ObjectBehaviors::FlipDoor(Objects::QorObject& door) {
    std::swap(door.Arena, door.Connects);
    door.Yaw += 180;
    // One subtraction is enough for a yaw that starts in [0, 360): 270 becomes 450, then 90.
    if (door.Yaw >= 360) {
        door.Yaw -= 360;
    }
}

void ObjectBehaviors::PlayDoorSound(Objects::QorObject& door, const std::string& name) {
    if (!name.empty() && name != kSilent) {
        runtime.PlayObjectSound(door, name, 0);
    }
}

// Shows at most one arena per call; Arena gets its turn only when Connects is empty or already
// shown.
void ObjectBehaviors::ShowDoorArenas(Objects::QorObject& door) {
    if (!door.Connects.empty() && !runtime.IsArenaShown(door.Connects)) {
        runtime.ShowArena(door.Connects);
    } else if (!door.Arena.empty() && !runtime.IsArenaShown(door.Arena)) {
        runtime.ShowArena(door.Arena);
    }
}

void ObjectBehaviors::UpdateDoor(Objects::QorObject& door) {
    // After the flip Arena is the player's side and Connects the side beyond the door.
    if (door.Arena != runtime.CurrentArena() && door.Connects == runtime.CurrentArena()) {
        FlipDoor(door);
    }
    std::int32_t s = door.DoorState;
    if ((s & DoorOpening) != 0 && AnimationFinished(door)) {
        PlayDoorSound(door, door.DoorSounds[kOpenedSound]);
        // 0x70 keeps the passable, stays-open and locked bits: 0x12 becomes 0x11.
        s = (s & 0x70) | DoorOpen;
    } else if ((s & DoorClosing) != 0 && AnimationFinished(door)) {
        PlayDoorSound(door, door.DoorSounds[kClosedSound]);
        // The empty name hides the second arena.
        runtime.ShowArena({});
        s = (s & 0xF0) | DoorClosed;
    }

    // The low byte leaves out DoorLockHidden, so a door that starts to move below loses that bit,
    // while one at rest keeps it through s.
    const std::int32_t d = s & 0xFF;
    const float distance = Vector3::Distance(door.Position, runtime.PlayerPosition());
    // A distance equal to DoorDistance counts as away, so the closing and opening tests can't both
    // hold.
    const bool away = door.DoorDistance <= distance;
    // A door that is still opening passes this test too and turns back at once. DoorLocked does
    // not prevent closing.
    if (away && (d & (DoorClosing | DoorClosed | DoorStaysOpen)) == 0) {
        PlayDoorAnimation(door, kClosingAnimation);
        PlayDoorSound(door, door.DoorSounds[kClosingSound]);
        door.DoorState = (d & 0xD0) | DoorClosing;
        ShowDoorParts(door, door.DoorState);
        FollowOpenBit(door, door.DoorState);
        return;
    }
    if (door.DoorDistance > distance && (d & (DoorOpen | DoorOpening | DoorLocked)) == 0) {
        PlayDoorAnimation(door, kOpeningAnimation);
        PlayDoorSound(door, door.DoorSounds[kOpeningSound]);
        ShowDoorArenas(door);
        // Drops the old movement bits and keeps the options: a closed passable door goes from 0x18
        // to 0x12.
        door.DoorState = (d & 0xB0) | DoorOpening;
        ShowDoorParts(door, door.DoorState);
        FollowOpenBit(door, door.DoorState);
        return;
    }
    door.DoorState = s;
    ShowDoorParts(door, s);
    FollowOpenBit(door, d);
}

void ObjectBehaviors::CloseDoorNow(Objects::QorObject& door) {
    if ((door.DoorState & (DoorClosed | DoorStaysOpen)) != 0) {
        return;
    }
    PlayDoorAnimation(door, kClosingAnimation);
    // Runs the animation in tick-sized steps within this call; the limit ends the loop if the
    // animation never finishes.
    for (std::int32_t step = 0; step < kMostCloseSteps && !AnimationFinished(door); ++step) {
        door.AdvanceAnimation(TickSeconds);
    }
    // Only the state changes here; the next UpdateDoor brings the lock and hatch parts into line.
    door.DoorState = (door.DoorState & 0xF0) | DoorClosed;
}

void ObjectBehaviors::PlayDoorAnimation(Objects::QorObject& door, std::size_t slot) {
    door.PlayAnimation(runtime.GetAnimation(door, door.DoorAnimations[slot]), 0);
}

void ObjectBehaviors::ShowDoorParts(Objects::QorObject& door, std::int32_t state) {
    if ((state & DoorClosed) != 0) {
        const std::uint32_t hidden = door.HiddenParts | door.HatchParts;
        // Both bits are masked, then compared with DoorLocked alone: 0x48 shows the lock, 0x148
        // does not.
        const bool lockShown = (state & (DoorLocked | DoorLockHidden)) == DoorLocked;
        door.HiddenParts = lockShown ? hidden & ~door.LockParts : hidden | door.LockParts;
    } else {
        // Open or moving, the door hides its lock and shows its hatch; other hidden parts stay as
        // they were.
        door.HiddenParts = (door.HiddenParts | door.LockParts) & ~door.HatchParts;
    }
}

void ObjectBehaviors::FollowOpenBit(Objects::QorObject& door, std::int32_t lowByte) {
    if ((lowByte & DoorPassableWhenOpen) == 0) {
        return;
    }
    // Only the open bit counts, so the door stays solid while opening and is solid again as soon
    // as it starts to close.
    if ((lowByte & DoorOpen) != 0) {
        door.Flags |= Objects::QorObject::NoSolidFlag;
    } else {
        door.Flags &= ~Objects::QorObject::NoSolidFlag;
    }
}

} // namespace Qor::Game::Scripts
