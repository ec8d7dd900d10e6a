#pragma once
// The maker of a program run's level screens, which the screen factory calls for every level.

#include "game/flow/GameScreens.h"

#include <memory>

namespace Qor::Game::Flow {

GameScreens::LevelMaker MakeLevelScreenMaker(Menu::Ui& ui, std::shared_ptr<GameState> runState);

} // namespace Qor::Game::Flow
