#pragma once
// The screen that offers to save the run before the last level: the menu's save-name prompt on
// its own, on the menu canvas. It plays the level once the prompt is done.

#include "game/run/IScreen.h"
#include "game/run/SaveGame.h"

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
class FramePresenter;
class SavePrompt;
class Ui;
} // namespace Qor::Game::Menu

namespace Qor::Game::Flow {

class SavePromptScreen final : public IScreen {
public:
    // Asks whether to save the game and under which name (the default one to start with); the
    // prompt writes it into the saved games of the menu services' user folder.
    SavePromptScreen(Menu::Ui& ui, Menu::FramePresenter& presenter, SaveGame save, std::string defaultName);
    ~SavePromptScreen() override;

    std::int32_t Update(float step, const std::string* capture) override;
    std::vector<std::string> Describe() override { return {"save prompt"}; }
    bool IsTextEntryActive() override;
    void Leave() override {}

private:
    Menu::Ui& m_ui;
    Menu::FramePresenter& m_presenter;
    std::shared_ptr<Menu::SavePrompt> m_prompt;
};

} // namespace Qor::Game::Flow
