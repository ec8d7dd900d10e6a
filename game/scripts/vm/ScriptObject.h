#pragma once
// The fields of a script-driven object that the virtual machine reads and writes: the script
// state it keeps between ticks, its variable and flag banks, and what the scopes reach through it
// (its arena, its partner, its door state). The names and types are those of the level's object
// model, so that the object model can take this record's place without touching the machine.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

struct ScriptObject {
    // The arena the object is in; variable and flag scope 1 reach that arena's state.
    std::string Arena;
    // Behaviour bits; bit 0x100000 marks a door, whose DoorState is flag scope 5.
    std::uint32_t Flags = 0;
    // Flag scope 2.
    std::int32_t ScriptFlags = 0;
    // Variable scope 2.
    std::array<float, 4> Variables{};
    // The partner whose variables and flags the scopes above 2 reach.
    std::shared_ptr<ScriptObject> Linked;
    // Set when the object has been removed; a dead object's script never runs.
    bool Dead = false;

    // Where the script starts on every tick; 0 stops it.
    std::int32_t Restart = 0;
    // Seconds left of a wait; 0 when none.
    float WaitTime = 0;
    // Where the script goes on once the wait has run out.
    std::int32_t WaitResume = 0;
    // The script the runtime starts when the object is killed; 0 none.
    std::int32_t DeathScript = 0;
    // Return positions of the open gosubs; the size is the gosub depth (0 to 4).
    std::vector<std::int32_t> GosubReturns;
    // The Restart saved by each open gosub; as long as GosubReturns.
    std::vector<std::int32_t> GosubRestarts;
    // One tick counter per gosub depth 0 to 4.
    std::array<float, 5> LevelTimers{};
    // Set when the object is hit; cleared when a step reaches the end of its frame.
    std::int32_t HitEvent = 0;
    // A door's state bits.
    std::int32_t DoorState = 0;
};

} // namespace Qor::Game::Scripts
