#pragma once
// Where a frame's time goes: five section counters that scopes fill during the frame, and per
// section the last closed frame's time and a smoothed time, with the same two for the whole frame.

#include "runtime/core/Stopwatch.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Qor::Game::DevTools {

// A monotonic clock in nanoseconds; tests pass their own to set every frame's length.
using TimestampClock = std::int64_t (*)();

class FrameTimings {
public:
    static constexpr std::int32_t SectionCount = 5;
    // The sections by slot, and their labels in the overlay and the performance log.
    static constexpr std::int32_t SceneSlot = 0;   // building the frame's scene and draw lists
    static constexpr std::int32_t RenderSlot = 1;  // the renderer's frame
    static constexpr std::int32_t PhysicsSlot = 2; // the player and camera steps
    static constexpr std::int32_t ScriptsSlot = 3; // the script runtime's tick
    static constexpr std::int32_t AudioSlot = 4;   // the sound mixer and the audio mixing
    static constexpr std::array<std::string_view, SectionCount> Labels{"scene", "render", "physics", "scripts",
                                                                       "audio"};

    explicit FrameTimings(TimestampClock clock = &Qor::Stopwatch::GetTimestamp);

    // Closes the frame: each counter becomes its section's last time and moves the smoothed time a
    // tenth of the way towards it (the first frame sets it), then starts again at 0; the time since
    // the previous close (or construction) does the same for the whole frame.
    void EndFrame();
    // The last closed frame's section times in slot order.
    void CopyLast(std::span<float, SectionCount> times) const;
    // 1000 over the smoothed frame time; 0 before any frame.
    float Fps() const;

    TimestampClock Clock;
    // Nanoseconds of the frame in progress.
    std::array<std::int64_t, SectionCount> Counters{};
    // Milliseconds.
    std::array<float, SectionCount> Smoothed{};
    std::array<float, SectionCount> Last{};
    std::int64_t PreviousEnd = 0;
    float SmoothedFrame = 0;
    bool HasPrevious = false;
    // Milliseconds between the last two closes.
    float LastFrame = 0;
};

} // namespace Qor::Game::DevTools
