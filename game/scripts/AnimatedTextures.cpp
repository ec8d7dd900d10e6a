/*
 * Stores a fractional frame position for each pair, so that small advances add up over many calls.
 * SetFrame does the wrapping when it writes, which leaves Frame with only a lookup and a
 * truncation.
 */
#include "game/scripts/AnimatedTextures.h"

#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {
namespace {

// Toward zero, NaN as 0, saturated to int32.
std::int32_t Truncate(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // The bound is 2 to the power 31 because a float cannot hold 2147483647 exactly. Casting a
    // value outside the int32 range would be undefined.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::int32_t AnimatedTextures::ClampMode(std::int32_t mode) {
    return mode == SelectFrame || mode == AdvanceByRate ? mode : AdvanceBy;
}

void AnimatedTextures::SetFrame(const std::string& arena, const std::string& texture, std::int32_t mode, float value,
                                float factor) {
    const std::int32_t count = FrameCount(arena, texture);
    // Also keeps a zero divisor away from fmod below.
    if (count < 1) {
        return;
    }
    const Key key{arena, texture};
    float current = 0;
    Frames.TryGetValue(key, current);
    float position = 0;
    switch (mode) {
    case SelectFrame: position = value - 1; break;
    // At 10 frames per second, a factor of 0.05 and a position of 1.8, the new position is 2.3,
    // drawn as frame 2.
    case AdvanceByRate: position = value * factor + current; break;
    default: position = value + current; break;
    }
    const auto frames = static_cast<float>(count);
    float wrapped = std::fmod(position, frames);
    // fmod keeps the sign of the position: with 4 frames, -1 stays -1 and becomes 3 here, the last
    // frame.
    if (wrapped < 0) {
        wrapped += frames;
    }
    // A tiny negative remainder can round up to the count itself: that is frame 0 again.
    if (wrapped >= frames) {
        wrapped = 0;
    }
    Frames.GetOrAdd(key) = wrapped;
}

std::int32_t AnimatedTextures::Frame(const std::string& arena, const std::string& texture) const {
    float position = 0;
    Frames.TryGetValue(Key{arena, texture}, position);
    return Truncate(position);
}

} // namespace Qor::Game::Scripts
