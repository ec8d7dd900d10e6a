#pragma once
// The developer session the menu services hold: the section timings of the frame (what the
// performance log and the overlay read), the three cheat switches the console sets, and the log
// ring behind the developer record. The ring here is an in-memory placeholder of fixed capacity
// until the process log ring is installed by the game object.

#include "game/devtools/FrameTimings.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace Qor::Game::DevTools {

class DevSession {
public:
    static constexpr std::size_t LogCapacity = 500;

    void AddLogLine(std::string_view line);

    // Filled by the profile scopes of the screens and the frame loop, closed once a frame.
    FrameTimings Timings;
    bool God = false;
    bool NoClip = false;
    bool OneHit = false;
    bool ConsoleOpenRequest = false;
    std::deque<std::string> Log;
};

// The session's timings; none without a session, so that a scope given them times nothing.
inline FrameTimings* TimingsOf(DevSession* session) {
    return session != nullptr ? &session->Timings : nullptr;
}

} // namespace Qor::Game::DevTools
