#pragma once
// Facts about this build and its SDL, and the frame limiter's wait.

#include <cstdint>
#include <string>

namespace Qor::Engine::Platform {

// The platform number the renderer chooses its GPU back ends by: 0 Windows, 1 this Linux build.
std::int32_t CurrentPlatform();

// The linked SDL version as "major.minor.patch".
std::string SdlVersionText();

// Ticks (100 ns) left to wait so that a frame that took the given ticks lasts 1 / rate seconds;
// 0 for a rate of 0 or less and for frames that already took that long.
std::int64_t FrameWaitTicks(std::int64_t ticksTaken, std::int32_t rate);

} // namespace Qor::Engine::Platform
