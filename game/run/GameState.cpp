/*
 * Sets the run's level, deaths and strike flag for a new game or a loaded save, and moves it on
 * between levels.
 */
#include "game/run/GameState.h"

#include "game/run/LevelOrder.h"
#include "game/run/SaveGame.h"

namespace Qor::Game::Flow {

GameState::GameState() : Stats(std::make_shared<Scripts::GameStats>()) {}

void GameState::NewGame(std::int32_t index) {
    Level = LevelOrder::Levels[static_cast<std::size_t>(index)];
    Deaths = 0;
    StrikeUsed = false;
}

void GameState::Restore(const SaveGame& save) {
    Level = save.Level;
    Deaths = save.Deaths;
    StrikeUsed = save.StrikeUsed;
    if (save.Type == SaveGame::InLevel && save.Snapshot) {
        Snapshot = save.Snapshot;
    } else {
        Snapshot.reset();
    }
}

void GameState::AdvanceLevel(std::int32_t health) {
    Level = LevelOrder::Next(Level);
    // Filled even after the last level, where Next returns the same level again.
    FallResult = Flow::FallResult{health, {}};
}

} // namespace Qor::Game::Flow
