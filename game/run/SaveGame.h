#pragma once
// One saved game: where the run stood (level, deaths, strike flag, health), when it was saved, and
// for a save made inside a level the level's snapshot. On disk it is one line of compact JSON.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace Qor::Game::Flow {

class GameState;

struct SaveGame {
    // The moments a save is made at.
    static constexpr std::int32_t LevelStart = 3;
    static constexpr std::int32_t AtBriefing = 6;
    static constexpr std::int32_t InLevel = 1003;

    std::int32_t Type = LevelStart;
    std::int32_t Level = 7;
    std::int32_t Health = 100;
    std::int32_t Deaths = 0;
    bool StrikeUsed = false;
    std::string Time;
    std::optional<std::string> Snapshot;

    // A save of the run state with full health, stamped with the local time now.
    static SaveGame FromState(const GameState& state, std::int32_t type);
    // The file text; the snapshot text goes in as it stands.
    static std::string ToJson(const SaveGame& save);
    // None when the text is not a saved game (not JSON, not an object, no level 3 to 8, or arrays
    // and objects nested deeper than MaxJsonDepth).
    static std::optional<SaveGame> Parse(std::string_view text);
    // "2024-03-09T07:05:02" for that local time.
    static std::string TimeText(std::time_t time);
};

} // namespace Qor::Game::Flow
