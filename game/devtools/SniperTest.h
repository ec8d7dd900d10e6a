#pragma once
// The sniper test of the level screen: from the command line it enters sniper mode with a zoom
// and a pitch, holds the zoom key and fires, and it can start a strike scene, so a developer sees
// a sniper situation without playing up to it. Without its options it does nothing.

#include "game/run/ViewerOptions.h"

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

class SniperTest {
public:
    // The earliest start of the sniper mode and of the strike scene.
    static constexpr float SniperStart = 0.5f;
    static constexpr float StrikeStart = 1.0f;
    // With --sniper-fire, Fire is held over this stretch after the start (about six steps).
    static constexpr float FireFrom = 1.0f;
    static constexpr float FireUntil = 1.1f;
    // The strike scene's kind.
    static constexpr std::int32_t StrikeKind = 0;

    // The options are the level screen's and outlive the test.
    explicit SniperTest(const ViewerOptions& options);

    // Once per fixed step, near its start; t is the level time in seconds.
    void Update(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Engine::Platform::Input& input, float t);

private:
    const ViewerOptions* m_options;
    float m_startTime = 0;
    bool m_started = false;
    bool m_strikeDone = false;
};

} // namespace Qor::Game
