#pragma once
// The software mixer: up to 64 voices mixed once per frame into an effects bus and a music bus,
// master and bus gains, an optional low-pass on the music bus and a peak limiter, handed to an
// SDL audio stream on the default playback device (44100 Hz, stereo, 32-bit float). Without a
// stream (muted, or no device) the engine still mixes as much as the elapsed frame time asks for,
// so sounds end on time and a capture still records.

#include "engine/audio/AudioFormat.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/Sound.h"
#include "engine/audio/WavCapture.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct SDL_AudioStream;

namespace Qor::Engine::Audio {

struct StereoFrame {
    float Left = 0;
    float Right = 0;
};

struct Voice {
    // Kept after the voice ends until the record is reused.
    std::shared_ptr<const Audio::Sound> Sound;
    std::int32_t Bus = 0;
    float Gain = 1;
    float Pitch = 1;
    // Positive values lower the left side, negative values the right side.
    float Pan = 0;
    // Read position in frames of the sound.
    double Position = 0;
    // Present exactly for a streaming voice: the frames fed from outside, not yet mixed.
    std::optional<std::deque<StereoFrame>> StreamQueue;
};

class AudioEngine {
public:
    // Unless muted, opens the default playback device; any failure leaves the engine without an
    // output stream, silently.
    explicit AudioEngine(bool mute);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // A new voice and its handle (never reused), or 0 when all 64 voices are busy.
    std::int32_t Play(std::shared_ptr<const Sound> sound, float gain, float pitch, float pan, std::int32_t bus);
    // A streaming voice on the effects bus, fed with QueueStream; 0 when no voice is free.
    std::int32_t PlayStream(std::int32_t rate, float gain);
    void QueueStream(std::int32_t handle, std::span<const StereoFrame> frames);
    // Seconds of queued frames not yet mixed; 0 for a handle that is not a live streaming voice.
    float StreamPosition(std::int32_t handle) const;

    // The voice of a live handle, or none once it has ended or been stopped.
    const Voice* FindVoice(std::int32_t handle) const;
    void SetVoice(std::int32_t handle, float gain, float pitch, float pan);
    void Stop(std::int32_t handle);
    void StopAll();

    // Mixes one frame's block: with a stream, tops it up to 60 ms; without one, mixes dt seconds.
    void Mix(float dt);

    // Records every mixed block to a WAV file; IOException when the file cannot be created.
    void StartCapture(const std::string& path);
    WavCapture& Capture() { return m_capture; }

    void SetMasterGain(float gain) { m_masterGain = gain; }
    void SetEffectsGain(float gain) { m_effectsGain = gain; }
    void SetMusicGain(float gain) { m_musicGain = gain; }
    // The music bus is low-pass filtered when this is exactly 1.
    void SetMusicFilter(std::int32_t filter) { m_musicFilter = filter; }
    float MasterGain() const { return m_masterGain; }
    float EffectsGain() const { return m_effectsGain; }
    float MusicGain() const { return m_musicGain; }
    std::int32_t MusicFilter() const { return m_musicFilter; }

    bool HasOutputStream() const { return m_stream != nullptr; }
    std::int32_t ActiveCount() const { return m_activeCount; }

private:
    struct Entry {
        std::int32_t Handle = 0;
        Voice* Record = nullptr;
    };

    std::int32_t BlockLength(float dt);
    void MixBlock(std::int32_t frames);
    void MixVoices(std::int32_t frames);
    void CombineBuses(std::int32_t frames);
    void EmptyEntry(std::size_t index);
    std::optional<std::size_t> FindEntry(std::int32_t handle) const;
    Voice* LiveVoice(std::int32_t handle) const;

    std::array<Voice, AudioFormat::MaxVoices> m_voices;
    std::vector<Voice*> m_freeVoices;
    std::vector<Entry> m_active;
    std::vector<std::size_t> m_freeEntries;
    std::int32_t m_activeCount = 0;
    std::int32_t m_nextHandle = 1;

    float m_masterGain = 1.0f;
    std::int32_t m_musicFilter = 1;
    float m_effectsGain = 1.0f;
    float m_musicGain = 1.0f;
    StereoFrame m_filterState;
    Limiter m_limiter;
    double m_frameAccumulator = 0.0;

    bool m_audioStarted = false;
    SDL_AudioStream* m_stream = nullptr;
    WavCapture m_capture;
    std::vector<float> m_effectsBuffer;
    std::vector<float> m_musicBuffer;
};

} // namespace Qor::Engine::Audio
