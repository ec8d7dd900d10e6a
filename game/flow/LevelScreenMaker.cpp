/*
 * Returns a maker that wraps a new Viewer in a ViewerScreen per call; it shares the run state but
 * only refers to the menu services.
 */
#include "game/flow/LevelScreenMaker.h"

#include "game/flow/ViewerScreen.h"
#include "game/viewer/Viewer.h"

namespace Qor::Game::Flow {

GameScreens::LevelMaker MakeLevelScreenMaker(Menu::Ui& ui, std::shared_ptr<GameState> runState) {
    return [&ui, runState = std::move(runState)](const ViewerOptions& options, LoadProgress& progress) {
        return std::make_shared<ViewerScreen>(std::make_shared<Viewer>(ui, options, *runState, progress));
    };
}

} // namespace Qor::Game::Flow
