#pragma once
// Game sound volumes: 0 to 32767 maps linearly onto -25 dB to 0 dB, so volume 0 is quiet, not silent.

namespace Qor::Game::Audio {

inline constexpr float MaxVolume = 32767.0f;

// The linear gain of a volume: 10^(-1.25) for a negative volume, 1 from 32767 up.
float VolumeToGain(float volume);

} // namespace Qor::Game::Audio
