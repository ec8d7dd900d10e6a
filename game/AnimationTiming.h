#pragma once
// The two numbers of a model animation that the bonus sequences need: its frame count and its
// speed in frames per tick. The screens copy the pair, not the animation.

#include <cstdint>

namespace Qor::Game {

struct AnimationTiming {
    std::int32_t FrameCount = 0;
    float FramesPerTick = 0;
};

} // namespace Qor::Game
