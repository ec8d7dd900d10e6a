#pragma once
// Present modes, numbered as SDL's, and the modes tried in turn for each setting.

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Engine::Render {

enum class VSync : std::int32_t { VSYNC = 0, IMMEDIATE = 1, MAILBOX = 2 };

// "VSYNC", "IMMEDIATE" or "MAILBOX"; "VSYNC" for any other value.
std::string VSyncName(VSync mode);
// IMMEDIATE falls back to MAILBOX then VSYNC, MAILBOX to VSYNC; anything else is VSYNC alone.
std::vector<VSync> VSyncFallbacks(VSync mode);

} // namespace Qor::Engine::Render
