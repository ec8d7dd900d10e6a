#include "game/menu/SavePrompt.h"

#include "game/flow/SaveGames.h"

namespace Qor::Game::Menu {

SavePrompt::SavePrompt(Ui& ui, std::shared_ptr<Fonts> fonts, std::string userFolder, Flow::SaveGame save,
                       std::string defaultName)
    : m_ui(ui), m_fonts(std::move(fonts)), m_userFolder(std::move(userFolder)), m_save(std::move(save)),
      m_name(std::move(defaultName)) {}

void SavePrompt::Update(Engine::Platform::Input&, float) {
    if (m_finished)
        return;
    m_saved = Flow::SaveGames(m_userFolder).Write(m_name, m_save);
    m_finished = true;
}

} // namespace Qor::Game::Menu
