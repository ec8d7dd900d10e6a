#pragma once
// One screen of the game: the frame loop updates the current screen once per frame and the game
// object replaces it when it returns an event. Screens never switch screens themselves.

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Game::Flow {

class IScreen {
public:
    // Releases the screen's own objects; the screen switch has already called Leave and released
    // the renderer resources made after the start-up mark.
    virtual ~IScreen() = default;
    // One frame: input, simulation, drawing and presenting. A capture request (null for none)
    // names the file this frame's picture is saved to. Returns 0 to stay, else an Event value.
    virtual std::int32_t Update(float step, const std::string* capture) = 0;
    // Status lines for the developer overlay.
    virtual std::vector<std::string> Describe() = 0;
    // True while the screen wants typed text (the frame loop then starts text input).
    virtual bool IsTextEntryActive() = 0;
    // The screen is about to be replaced or the game is ending: stop music, videos and sounds.
    virtual void Leave() = 0;
};

} // namespace Qor::Game::Flow
