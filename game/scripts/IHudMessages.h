#pragma once
// The HUD's on-screen message queue as the script runtime uses it: the level's timed texts, named
// by their entry in the menu's text archive. The HUD's messages implement it.

#include <cstdint>
#include <string_view>

namespace Qor::Game::Scripts {

class IHudMessages {
public:
    virtual ~IHudMessages() = default;
    // Queues the named text as a message of the kind for the duration in seconds; false, and
    // nothing queued, when the text is empty or absent.
    virtual bool Add(std::string_view name, std::int32_t kind, float duration) = 0;
};

} // namespace Qor::Game::Scripts
