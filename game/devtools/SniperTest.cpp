/*
 * Plays out a sniper situation from the command-line options, one step at a time: a strike scene
 * that needs no sniper option, then sniper mode and virtual key holds timed from its start.
 */
#include "game/devtools/SniperTest.h"

#include "engine/platform/Input.h"
#include "game/player/Scope.h"
#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"

namespace Qor::Game {

SniperTest::SniperTest(const ViewerOptions& options) : m_options(&options) {}

void SniperTest::Update(Yelt::Yelt& player, Scripts::ScriptRuntime& runtime, Engine::Platform::Input& input, float t) {
    const ViewerOptions& options = *m_options;
    if (options.Strike && t >= StrikeStart && !m_strikeDone) {
        m_strikeDone = true;
        runtime.PlayStrikeScene(StrikeKind, *options.Strike);
    }
    if (!options.Sniper)
        return;
    if (!m_started) {
        // Waits for the ground: sniper mode starts only there.
        if (t < SniperStart || !player.on_ground)
            return;
        player.EnterSniperMode();
        if (player.scope) {
            player.scope->zoom = options.Sniper->first;
            player.scope->pitch = options.Sniper->second;
        }
        m_startTime = t;
        m_started = true;
    }
    // Both holds count from the real start, so a late landing shifts them: started at 0.5 s with a
    // Zoom of 2, ZoomIn stays held until 2.5 s. Writing 0 afterwards is what releases it.
    const float elapsed = t - m_startTime;
    using Engine::Platform::Action;
    input.SetVirtualHold(Action::ZoomIn, elapsed < options.Zoom ? 1 : 0);
    const bool fire = options.Fire || (options.SniperFire && elapsed >= FireFrom && elapsed < FireUntil);
    input.SetVirtualHold(Action::Fire, fire ? 1 : 0);
}

} // namespace Qor::Game
