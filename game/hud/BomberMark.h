#pragma once
// The bomber ride's aim and bombs as the bomb sight shows them.

#include <cstdint>

namespace Qor::Game::Hud {

// The cross-hair in the 600 x 360 frame (the ride keeps it within (128, 64)-(472, 296)) and the
// bombs in hand.
struct BomberMark {
    float X = 300;
    float Y = 180;
    std::int32_t Bombs = 10;
};

} // namespace Qor::Game::Hud
