/*
 * Reports the platform number and SDL version and works out the frame limiter's wait.
 */
#include "engine/platform/PlatformInfo.h"

#include <SDL3/SDL_version.h>
#include <fmt/format.h>

namespace Qor::Engine::Platform {
namespace {

constexpr std::int32_t kLinuxPlatform = 1;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

} // namespace

std::int32_t CurrentPlatform() {
    return kLinuxPlatform;
}

std::string SdlVersionText() {
    int v = SDL_GetVersion();
    // SDL packs the version into one decimal number: 3002010 gives 3.2.10.
    return fmt::format("{}.{}.{}", v / 1000000, (v / 1000) % 1000, v % 1000);
}

std::int64_t FrameWaitTicks(std::int64_t ticksTaken, std::int32_t rate) {
    if (rate <= 0) {
        return 0;
    }
    // Rate 60 gives 166,666 ticks; after 100,000 taken, 66,666 remain.
    std::int64_t frame = kTicksPerSecond / rate;
    return ticksTaken >= frame ? 0 : frame - ticksTaken;
}

} // namespace Qor::Engine::Platform
