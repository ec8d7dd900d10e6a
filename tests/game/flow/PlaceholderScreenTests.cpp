// The stand-ins of the screens not built yet: their events for the menu keys, their frame and
// their name.

#include "engine/platform/Input.h"
#include "game/flow/PlaceholderScreen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Qor::Engine::Platform::MenuKey;
using Qor::Game::Flow::PlaceholderScreen;

// Accept and Back both give event 2; another key or no key gives 0.
TEST(PlaceholderScreenTests, MenuKeysGiveFixedEvents) {
    struct Case {
        std::optional<MenuKey> Key;
        std::int32_t Event;
    };
    const Case cases[] = {
        {MenuKey::Accept, 2}, {MenuKey::Back, 2}, {std::nullopt, 0}, {MenuKey::Up, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Event);
        Qor::Engine::Platform::Input input;
        std::vector<std::optional<std::string>> frames;
        // A null capture is recorded as nullopt, which keeps "no capture asked for" apart from an
        // empty path.
        auto present = [&](const std::string* capture) {
            frames.push_back(capture ? std::optional<std::string>(*capture) : std::nullopt);
        };
        auto screen = PlaceholderScreen::Other("stream ride", input, present);
        // The key has to be pressed before Update, which is the call that turns it into an event.
        if (c.Key) {
            input.PressMenuKey(*c.Key);
        }
        const std::string picture = "shot.bmp";
        EXPECT_EQ(screen->Update(1.0f / 60.0f, &picture), c.Event);
        // Exactly one frame is presented per Update, with the capture path passed through, whether
        // or not the call gives an event.
        EXPECT_EQ(frames, (std::vector<std::optional<std::string>>{picture}));
        EXPECT_EQ(screen->Describe(), (std::vector<std::string>{"stream ride"}));
        EXPECT_FALSE(screen->IsTextEntryActive());
    }
}

} // namespace
} // namespace Qor::Tests
