#include "game/menu/PauseMenu.h"

#include "engine/platform/Input.h"
#include "game/flow/Event.h"
#include "game/menu/Ui.h"

namespace Qor::Game::Menu {

std::int32_t PauseMenu::Update(float) {
    if (!m_open)
        return 0;
    const Engine::Platform::Input& input = m_ui.GetInput();
    if (input.WasMenuKeyPressed(Engine::Platform::MenuKey::Back)) {
        m_open = false;
        return 0;
    }
    if (input.WasMenuKeyPressed(Engine::Platform::MenuKey::Accept)) {
        m_open = false;
        return static_cast<std::int32_t>(Flow::Event::MainMenu);
    }
    return 0;
}

} // namespace Qor::Game::Menu
