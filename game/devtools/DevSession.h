#pragma once
// The developer session the menu services hold: the section timings of the current frame (what
// the performance log and the overlay read), the three cheat switches the console sets, and the
// log ring behind the developer record. The ring here is an in-memory placeholder of fixed
// capacity until the process log ring is installed by the game object.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace Qor::Game::DevTools {

class DevSession {
public:
    // Sections: 0 drawing, 1 the frame's render, 2 the player and cameras, 3 the scripts,
    // 4 sound, 5 spare.
    static constexpr std::size_t SectionCount = 6;
    static constexpr std::size_t LogCapacity = 500;

    DevSession();

    void AddTime(std::size_t section, double milliseconds);
    // Closes the frame: the sums move to the last frame's timings and start again at 0; the
    // smoothed values move a tenth of the way towards them (the first frame sets them), and the
    // time since the last close is the frame's time.
    void EndFrame();
    void AddLogLine(std::string_view line);

    std::array<double, SectionCount> Sections{};
    std::array<double, SectionCount> LastFrame{};
    std::array<float, SectionCount> Smoothed{};
    float FrameTime = 0;     // milliseconds between the last two closes
    float SmoothedFrame = 0; // milliseconds
    bool HasPrevious = false;
    std::int64_t PreviousEnd = 0; // nanoseconds of the last close, or of construction
    bool God = false;
    bool NoClip = false;
    bool OneHit = false;
    bool ConsoleOpenRequest = false;
    std::deque<std::string> Log;
};

// Adds the time from construction to destruction to one section of a session (none: untimed).
class ProfileScope {
public:
    ProfileScope(DevSession* session, std::size_t section);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    DevSession* m_session;
    std::size_t m_section;
    double m_start;
};

} // namespace Qor::Game::DevTools
