/*
 * Shows a frame on each update and turns the Accept or Back key into the event number given at
 * construction. It keeps a reference to the input, which must therefore outlive the screen.
 */
#include "game/flow/PlaceholderScreen.h"

#include "engine/platform/Input.h"
#include "game/flow/Event.h"

namespace Qor::Game::Flow {

PlaceholderScreen::PlaceholderScreen(std::string name, const Engine::Platform::Input& input, Present present,
                                     std::int32_t acceptEvent, std::int32_t backEvent)
    : m_name(std::move(name)), m_input(input), m_present(std::move(present)), m_acceptEvent(acceptEvent),
      m_backEvent(backEvent) {}

std::shared_ptr<PlaceholderScreen> PlaceholderScreen::Other(std::string name, const Engine::Platform::Input& input,
                                                            Present present) {
    const auto menu = static_cast<std::int32_t>(Event::MainMenu);
    return std::make_shared<PlaceholderScreen>(std::move(name), input, std::move(present), menu, menu);
}

std::int32_t PlaceholderScreen::Update(float, const std::string* capture) {
    // Presenting comes before the keys are looked at, so a requested capture is also written on
    // the update that leaves the screen.
    m_present(capture);
    using Engine::Platform::MenuKey;
    // Accept wins when both keys are pressed in the same update.
    if (m_input.PressedMenuKeys.contains(MenuKey::Accept)) {
        return m_acceptEvent;
    }
    if (m_input.PressedMenuKeys.contains(MenuKey::Back)) {
        return m_backEvent;
    }
    // Zero stands for no key, so an event numbered 0 could not be told from it.
    return 0;
}

} // namespace Qor::Game::Flow
