/*
 * Turns a game volume into a linear gain along a decibel line: half volume gives -12.5 dB, a gain
 * of about 0.237.
 */
#include "game/audio/VolumeToGain.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Audio {
namespace {
constexpr float QuietestDecibels = -25.0f;
}

float VolumeToGain(float volume) {
    const float level = volume < 0 ? 0.0f : std::min(volume, MaxVolume) / MaxVolume;
    return std::pow(10.0f, (1.0f - level) * QuietestDecibels / 20.0f);
}

} // namespace Qor::Game::Audio
