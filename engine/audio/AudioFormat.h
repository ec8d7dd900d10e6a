#pragma once
// The one output format of the mixer and its fixed tuning values.

#include <cstdint>

namespace Qor::Engine::Audio::AudioFormat {

inline constexpr std::int32_t Rate = 44100;
inline constexpr std::int32_t Channels = 2;
inline constexpr std::int32_t BytesPerSample = 4;
inline constexpr std::int32_t BytesPerFrame = Channels * BytesPerSample;
inline constexpr std::int32_t BitsPerSample = BytesPerSample * 8;

inline constexpr std::int32_t MaxVoices = 64;
// With a device the stream is kept this full: 60 ms of sound.
inline constexpr std::int32_t TopUpFrames = 2646;
// Bus 1 is the music bus; every other bus number mixes into the effects bus.
inline constexpr std::int32_t MusicBus = 1;
inline constexpr std::int32_t EffectsBus = 0;

// One-pole low-pass of the music bus with its corner at 6000 Hz: 1 - e^(-2 pi 6000 / 44100).
inline constexpr float MusicFilterCoefficient = 0.5746552f;
inline constexpr std::int32_t MusicFilterOn = 1;

// Peak limiter: frames above -0.5 dBFS are pulled down at once and released over 100 ms.
inline constexpr float LimiterThreshold = 0.94406086f;
inline constexpr double LimiterReleaseSeconds = 0.1;

// A pan of magnitude 1 lowers the far side by this many decibels.
inline constexpr float PanAttenuationDecibels = 100.0f;

} // namespace Qor::Engine::Audio::AudioFormat
