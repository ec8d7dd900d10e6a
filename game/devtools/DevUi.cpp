/*
 * Runs the console ahead of the screen and decides whether the screen may see the frame's input.
 */
#include "game/devtools/DevUi.h"

#include "engine/platform/Input.h"

namespace Qor::Game::DevTools {

bool DevUi::RouteInput(Engine::Platform::Input& input, float dt) {
    using Engine::Platform::ConsoleKey;
    if (input.ConsoleKeys.contains(ConsoleKey::Overlay) && ToggleOverlay) {
        ToggleOverlay();
    }
    const bool toggled = input.ConsoleKeys.contains(ConsoleKey::Toggle);
    const bool wasOpen = Console->Update(input, dt) == 1;
    // The toggle counts by itself because Update reports the state before the press, so the
    // opening frame would otherwise reach the screen.
    if (!toggled && !wasOpen) {
        return false;
    }
    input.BeginFrame();
    return true;
}

void DevUi::RunPending(const std::optional<std::string>& line) {
    if (!line || ConsoleOptionDone) {
        return;
    }
    // Set before submitting, so a command that leads back here cannot submit the line twice.
    ConsoleOptionDone = true;
    Console->IsOpen = Console->IsOpen == 1 ? 0 : 1;
    Console->Submit(*line);
}

} // namespace Qor::Game::DevTools
