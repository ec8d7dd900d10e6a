#pragma once
// The objects' built-in behaviours: the state machine that opens and closes the doors between
// arenas, run for each door once per tick before its script. Only the operations are here; the
// door logic comes with its own step and does nothing yet.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IMotionRuntime.h"

#include <string>

namespace Qor::Game::Scripts {

class ObjectBehaviors {
public:
    explicit ObjectBehaviors(MotionRuntime& runtime) : runtime(runtime) {}

    // Once, when a connector is spawned.
    void SetUpDoor(Objects::QorObject& door);
    // The per-tick step.
    void UpdateDoor(Objects::QorObject& door);
    // Turns the door to face the other way.
    void FlipDoor(Objects::QorObject& door);
    void PlayDoorSound(Objects::QorObject& door, const std::string& name);
    void ShowDoorArenas(Objects::QorObject& door);
    // Closes the door at once.
    void CloseDoorNow(Objects::QorObject& door);

    MotionRuntime& runtime;
};

} // namespace Qor::Game::Scripts
