/*
 * Passes the unused part of a frame's period to a delay function, which callers can replace.
 */
#include "game/flow/PaceFrame.h"

#include "engine/platform/PlatformInfo.h"

#include <SDL3/SDL_timer.h>

namespace Qor::Game::Flow {

void PreciseDelay(std::uint64_t nanoseconds) {
    SDL_DelayPrecise(nanoseconds);
}

void PaceFrame(std::int64_t elapsedTicks, std::int32_t fps, const FrameDelay& delay) {
    const std::int64_t rest = Qor::Engine::Platform::FrameWaitTicks(elapsedTicks, fps);
    // Tested before the cast, which would turn a negative rest into an enormous wait. A rest of
    // 50,000 ticks becomes 5,000,000 ns, or 5 ms.
    if (rest > 0) {
        delay(static_cast<std::uint64_t>(rest) * 100);
    }
}

} // namespace Qor::Game::Flow
