#pragma once
// The two numbers of a model animation that the stream ride needs: its frame count and its speed.

#include <cstdint>

namespace Qor::Game::Stream {

struct AnimationTiming {
    std::int32_t FrameCount = 0;
    float FramesPerTick = 0;
};

} // namespace Qor::Game::Stream
