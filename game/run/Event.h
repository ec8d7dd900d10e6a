#pragma once
// The events a screen returns from its update to move the game on; 0 means stay.

#include <cstdint>

namespace Qor::Game::Flow {

enum class Event : std::int32_t {
    None = 0,
    Quit = 1,
    MainMenu = 2,
    Play = 3,
    Briefing = 4,
    Statistics = 5,
    LevelFinished = 6,
    LevelEnded = 7,
    PlayerDied = 8,
    EndMovie = 9,
    Fall = 10,
    Stream = 11,
    AfterStream = 12,
};

} // namespace Qor::Game::Flow
