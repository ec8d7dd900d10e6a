#include "engine/audio/VoiceMix.h"

#include "engine/audio/AudioFormat.h"

#include <cmath>
#include <limits>

namespace Qor::Engine::Audio {
namespace {

constexpr std::int32_t PlaysOnce = 0;
constexpr std::int32_t LoopsBack = 1;

// The advance per output frame. A negative or not-finite step (from a broken pitch or rate) holds
// the voice still, so the read position never leaves the sound.
double FrameStep(const Voice& voice) {
    const float step = voice.Pitch * static_cast<float>(voice.Sound->Rate) / static_cast<float>(AudioFormat::Rate);
    return std::isfinite(step) && step > 0.0f ? step : 0.0;
}

// Reads frame positions of a sound: a mono sound gives both sides the same sample.
struct MonoFrames {
    static float Left(const float* samples, std::int64_t frame) { return samples[frame]; }
    static float Right(const float* samples, std::int64_t frame) { return samples[frame]; }
    static constexpr bool Stereo = false;
};

// Any channel count other than 1 is read as interleaved left and right.
struct StereoFrames {
    static float Left(const float* samples, std::int64_t frame) { return samples[2 * frame]; }
    static float Right(const float* samples, std::int64_t frame) { return samples[2 * frame + 1]; }
    static constexpr bool Stereo = true;
};

// Adds output frame i read between frames a and b of the sound at fraction t.
template <typename Frames>
inline void AddFrame(float* __restrict buffer, std::int32_t i, const float* __restrict samples, std::int64_t a,
                     std::int64_t b, float t, StereoFrame gains) {
    const float leftA = Frames::Left(samples, a);
    const float rightA = Frames::Right(samples, a);
    buffer[2 * i] += ((Frames::Left(samples, b) - leftA) * t + leftA) * gains.Left;
    buffer[2 * i + 1] += ((Frames::Right(samples, b) - rightA) * t + rightA) * gains.Right;
}

template <typename Frames>
bool MixFrames(Voice& voice, float* __restrict buffer, std::int32_t frames, VoiceMixBatches::Form form) {
    const Sound& sound = *voice.Sound;
    const float* __restrict samples = sound.Samples.data();
    const std::int64_t count = sound.FrameCount();
    const std::int32_t loop = sound.Loop;
    const double length = static_cast<double>(count);
    // Below this position the sound neither ends nor wraps, and the next frame is a + 1.
    const double inside = length - 1.0;
    const double step = FrameStep(voice);
    const StereoFrame gains = PanGains(voice.Gain, voice.Pan);
    double position = voice.Position;
    std::int32_t i = 0;
    if (count <= std::numeric_limits<std::int32_t>::max()) {
        // Most frames of a voice lie wholly inside the sound and are mixed in batches.
        const VoiceMixBatches::Functions batches = VoiceMixBatches::Get(form);
        const VoiceMixBatches::BatchFunction mix = Frames::Stereo ? batches.Stereo : batches.Mono;
        position = mix(buffer, i, frames, samples, position, step, inside, gains);
    }
    while (i < frames) {
        for (; i < frames && position < inside; ++i) {
            const auto a = static_cast<std::int64_t>(position);
            const auto t = static_cast<float>(position - static_cast<double>(a));
            AddFrame<Frames>(buffer, i, samples, a, a + 1, t, gains);
            position += step;
        }
        if (i == frames) {
            break;
        }
        if (position >= length) {
            if (loop == PlaysOnce) {
                voice.Position = position;
                return false;
            }
            position -= length;
            // A step longer than the whole sound (a very short loop played fast) still lands inside it.
            if (position >= length) {
                position = std::fmod(position, length);
            }
        }
        const auto a = static_cast<std::int64_t>(position);
        std::int64_t b = a + 1;
        if (b >= count) {
            b = loop == LoopsBack ? 0 : a;
        }
        AddFrame<Frames>(buffer, i, samples, a, b, static_cast<float>(position - static_cast<double>(a)), gains);
        position += step;
        ++i;
    }
    voice.Position = position;
    return true;
}

} // namespace

StereoFrame PanGains(float gain, float pan) {
    const float side = std::pow(10.0f, std::fabs(pan) * -AudioFormat::PanAttenuationDecibels / 20.0f);
    return {pan > 0 ? gain * side : gain, pan < 0 ? gain * side : gain};
}

bool MixSoundVoice(Voice& voice, float* buffer, std::int32_t frames) {
    static const VoiceMixBatches::Form best = VoiceMixBatches::Best();
    return MixSoundVoice(voice, buffer, frames, best);
}

bool MixSoundVoice(Voice& voice, float* buffer, std::int32_t frames, VoiceMixBatches::Form form) {
    const Sound& sound = *voice.Sound;
    if (sound.FrameCount() == 0) {
        // Nothing to read: a sound that plays once has ended, a looping one plays silence.
        return sound.Loop != PlaysOnce;
    }
    return sound.Channels == 1 ? MixFrames<MonoFrames>(voice, buffer, frames, form)
                               : MixFrames<StereoFrames>(voice, buffer, frames, form);
}

void MixStreamVoice(Voice& voice, float* buffer, std::int32_t frames) {
    std::deque<StereoFrame>& queue = *voice.StreamQueue;
    const double step = static_cast<double>(voice.Sound->Rate) / AudioFormat::Rate;
    for (std::int32_t i = 0; i < frames && !queue.empty(); ++i) {
        buffer[2 * i] += queue.front().Left * voice.Gain;
        buffer[2 * i + 1] += queue.front().Right * voice.Gain;
        voice.Position += step;
        while (voice.Position >= 1.0 && !queue.empty()) {
            voice.Position -= 1.0;
            queue.pop_front();
        }
    }
}

} // namespace Qor::Engine::Audio
