/*
 * Starts named sounds on the audio engine and keeps a record beside each engine voice. The Play
 * functions only choose placement, looping and bus; Start does the look-up, policy, engine call
 * and record keeping. Update, called once a frame after SetListener, first drops the records whose
 * engine voice has ended, then recomputes gain, pitch and pan of the positional ones through
 * UpdateVoice. Removed records go to a pool that Start draws from again, so a Voice pointer from
 * FindVoice must not be kept across calls that stop or update voices.
 */
#include "game/audio/SoundMixer.h"

#include "engine/audio/AudioFormat.h"
#include "game/audio/VolumeToGain.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Audio {
namespace {

using Engine::Audio::Sound;

// Hearing in world units and seconds.
namespace Hearing {
// Sets the Doppler strength: closing in at 110 units per second gives pitch 110 / 1100 + 1 = 1.1.
constexpr float SpeedOfSound = 1100.0f;
// The limits are met when moving away at 825 units per second (1 - 0.75) and when closing in at
// 2200 (1 + 2).
constexpr float MinPitch = 0.25f;
constexpr float MaxPitch = 3.0f;
// Keeps the pan, x / distance, from dividing by zero when the sound sits on the listener.
constexpr float MinDistance = 1.0f;
// Normal hearing: full loudness up to 20 units, the quietest from 250 units on.
constexpr float SilentDistance = 250.0f;
// The span over which loudness falls to 0: at 135 units it is (250 - 135) / 230 = 0.5.
constexpr float FadeDistance = 230.0f;
// Scope hearing: a cone around the line of sight, narrowed by the magnification.
constexpr float ScopeCentre = 2.0f;
constexpr float ScopeWidth = 2.0f;
constexpr float ScopeHeight = 2.7428572f;
constexpr float ScopeLoudness = 1.3f;
constexpr float ScopeRange = 300.0f;
} // namespace Hearing

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// Takes the offset in the listener's axes: x to the right, y forward, z up. Anything level with or
// behind the listener gets 0. With zoom 1, a sound at x 12, y 20, z 0 has s = 2 * (12 - 2) = 20,
// so its loudness is 1.3 - 20 / 20 = 0.3.
float ScopeLoudness(float x, float y, float z, float zoom) {
    if (y <= 0) {
        return 0;
    }
    const float r = std::sqrt(x * x + z * z);
    float s = 0;
    // Within 2 units of the line of sight s stays 0; the test also keeps r = 0 out of the
    // divisions below.
    if (r > Hearing::ScopeCentre) {
        const float across = Hearing::ScopeWidth * (x - Hearing::ScopeCentre * x / r) / zoom;
        const float upward = Hearing::ScopeHeight * (z - Hearing::ScopeCentre * z / r) / zoom;
        s = std::sqrt(across * across + upward * upward);
    }
    return Clamp01((Hearing::ScopeLoudness - s / y) * std::min(1.0f, Hearing::ScopeRange / (zoom * y)));
}

} // namespace

SoundMixer::SoundMixer(Engine::Audio::AudioEngine& engine, LookUp lookUp)
    : m_engine(engine), m_lookUp(std::move(lookUp)) {}

std::int32_t SoundMixer::Play(const std::string& name, PlayPolicy policy) {
    return Start(name, policy, {}, false, Engine::Audio::AudioFormat::EffectsBus);
}

std::int32_t SoundMixer::PlayAt(const std::string& name, Vector3 point, PlayPolicy policy) {
    return Start(name, policy, {PositionMode::AtPoint, point, {}, {}}, false, Engine::Audio::AudioFormat::EffectsBus);
}

std::int32_t SoundMixer::PlayFrom(const std::string& name, std::weak_ptr<const ISoundSource> source, Vector3 offset,
                                  PlayPolicy policy) {
    return Start(name, policy, {PositionMode::FollowSource, offset, std::move(source), {}}, false,
                 Engine::Audio::AudioFormat::EffectsBus);
}

std::int32_t SoundMixer::PlayTracking(const std::string& name, PositionFunction function, PlayPolicy policy) {
    // An empty function would otherwise throw from VoicePoint, after the engine voice has started
    // and its record has been added.
    if (!function) {
        throw std::bad_function_call();
    }
    return Start(name, policy, {PositionMode::Tracking, {}, {}, std::move(function)}, false,
                 Engine::Audio::AudioFormat::EffectsBus);
}

std::int32_t SoundMixer::PlayOnSecondBus(const std::string& name) {
    return Start(name, PlayPolicy::Always, {}, false, Engine::Audio::AudioFormat::MusicBus);
}

std::int32_t SoundMixer::PlayUnshared(const std::string& name) {
    return Start(name, PlayPolicy::Always, {}, true, Engine::Audio::AudioFormat::EffectsBus);
}

std::int32_t SoundMixer::Start(const std::string& name, PlayPolicy policy, Placement placement, bool loop,
                               std::int32_t bus) {
    // The look-up comes before the policy, so a Restart request for an unknown name leaves the
    // playing voices alone.
    const std::optional<Entry> entry = m_lookUp(name);
    if (!entry) {
        return 0;
    }
    if (policy == PlayPolicy::Restart) {
        StopName(name);
    } else if (policy == PlayPolicy::Single && IsPlaying(name)) {
        return 0;
    }
    std::shared_ptr<const Sound> sound = loop ? LoopCopy(name, *entry) : entry->Sound;
    const std::int32_t handle = m_engine.Play(std::move(sound), VolumeToGain(static_cast<float>(entry->Volume)),
                                              1.0f, 0.0f, bus);
    if (handle == 0) {
        return 0;
    }
    // A pooled record still holds its previous voice's values, so every field has to be set here;
    // a field added to Voice needs a line too.
    std::shared_ptr<Voice> record = TakeRecord();
    record->Handle = handle;
    record->Name = name;
    record->Volume = entry->Volume;
    record->Mode = placement.Mode;
    record->Position = placement.Position;
    record->Source = std::move(placement.Source);
    record->Function = std::move(placement.Function);
    record->LastDistance = -1;
    // The record is listed before the first UpdateVoice so that Stop can find it and return it to
    // the pool if the source is already gone.
    m_voices.push_back(record);
    if (record->Mode != PositionMode::None && !UpdateVoice(*record, 0.0f)) {
        Stop(handle);
        return 0;
    }
    return handle;
}

// Bank sounds are shared and const, so looping needs a copy. One is kept per name, made from the
// entry of the first request, and later requests reuse it.
std::shared_ptr<const Sound> SoundMixer::LoopCopy(const std::string& name, const Entry& entry) {
    if (entry.Sound->Loop == 1) {
        return entry.Sound;
    }
    std::shared_ptr<const Sound>& copy = m_loopCopies[name];
    if (!copy) {
        auto looping = std::make_shared<Sound>(*entry.Sound);
        looping->Loop = 1;
        copy = std::move(looping);
    }
    return copy;
}

std::shared_ptr<SoundMixer::Voice> SoundMixer::TakeRecord() {
    if (m_pool.empty()) {
        return std::make_shared<Voice>();
    }
    std::shared_ptr<Voice> record = std::move(m_pool.back());
    m_pool.pop_back();
    return record;
}

// Clearing the source and the function releases what they hold now, instead of when the pooled
// record is next used. The caller must have stopped the engine voice, or know that it has ended.
void SoundMixer::RemoveAt(std::size_t index) {
    std::shared_ptr<Voice> record = std::move(m_voices[index]);
    record->Source.reset();
    record->Function = nullptr;
    m_voices.erase(m_voices.begin() + static_cast<std::ptrdiff_t>(index));
    m_pool.push_back(std::move(record));
}

bool SoundMixer::IsPlaying(const std::string& name) const {
    return std::any_of(m_voices.begin(), m_voices.end(), [&](const auto& voice) { return voice->Name == name; });
}

SoundMixer::Voice* SoundMixer::FirstRecord(std::int32_t handle) const {
    const auto found =
        std::find_if(m_voices.begin(), m_voices.end(), [&](const auto& voice) { return voice->Handle == handle; });
    return found == m_voices.end() ? nullptr : found->get();
}

const SoundMixer::Voice* SoundMixer::FindVoice(std::int32_t handle) const {
    return FirstRecord(handle);
}

void SoundMixer::StopName(const std::string& name) {
    // Running backwards keeps the indices still to visit valid while RemoveAt erases.
    for (std::size_t i = m_voices.size(); i-- > 0;) {
        if (m_voices[i]->Name == name) {
            m_engine.Stop(m_voices[i]->Handle);
            RemoveAt(i);
        }
    }
}

void SoundMixer::Stop(std::int32_t handle) {
    m_engine.Stop(handle);
    for (std::size_t i = m_voices.size(); i-- > 0;) {
        if (m_voices[i]->Handle == handle) {
            RemoveAt(i);
        }
    }
}

// A positional voice only stores the new volume, which UpdateVoice applies at the next Update.
// Other voices change at once, with pitch and pan set back to 1 and 0.
void SoundMixer::SetVolume(std::int32_t handle, std::int32_t volume) {
    Voice* voice = FirstRecord(handle);
    if (voice == nullptr) {
        return;
    }
    voice->Volume = volume;
    if (voice->Mode == PositionMode::None) {
        m_engine.SetVoice(handle, VolumeToGain(static_cast<float>(volume)), 1.0f, 0.0f);
    }
}

// Does nothing for positional voices, whose pitch UpdateVoice computes. The pitch is not stored in
// the record.
void SoundMixer::SetPitch(std::int32_t handle, float pitch) {
    const Voice* voice = FirstRecord(handle);
    if (voice != nullptr && voice->Mode == PositionMode::None) {
        m_engine.SetVoice(handle, VolumeToGain(static_cast<float>(voice->Volume)), pitch, 0.0f);
    }
}

void SoundMixer::Update(float dt) {
    for (std::size_t i = m_voices.size(); i-- > 0;) {
        if (m_engine.FindVoice(m_voices[i]->Handle) == nullptr) {
            RemoveAt(i);
        }
    }
    // The index stays put after a removal, because the next voice has moved into its place.
    for (std::size_t i = 0; i < m_voices.size();) {
        Voice& voice = *m_voices[i];
        if (voice.Mode != PositionMode::None && !UpdateVoice(voice, dt)) {
            m_engine.Stop(voice.Handle);
            RemoveAt(i);
            continue;
        }
        ++i;
    }
}

std::optional<Vector3> SoundMixer::VoicePoint(const Voice& voice) const {
    switch (voice.Mode) {
    case PositionMode::FollowSource:
        if (const std::shared_ptr<const ISoundSource> source = voice.Source.lock()) {
            return source->SoundPosition(voice.Position);
        }
        return std::nullopt;
    case PositionMode::AtPoint:
        return voice.Position;
    // Only Tracking may get here: a voice with mode None has no function, so callers test the mode
    // before UpdateVoice.
    default:
        return voice.Function();
    }
}

// Computes gain, pitch and pan from the voice's offset to the listener. It returns before touching
// the engine when there is no point, leaving the caller to stop the voice.
bool SoundMixer::UpdateVoice(Voice& voice, float dt) {
    const std::optional<Vector3> point = VoicePoint(voice);
    if (!point) {
        return false;
    }
    const Vector3 offset = *point - m_listener.Position;
    const float distance = std::max(offset.Length(), Hearing::MinDistance);

    float pitch = 1.0f;
    // The first update has no earlier distance, and Start passes dt 0, so a new voice begins at
    // pitch 1 and dt is not divided by when it is 0.
    if (dt > 0 && voice.LastDistance >= 0) {
        pitch = std::clamp((voice.LastDistance - distance) / (dt * Hearing::SpeedOfSound) + 1.0f, Hearing::MinPitch,
                           Hearing::MaxPitch);
    }
    voice.LastDistance = distance;

    const float x = Vector3::Dot(offset, m_listener.Right);
    float loudness = 0;
    if (m_listener.Zoom <= 0) {
        loudness = Clamp01((Hearing::SilentDistance - distance) / Hearing::FadeDistance);
    } else {
        loudness = ScopeLoudness(x, Vector3::Dot(offset, m_listener.Forward), Vector3::Dot(offset, m_listener.Up), m_listener.Zoom);
    }
    // Loudness scales the volume, not the gain, so a sound out of range drops to the -25 dB of
    // volume 0 and goes on playing.
    m_engine.SetVoice(voice.Handle, VolumeToGain(static_cast<float>(voice.Volume) * loudness), pitch, x / distance);
    return true;
}

} // namespace Qor::Game::Audio
