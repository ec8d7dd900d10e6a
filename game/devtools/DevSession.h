#pragma once
// The developer session the menu services hold for the whole run: the process's log ring whose
// last lines the console shows, the frame's section timings (what the performance log and the
// overlay read), the console's command history, the overlay switch, the three cheat switches the
// console sets and a request to open the console that the frame loop takes.

#include "game/devtools/CommandHistory.h"
#include "game/devtools/FrameTimings.h"

#include <cstdint>
#include <memory>

namespace Qor::Engine::Diagnostics {
class LogRing;
}

namespace Qor::Game::DevTools {

class DevSession {
public:
    // The lines the process's log ring keeps.
    static constexpr std::int32_t LogCapacity = 500;

    // Over the given ring, with new timings and an empty history.
    explicit DevSession(Engine::Diagnostics::LogRing& log);
    // Over the process's ring, installed with LogCapacity on first use.
    static std::shared_ptr<DevSession> Create();

    Engine::Diagnostics::LogRing& Log;
    // Filled by the profile scopes of the screens and the frame loop, closed once a frame.
    FrameTimings Timings;
    std::shared_ptr<CommandHistory> History;
    std::int32_t Overlay = 0;
    std::int32_t God = 0;
    std::int32_t Noclip = 0;
    std::int32_t OneHit = 0;
    bool OpenConsole = false;
};

// The session's timings; none without a session, so that a scope given them times nothing.
inline FrameTimings* TimingsOf(DevSession* session) {
    return session != nullptr ? &session->Timings : nullptr;
}

} // namespace Qor::Game::DevTools
