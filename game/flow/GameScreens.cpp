/*
 * Builds the screens of a run on request, a new object for each call, over one set of menu
 * services, one run state and one frame presenter. Some screens get callbacks that lead back
 * through this factory to the presenter, so the factory must outlive them. The level screen comes
 * from a maker passed in at construction.
 */
#include "game/flow/GameScreens.h"

#include "game/fall/FallScreen.h"
#include "game/flow/EngineLinks.h"
#include "game/flow/LoadingScreen.h"
#include "game/flow/SavePromptScreen.h"
#include "game/menu/EndMovie.h"
#include "game/menu/MainMenu.h"
#include "game/menu/StatsScreen.h"
#include "game/menu/Ui.h"
#include "game/stream/StreamScreen.h"
#include "runtime/core/Exceptions.h"

#include <fmt/format.h>

namespace Qor::Game::Flow {

// The menu services and the presenter are held by reference and must outlive the factory; the run
// state is shared.
GameScreens::GameScreens(Menu::Ui& ui, std::shared_ptr<GameState> runState, Menu::FramePresenter& presenter,
                         LevelMaker level)
    : m_ui(ui), m_runState(std::move(runState)), m_saves(ui.UserFolder), m_presenter(presenter),
      m_level(std::move(level)) {}

std::shared_ptr<IScreen> GameScreens::MainMenu(std::int32_t page, std::string line) {
    // The page number is cast without a range check, so callers must pass a value of MenuPage.
    return std::make_shared<Menu::MainMenu>(
        m_ui, *m_runState, m_saves, static_cast<Menu::MenuPage>(page),
        [this](const std::string* capture) { m_presenter.Present(capture); }, std::move(line));
}

std::shared_ptr<IScreen> GameScreens::Statistics(StatsPages pages, std::optional<std::int32_t> phase) {
    // Stays empty without a phase, which leaves the choice of the first one to the screen.
    std::optional<Menu::StatsScreen::Phase> start;
    if (phase) {
        start = static_cast<Menu::StatsScreen::Phase>(*phase);
    }
    return std::make_shared<Menu::StatsScreen>(m_ui, *m_runState, m_saves, pages, start,
                                               [this](const std::string* capture) { m_presenter.Present(capture); });
}

std::shared_ptr<IScreen> GameScreens::EndMovie() {
    return std::make_shared<Menu::EndMovie>(m_ui, m_presenter);
}

std::shared_ptr<IScreen> GameScreens::Fall(const ViewerOptions& options) {
    auto screen = std::make_shared<Game::Fall::FallScreen>(m_ui, *m_runState, options);
    // Passes a failed capture of the fall on to the presenter, which the other screens here reach
    // directly or through their present callback.
    screen->CaptureFailed = [this](const std::string& failure) { m_presenter.RecordFailure(failure); };
    return screen;
}

std::shared_ptr<IScreen> GameScreens::Stream(std::int32_t health, std::shared_ptr<Stream::WatcomRandom> random) {
    // The level is read from the run state now, so it must be set before this call.
    return std::make_shared<Stream::StreamScreen>(m_ui, m_runState->Level, health, std::move(random));
}

std::shared_ptr<ILevelScreen> GameScreens::Level(const ViewerOptions& options, LoadProgress& progress) {
    // An empty maker is allowed at construction and matters only when a level is asked for.
    if (!m_level) {
        throw Qor::InvalidOperationException("No level screen to play");
    }
    return m_level(options, progress);
}

std::unique_ptr<ILoadingScreen> GameScreens::Loading(std::int32_t level) {
    return std::make_unique<LoadingScreen>(m_ui, level);
}

std::shared_ptr<IScreen> GameScreens::SavePrompt(const SaveGame& save, const std::string& defaultName) {
    return std::make_shared<SavePromptScreen>(m_ui, m_presenter, save, defaultName);
}

} // namespace Qor::Game::Flow
