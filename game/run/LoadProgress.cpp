/*
 * Passes loading progress to a sink, thinned out by a clock that tests or callers can replace.
 */
#include "game/run/LoadProgress.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace Qor::Game::Flow {

namespace {

LoadProgress::Clock SteadyClockFromNow() {
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // The clock counts in units of 100 nanoseconds, so one millisecond is 10000.
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100);
    };
}

} // namespace

LoadProgress::LoadProgress(Sink sink) : LoadProgress(std::move(sink), SteadyClockFromNow()) {}

LoadProgress::LoadProgress(Sink sink, Clock clock) : SinkTo(std::move(sink)), Now(std::move(clock)) {}

void LoadProgress::Report(float fraction) {
    const std::int64_t now = Now();
    // The first report always passes; later ones inside the interval are dropped, not kept for
    // afterwards.
    if (Reported && now - LastReport < MinimumInterval)
        return;
    LastReport = now;
    Reported = true;
    SinkTo(std::clamp(fraction, 0.0f, 1.0f));
}

} // namespace Qor::Game::Flow
