/*
 * Turns the nanoseconds that scopes add to the counters into last and smoothed milliseconds at
 * each EndFrame. The readers return only closed frames, so they do not change while a frame is
 * being filled.
 */
#include "game/devtools/FrameTimings.h"

#include <algorithm>

namespace Qor::Game::DevTools {
namespace {

constexpr float SmoothingStep = 0.1f;

float Milliseconds(std::int64_t nanoseconds) {
    return static_cast<float>(static_cast<double>(nanoseconds) * 1000 / 1e9);
}

} // namespace

FrameTimings::FrameTimings(TimestampClock clock) : Clock(clock), PreviousEnd(clock()) {}

void FrameTimings::EndFrame() {
    const std::int64_t now = Clock();
    const std::int64_t frame = now - PreviousEnd;
    PreviousEnd = now;
    // A factor of 1 makes the first frame the starting value, instead of a slow climb from 0.
    // After that, a smoothed 10 ms followed by a 20 ms frame gives 11 ms.
    const float k = HasPrevious ? SmoothingStep : 1.0f;
    HasPrevious = true;
    for (std::size_t slot = 0; slot < Counters.size(); ++slot) {
        Last[slot] = Milliseconds(Counters[slot]);
        Smoothed[slot] += (Last[slot] - Smoothed[slot]) * k;
        Counters[slot] = 0;
    }
    LastFrame = Milliseconds(frame);
    SmoothedFrame += (LastFrame - SmoothedFrame) * k;
}

void FrameTimings::CopyLast(std::span<float, SectionCount> times) const {
    std::copy(Last.begin(), Last.end(), times.begin());
}

float FrameTimings::Fps() const {
    // The test avoids a division by zero before the first close.
    return SmoothedFrame > 0 ? 1000 / SmoothedFrame : 0;
}

} // namespace Qor::Game::DevTools
