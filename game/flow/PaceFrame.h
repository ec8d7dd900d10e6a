#pragma once
// The frame limiter: sleeps away the rest of the frame period when the display does not pace the
// loop.

#include <cstdint>
#include <functional>

namespace Qor::Game::Flow {

// Sleeps the given nanoseconds; SDL's precise delay by default.
using FrameDelay = std::function<void(std::uint64_t nanoseconds)>;
void PreciseDelay(std::uint64_t nanoseconds);

// Waits until a frame that took elapsedTicks (100 ns) lasts 1 / fps seconds; nothing for an fps
// below 1 or a frame that already took that long.
void PaceFrame(std::int64_t elapsedTicks, std::int32_t fps, const FrameDelay& delay = PreciseDelay);

} // namespace Qor::Game::Flow
