#pragma once
// The game-side player of a level's sounds: plays sounds by name through a look-up function on the
// audio engine, applies a play policy per request and keeps one record per started voice, so that
// voices can be found, counted and stopped by name. Positional voices (at a point, following a
// sound source, or at a function's position) get their volume, pan and Doppler pitch from their
// place relative to the listener once per frame.

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Sound.h"
#include "game/audio/ISoundSource.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Audio {

enum class PlayPolicy : std::int32_t {
    // Always start another voice.
    Always = 0,
    // Stop every voice of the same name first.
    Restart = 1,
    // Start nothing while a voice record of the same name exists.
    Single = 2,
};

enum class PositionMode : std::int32_t {
    // Full volume, centred, pitch 1; never updated.
    None = 0,
    AtPoint = 1,
    // At the source's position of the voice's offset, asked every update.
    FollowSource = 2,
    // At the position function's value, called every update.
    Tracking = 3,
};

class SoundMixer {
public:
    struct Entry {
        std::shared_ptr<const Engine::Audio::Sound> Sound;
        // 0 to 32767.
        std::int32_t Volume = 0;
    };
    using LookUp = std::function<std::optional<Entry>(const std::string& name)>;
    using PositionFunction = std::function<Vector3()>;

    struct Voice {
        std::int32_t Handle = 0;
        std::string Name;
        std::int32_t Volume = 0;
        PositionMode Mode = PositionMode::None;
        // The fixed point, or the offset handed to the followed source.
        Vector3 Position;
        // Held weakly: a source released while its voice plays stops the voice at the next update.
        std::weak_ptr<const ISoundSource> Source;
        PositionFunction Function;
        // The listener distance at the previous update; -1 before the first.
        float LastDistance = -1;
    };

    struct Listener {
        Vector3 Position;
        // The side heard on the right.
        Vector3 Right{1, 0, 0};
        Vector3 Forward{0, 1, 0};
        Vector3 Up{0, 0, 1};
        // 0 or less: normal hearing; above 0: the scope's magnification.
        float Zoom = 0;
    };

    SoundMixer(Engine::Audio::AudioEngine& engine, LookUp lookUp);

    std::int32_t Play(const std::string& name, PlayPolicy policy);
    std::int32_t PlayAt(const std::string& name, Vector3 point, PlayPolicy policy);
    // Follows the source; gives 0 for a source that is already gone.
    std::int32_t PlayFrom(const std::string& name, std::weak_ptr<const ISoundSource> source, Vector3 offset,
                          PlayPolicy policy);
    // The function must not be empty (std::bad_function_call, before anything starts).
    std::int32_t PlayTracking(const std::string& name, PositionFunction function, PlayPolicy policy);
    // On the music bus, not positional, policy Always.
    std::int32_t PlayOnSecondBus(const std::string& name);
    // Not positional, effects bus, policy Always, always looping.
    std::int32_t PlayUnshared(const std::string& name);

    // True while a voice record of exactly this name exists (records of ended voices are dropped by
    // Update).
    bool IsPlaying(const std::string& name) const;
    const Voice* FindVoice(std::int32_t handle) const;
    void StopName(const std::string& name);
    void Stop(std::int32_t handle);
    void SetVolume(std::int32_t handle, std::int32_t volume);
    void SetPitch(std::int32_t handle, float pitch);

    // Drops the records of ended voices and moves the positional ones; the listener is set first.
    void Update(float dt);

    void SetListener(const Listener& listener) { m_listener = listener; }
    const Listener& GetListener() const { return m_listener; }
    std::size_t VoiceCount() const { return m_voices.size(); }

private:
    struct Placement {
        PositionMode Mode = PositionMode::None;
        Vector3 Position;
        std::weak_ptr<const ISoundSource> Source;
        PositionFunction Function;
    };

    std::int32_t Start(const std::string& name, PlayPolicy policy, Placement placement, bool loop,
                       std::int32_t bus);
    std::shared_ptr<const Engine::Audio::Sound> LoopCopy(const std::string& name, const Entry& entry);
    std::shared_ptr<Voice> TakeRecord();
    void RemoveAt(std::size_t index);
    // False when the followed source is gone.
    bool UpdateVoice(Voice& voice, float dt);
    std::optional<Vector3> VoicePoint(const Voice& voice) const;
    Voice* FirstRecord(std::int32_t handle) const;

    Listener m_listener;
    Engine::Audio::AudioEngine& m_engine;
    LookUp m_lookUp;
    std::vector<std::shared_ptr<Voice>> m_voices;
    std::deque<std::shared_ptr<Voice>> m_pool;
    std::unordered_map<std::string, std::shared_ptr<const Engine::Audio::Sound>> m_loopCopies;
};

} // namespace Qor::Game::Audio
