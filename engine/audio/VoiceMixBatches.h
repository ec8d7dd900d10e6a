#pragma once
// The inner loop of the voice mix: whole batches of output frames whose read positions all lie
// inside the sound, so that no frame ends or wraps it. The plain form advances the read position
// one frame at a time; the vector forms (SSE2, and AVX2 where the processor has it) take each
// position of a batch as the batch's start plus a multiple of the step, which gives the same
// output within 1e-6 per sample.

#include "engine/audio/AudioEngine.h"

#include <cstdint>

namespace Qor::Engine::Audio::VoiceMixBatches {

enum class Form { Plain, Sse2, Avx2 };

// Adds frames from output frame i on while a whole batch lies below inside (the sound's last
// frame index), reading the sound at position and advancing by step; returns the position after
// the last frame mixed and leaves i there. Stereo sounds hold interleaved left and right samples;
// a mono sample goes to both sides. The sound has fewer than 2^31 frames.
using BatchFunction = double (*)(float* buffer, std::int32_t& i, std::int32_t frames, const float* samples,
                                 double position, double step, double inside, StereoFrame gains);

struct Functions {
    BatchFunction Mono;
    BatchFunction Stereo;
};

// The batch functions of a form; Avx2 only when IsAvailable(Form::Avx2).
Functions Get(Form form);
bool IsAvailable(Form form);
// AVX2 when the processor has it, else SSE2; decided once.
Form Best();

} // namespace Qor::Engine::Audio::VoiceMixBatches
