/*
 * Runs a single menu prompt as a whole screen. The constructor builds the fonts and the prompt;
 * each Update then fits the view, passes the input to the prompt, draws it and presents the frame.
 * The menu services and the presenter are held by reference, so both must outlive the screen.
 */
#include "game/flow/SavePromptScreen.h"

#include "game/flow/EngineLinks.h"
#include "game/run/Event.h"
#include "game/run/SaveGames.h"
#include "game/hud/Fonts.h"
#include "game/menu/SavePrompt.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"

namespace Qor::Game::Flow {

SavePromptScreen::SavePromptScreen(Menu::Ui& ui, Menu::FramePresenter& presenter, SaveGame save, std::string defaultName)
    : m_ui(ui), m_presenter(presenter) {
    Level::RendererTarget target(ui.GetRenderer());
    auto fonts = std::make_shared<Menu::Fonts>(target, *ui.MenuArchive, nullptr, ui.ModImages());
    m_prompt = std::make_shared<Menu::SavePrompt>(ui, std::move(fonts), SaveGames(ui.UserFolder), std::move(save),
                                                  defaultName);
}

SavePromptScreen::~SavePromptScreen() = default;

std::int32_t SavePromptScreen::Update(float step, const std::string* capture) {
    m_ui.View->Fit();
    m_prompt->Update(m_ui.GetInput(), step);
    m_prompt->Draw();
    m_presenter.Present(capture);
    // Tested after the present, so the frame that finishes the prompt is still shown.
    return m_prompt->IsDone() ? static_cast<std::int32_t>(Event::Play) : 0;
}

bool SavePromptScreen::IsTextEntryActive() {
    return m_prompt->IsTyping() && !m_prompt->IsDone();
}

} // namespace Qor::Game::Flow
