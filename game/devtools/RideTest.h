#pragma once
// The ride test of the level screen: from the command line it teleports the player, kills or
// mounts named objects after a delay, and drives the bomber sequence (the hit that starts it, the
// player placed on the plane, one dropped bomb). Without its options it does nothing.

#include "game/run/ViewerOptions.h"

#include <cstdint>

namespace Qor::Engine::Platform {
class Input;
}
namespace Qor::Game::Yelt {
class Yelt;
}
namespace Qor::Game::Scripts {
class ScriptRuntime;
}

namespace Qor::Game {

class RideTest {
public:
    // The teleport's yaw.
    static constexpr float TeleportYaw = 90.0f;
    // The bomber starts this long after the delay, by a hit on this triangle group of this arena.
    static constexpr float BomberAfter = 1.0f;
    static constexpr const char* BomberArena = "DANT_5";
    static constexpr std::int32_t BomberGroup = 16;
    // The plane the player is put on, found by its type and its rideable flag.
    static constexpr const char* PlaneType = "XE";
    // Fire is held on this many steps: one press, one bomb.
    static constexpr std::int32_t FireSteps = 2;

    // The options are the level screen's and outlive the test.
    explicit RideTest(const ViewerOptions& options);

    // Once per fixed step, just after the sniper test; t is the level time in seconds.
    void Update(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Engine::Platform::Input& input, float t);
    // Writes the ride status: what the player rides and, on the bomber, its view, lock and bombs.
    void Status(const Scripts::ScriptRuntime& runtime) const;

private:
    void Setup(Scripts::ScriptRuntime& runtime);
    void UpdateBomber(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Engine::Platform::Input& input, float t,
                      bool bomb);
    void PlacePlayerOnPlane(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime);

    const ViewerOptions* m_options;
    bool m_started = false;
    bool m_bomberStarted = false;
    bool m_playerPlaced = false;
    std::int32_t m_fireCountdown = -1;
};

} // namespace Qor::Game
