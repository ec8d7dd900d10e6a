#include "game/flow/LevelScreenMaker.h"

namespace Qor::Game::Flow {

GameScreens::LevelMaker MakeLevelScreenMaker(Menu::Ui&, std::shared_ptr<GameState>) {
    // No level screen yet: the factory refuses to play with a clear error.
    return nullptr;
}

} // namespace Qor::Game::Flow
