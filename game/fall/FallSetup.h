#pragma once
// What the fall screen hands the fall simulation: which of the five falls, the difficulty, the
// names of the pickups to drop and the timings of the three animations it plays.

#include "game/AnimationTiming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Game::Fall {

using Game::AnimationTiming;

struct FallSetup {
    std::int32_t FallIndex = 0;  // 0..4
    std::int32_t Difficulty = 1; // 0 Easy, 1 Normal, 2 Hard
    std::vector<std::string> PickupNames;
    AnimationTiming Fall;
    AnimationTiming Hit;
    AnimationTiming Zibbo;
};

} // namespace Qor::Game::Fall
