#pragma once
// Mixing of one voice into a bus buffer of interleaved stereo floats.

#include "engine/audio/AudioEngine.h"
#include "engine/audio/VoiceMixBatches.h"

#include <cstdint>

namespace Qor::Engine::Audio {

// The gains of the two sides for a pan: the side opposite the pan loses 100 dB per unit of pan.
StereoFrame PanGains(float gain, float pan);

// Adds the voice's sound, resampled by linear interpolation at its pitch, to frames stereo frames
// of the buffer. False when a sound that plays once has run out (what was added stays).
bool MixSoundVoice(Voice& voice, float* buffer, std::int32_t frames);
// The same with the batches mixed in the given form (the plain one, SSE2 or AVX2; the first call
// picks the fastest the processor has).
bool MixSoundVoice(Voice& voice, float* buffer, std::int32_t frames, VoiceMixBatches::Form form);

// Adds the front of a streaming voice's queue to the buffer at the voice's rate, dropping frames
// as they are used. A streaming voice never ends by itself.
void MixStreamVoice(Voice& voice, float* buffer, std::int32_t frames);

} // namespace Qor::Engine::Audio
