#pragma once
// The state of one run of the campaign that outlives every screen: the level to play, deaths,
// the air strike, the run's statistics, and the one-shot requests one screen leaves for the next.
// Whoever acts on a request clears it in the same step.

#include "game/run/GameStats.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Flow {

struct SaveGame;

// What the player brings out of the fall into the next level.
struct FallResult {
    std::int32_t Health = 0;
    std::vector<std::string> Pickups;
    friend bool operator==(const FallResult&, const FallResult&) = default;
};

class GameState {
public:
    GameState();

    // Starts the run at a position of the play order (0 to 5, the caller checks).
    void NewGame(std::int32_t index);
    // Takes level, deaths and the strike flag of a loaded save; only an in-level save brings its
    // snapshot along, every other save clears it.
    void Restore(const SaveGame& save);
    // Moves on to the next level of the order, which starts with the given health and no pickups.
    void AdvanceLevel(std::int32_t health);

    std::int32_t Level = 7;
    std::int32_t Deaths = 0;
    bool StrikeUsed = false;
    std::shared_ptr<Scripts::GameStats> Stats;
    bool ShowSplash = true;
    bool DebugKeys = false;
    std::optional<Flow::FallResult> FallResult;
    std::optional<std::string> Snapshot;
    std::optional<std::string> SaveName;
    std::optional<std::string> Message;
    std::optional<std::string> StartArena;
};

} // namespace Qor::Game::Flow
