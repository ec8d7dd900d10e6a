/*
 * Keeps a fixed pool of voice records and a table of live handles over it, and mixes the live ones
 * into blocks of output. Calls that take a handle find its record through FindEntry and do
 * nothing, or give an empty result, once the handle is gone. Mix works out how many frames are
 * due, sums the voices into two bus buffers, folds these into the effects buffer, limits it and
 * passes it to the capture and the stream. Nothing here locks, so calls must not overlap across
 * threads.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/VoiceMix.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Engine::Audio {
namespace {

// Long muted blocks are mixed in pieces of this many frames, so the bus buffers stay small
// whatever the frame time; the result is the same as one long block.
constexpr std::int32_t MaxBlockFrames = 4096;

// Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast, which drops the fraction.
std::int32_t SaturatingFrames(double frames) {
    if (std::isnan(frames)) {
        return 0;
    }
    if (frames >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (frames <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(frames);
}

SDL_AudioStream* OpenOutputStream() {
    const SDL_AudioSpec spec{SDL_AUDIO_F32LE, AudioFormat::Channels, AudioFormat::Rate};
    SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    // SDL opens a device stream paused, so without the resume the queued sound would never play.
    if (stream != nullptr && !SDL_ResumeAudioStreamDevice(stream)) {
        SDL_DestroyAudioStream(stream);
        return nullptr;
    }
    return stream;
}

} // namespace

AudioEngine::AudioEngine(bool mute) : m_limiter(AudioFormat::Rate) {
    // The free list points into the m_voices array, whose addresses stay fixed for the engine's
    // life.
    m_freeVoices.reserve(m_voices.size());
    for (Voice& voice : m_voices) {
        m_freeVoices.push_back(&voice);
    }
    m_active.reserve(m_voices.size());
    m_freeEntries.reserve(m_voices.size());
    if (!mute && SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        // Set before the stream is opened, so the destructor undoes the start even when no stream
        // came of it.
        m_audioStarted = true;
        m_stream = OpenOutputStream();
    }
}

AudioEngine::~AudioEngine() {
    m_capture.Close();
    if (m_stream != nullptr) {
        SDL_DestroyAudioStream(m_stream);
    }
    // Only a start of our own is undone, so a muted engine leaves another user's audio alone.
    if (m_audioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::int32_t AudioEngine::Play(std::shared_ptr<const Sound> sound, float gain, float pitch, float pan,
                               std::int32_t bus) {
    if (m_activeCount >= AudioFormat::MaxVoices || m_freeVoices.empty()) {
        return 0;
    }
    Voice* voice = m_freeVoices.back();
    m_freeVoices.pop_back();
    voice->Sound = std::move(sound);
    voice->Gain = gain;
    voice->Pitch = pitch;
    voice->Pan = pan;
    voice->Bus = bus;
    voice->Position = 0;
    // A record last used for streaming would otherwise be mixed from its old queue instead of its
    // new sound.
    voice->StreamQueue.reset();

    const std::int32_t handle = m_nextHandle;
    // Emptied slots are filled before the table grows, so it stays within MaxVoices entries and
    // the indices of the others do not move.
    if (m_freeEntries.empty()) {
        m_active.push_back({handle, voice});
    } else {
        m_active[m_freeEntries.back()] = {handle, voice};
        m_freeEntries.pop_back();
    }
    ++m_activeCount;
    // Handles only grow; after the largest one the count starts again at 1 rather than overflow.
    m_nextHandle = handle == std::numeric_limits<std::int32_t>::max() ? 1 : handle + 1;
    return handle;
}

std::int32_t AudioEngine::PlayStream(std::int32_t rate, float gain) {
    // The placeholder only carries the rate: MixVoices checks for a queue first, so these two
    // samples are not mixed.
    auto placeholder = std::make_shared<Sound>();
    placeholder->Samples = {0.0f, 0.0f};
    placeholder->Channels = 2;
    placeholder->Rate = rate;
    placeholder->Loop = 1;
    const std::int32_t handle = Play(std::move(placeholder), gain, 1.0f, 0.0f, AudioFormat::EffectsBus);
    if (handle != 0) {
        // The queue is added after Play, which clears it. The handle was entered just now, so the
        // lookup cannot fail.
        LiveVoice(handle)->StreamQueue.emplace();
    }
    return handle;
}

void AudioEngine::QueueStream(std::int32_t handle, std::span<const StereoFrame> frames) {
    Voice* voice = LiveVoice(handle);
    if (voice != nullptr && voice->StreamQueue) {
        voice->StreamQueue->insert(voice->StreamQueue->end(), frames.begin(), frames.end());
    }
}

float AudioEngine::StreamPosition(std::int32_t handle) const {
    const Voice* voice = LiveVoice(handle);
    if (voice == nullptr || !voice->StreamQueue) {
        return 0.0f;
    }
    // For example, 4410 queued frames at a rate of 22050 give 0.2 seconds.
    return static_cast<float>(voice->StreamQueue->size()) / static_cast<float>(voice->Sound->Rate);
}

// Look the voice up again rather than keep the pointer: after the voice ends, a later Play may
// give the same record to another sound.
const Voice* AudioEngine::FindVoice(std::int32_t handle) const {
    return LiveVoice(handle);
}

void AudioEngine::SetVoice(std::int32_t handle, float gain, float pitch, float pan) {
    if (Voice* voice = LiveVoice(handle)) {
        voice->Gain = gain;
        voice->Pitch = pitch;
        voice->Pan = pan;
    }
}

void AudioEngine::Stop(std::int32_t handle) {
    if (const auto index = FindEntry(handle)) {
        EmptyEntry(*index);
    }
}

void AudioEngine::StopAll() {
    for (const Entry& entry : m_active) {
        // The record of an empty slot is already back on the free list. The handle count is left
        // alone, so old handles do not match the next voices.
        if (entry.Handle != 0) {
            m_freeVoices.push_back(entry.Record);
        }
    }
    m_active.clear();
    m_freeEntries.clear();
    m_activeCount = 0;
}

void AudioEngine::StartCapture(const std::string& path) {
    m_capture.Start(path);
}

void AudioEngine::Mix(float dt) {
    std::int32_t frames = BlockLength(dt);
    // A count of zero or less, as from a stream that is already full, mixes nothing. 10000 frames
    // go out as 4096, 4096 and 1808.
    while (frames > 0) {
        const std::int32_t block = std::min(frames, MaxBlockFrames);
        MixBlock(block);
        frames -= block;
    }
}

std::int32_t AudioEngine::BlockLength(float dt) {
    m_frameAccumulator += static_cast<double>(dt) * AudioFormat::Rate;
    if (m_stream != nullptr) {
        m_frameAccumulator = 0.0;
        // The device's use sets the length here, not dt: with 8000 bytes queued, 1000 frames are
        // waiting and 1646 are due.
        return AudioFormat::TopUpFrames - SDL_GetAudioStreamQueued(m_stream) / AudioFormat::BytesPerFrame;
    }
    const std::int32_t frames = SaturatingFrames(m_frameAccumulator);
    // The fraction is carried over so that rounding does not add up: a frame time of 1/144 s asks
    // for 306.25 frames, mixes 306 and keeps 0.25.
    m_frameAccumulator -= frames;
    return frames;
}

void AudioEngine::MixBlock(std::int32_t frames) {
    const std::size_t samples = static_cast<std::size_t>(frames) * AudioFormat::Channels;
    // Both buffers are resized together, so testing one is enough. They never shrink, and only the
    // first samples entries belong to this block.
    if (m_effectsBuffer.size() < samples) {
        m_effectsBuffer.resize(samples);
        m_musicBuffer.resize(samples);
    }
    std::fill_n(m_effectsBuffer.begin(), samples, 0.0f);
    std::fill_n(m_musicBuffer.begin(), samples, 0.0f);

    MixVoices(frames);
    CombineBuses(frames);

    const std::span<float> mix(m_effectsBuffer.data(), samples);
    m_limiter.Process(mix);
    m_capture.Append(mix);
    if (m_stream != nullptr) {
        SDL_PutAudioStreamData(m_stream, mix.data(), static_cast<int>(mix.size_bytes()));
    }
}

void AudioEngine::MixVoices(std::int32_t frames) {
    for (std::size_t index = 0; index < m_active.size(); ++index) {
        const Entry entry = m_active[index];
        if (entry.Handle == 0) {
            continue;
        }
        Voice& voice = *entry.Record;
        if (voice.StreamQueue) {
            MixStreamVoice(voice, m_effectsBuffer.data(), frames);
            continue;
        }
        float* bus = voice.Bus == AudioFormat::MusicBus ? m_musicBuffer.data() : m_effectsBuffer.data();
        if (!MixSoundVoice(voice, bus, frames)) {
            // The slot is emptied, not erased, so the loop's index stays right. Streaming voices
            // do not end when their queue runs dry; they wait for Stop or StopAll.
            EmptyEntry(index);
        }
    }
}

void AudioEngine::CombineBuses(std::int32_t frames) {
    const float effectsGain = m_masterGain * m_effectsGain;
    const float musicGain = m_masterGain * m_musicGain;
    const bool filtered = m_musicFilter == AudioFormat::MusicFilterOn;
    float* effects = m_effectsBuffer.data();
    const float* music = m_musicBuffer.data();
    for (std::int32_t i = 0; i < frames; ++i) {
        float left = music[2 * i];
        float right = music[2 * i + 1];
        if (filtered) {
            // The state carries over between blocks, so there is no jump at their edges. From
            // rest, a steady input of 1 gives about 0.575, then 0.819.
            m_filterState.Left += (left - m_filterState.Left) * AudioFormat::MusicFilterCoefficient;
            m_filterState.Right += (right - m_filterState.Right) * AudioFormat::MusicFilterCoefficient;
            left = m_filterState.Left;
            right = m_filterState.Right;
        }
        effects[2 * i] = effects[2 * i] * effectsGain + left * musicGain;
        effects[2 * i + 1] = effects[2 * i + 1] * effectsGain + right * musicGain;
    }
}

// The index must be that of a live entry; emptying a slot twice would put a bad record on the free
// list.
void AudioEngine::EmptyEntry(std::size_t index) {
    m_freeVoices.push_back(m_active[index].Record);
    m_active[index] = {};
    m_freeEntries.push_back(index);
    --m_activeCount;
}

std::optional<std::size_t> AudioEngine::FindEntry(std::int32_t handle) const {
    // Empty slots hold handle 0, so searching for it would find one of them.
    if (handle == 0) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < m_active.size(); ++index) {
        if (m_active[index].Handle == handle) {
            return index;
        }
    }
    return std::nullopt;
}

Voice* AudioEngine::LiveVoice(std::int32_t handle) const {
    const auto index = FindEntry(handle);
    return index ? m_active[*index].Record : nullptr;
}

} // namespace Qor::Engine::Audio
