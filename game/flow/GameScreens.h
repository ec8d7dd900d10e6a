#pragma once
// The screens of a real run: the main menu, the loading screen, the statistics and briefing
// pages, the save prompt screen, the end movie, the fall and the stream ride over the menu
// services, and the level screen from the maker it is given. The main menu, the statistics pages
// and the fall write into the run state.

#include "game/run/GameState.h"
#include "game/run/SaveGames.h"
#include "game/run/ScreenFactory.h"

#include <functional>
#include <memory>

namespace Qor::Game::Menu {
class FramePresenter;
class Ui;
} // namespace Qor::Game::Menu

namespace Qor::Game::Flow {

class GameScreens final : public IScreenFactory {
public:
    // Builds the level screen of the options, reporting its load to the progress.
    using LevelMaker = std::function<std::shared_ptr<ILevelScreen>(const ViewerOptions&, LoadProgress&)>;

    GameScreens(Menu::Ui& ui, std::shared_ptr<GameState> runState, Menu::FramePresenter& presenter,
                LevelMaker level);

    std::shared_ptr<IScreen> MainMenu(std::int32_t page, std::string line) override;
    std::shared_ptr<IScreen> Statistics(StatsPages pages, std::optional<std::int32_t> phase) override;
    std::shared_ptr<IScreen> EndMovie() override;
    std::shared_ptr<IScreen> Fall(const ViewerOptions& options) override;
    std::shared_ptr<IScreen> Stream(std::int32_t health, std::shared_ptr<Stream::WatcomRandom> random) override;
    std::shared_ptr<ILevelScreen> Level(const ViewerOptions& options, LoadProgress& progress) override;
    std::unique_ptr<ILoadingScreen> Loading(std::int32_t level) override;
    std::shared_ptr<IScreen> SavePrompt(const SaveGame& save, const std::string& defaultName) override;

private:
    Menu::Ui& m_ui;
    std::shared_ptr<GameState> m_runState;
    SaveGames m_saves;
    Menu::FramePresenter& m_presenter;
    LevelMaker m_level;
};

} // namespace Qor::Game::Flow
