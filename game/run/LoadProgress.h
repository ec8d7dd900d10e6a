#pragma once
// The sink a level screen's construction reports its progress to: forwards fractions clamped to
// 0-1 to the loading screen, at most one every 0.1 s (the first always), so drawing the loading
// frames does not slow the load down.

#include <cstdint>
#include <functional>

namespace Qor::Game::Flow {

class LoadProgress {
public:
    using Sink = std::function<void(float fraction)>;
    // Ticks of 100 ns since the progress was made.
    using Clock = std::function<std::int64_t()>;

    // Uses the steady clock, started now.
    explicit LoadProgress(Sink sink);
    LoadProgress(Sink sink, Clock clock);

    void Report(float fraction);

private:
    static constexpr std::int64_t MinimumInterval = 1'000'000; // 0.1 s in 100 ns ticks

    Sink SinkTo;
    Clock Now;
    std::int64_t LastReport = 0;
    bool Reported = false;
};

} // namespace Qor::Game::Flow
