#pragma once
// What the script virtual machine needs of the level's script runtime: the banks of variables and
// flags that all objects share, the level's random generator, and the operations the opcode
// effects call. The shared banks are plain fields, so that the runtime keeps them under its own
// names; the operations are virtual, so that tests can run scripts against a small stand-in.

#include "game/scripts/vm/ScriptObject.h"
#include "runtime/math/Random.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Qor::Game::Scripts {

class IScriptRuntime {
public:
    // The state of one arena that its objects' scripts share.
    struct ArenaState {
        // Variable scope 1.
        std::array<float, 4> Variables{};
        // Flag scope 1.
        std::int32_t Flags = 0;
    };

    virtual ~IScriptRuntime() = default;

    // Sets the target that the effects of the object's coming run aim at.
    virtual void SelectTarget(ScriptObject& object) = 0;
    // The arena's shared state, created on first use and kept by the runtime while the level runs
    // (the machine keeps references into it only for the instruction being executed).
    virtual std::shared_ptr<ArenaState> GetArenaState(const std::string& arena) = 0;

    // Variable scope 0.
    std::array<float, 4> GlobalVariables{};
    // Flag scope 0.
    std::int32_t GlobalFlags = 0;
    // Above 0 while an alarm runs.
    std::int32_t AlarmTicks = 0;
    // The level's generator, drawn by the script opcodes.
    Qor::Random Random;
};

} // namespace Qor::Game::Scripts
