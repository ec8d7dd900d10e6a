#pragma once
// The in-level save-name prompt. Placeholder until the prompt's pages are built: its first frame
// writes the saved game under the default name and finishes, so there is no name to type.

#include "game/flow/SaveGame.h"

#include <memory>
#include <string>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Menu {

class Fonts;
class Ui;

class SavePrompt {
public:
    SavePrompt(Ui& ui, std::shared_ptr<Fonts> fonts, std::string userFolder, Flow::SaveGame save,
               std::string defaultName);

    void Update(Engine::Platform::Input& input, float dt);
    void Draw() {}

    bool Finished() const { return m_finished; }
    bool Saved() const { return m_saved; }
    bool IsTypingName() const { return false; }
    const std::string& Name() const { return m_name; }

private:
    Ui& m_ui;
    std::shared_ptr<Fonts> m_fonts;
    std::string m_userFolder;
    Flow::SaveGame m_save;
    std::string m_name;
    bool m_finished = false;
    bool m_saved = false;
};

} // namespace Qor::Game::Menu
