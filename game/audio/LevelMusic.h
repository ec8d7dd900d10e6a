#pragma once
// A level's music: one track at a time on the music bus, chosen by the current arena. A new track
// fades in while the previous one fades out; going back to the track that is still fading out
// turns the two fades round instead of starting it again. Levels of the beta demo also have an
// ambience loop per arena, switched at once.

#include "game/audio/SoundMixer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Qor::Game::Audio {

class LevelMusic {
public:
    // Sound names by arena name.
    using ArenaSoundTable = std::unordered_map<std::string, std::string>;

    struct TrackSlot {
        std::optional<std::string> Name;
        std::int32_t Handle = 0;
        // On the mixer's scale 0 to 32767.
        float Volume = 0;
    };

    LevelMusic(SoundMixer& mixer, ArenaSoundTable tracks);

    // The ambience loops by arena; only the beta demo's levels have them.
    void SetAmbienceTable(ArenaSoundTable ambience) { m_ambience = std::move(ambience); }

    // Chooses the track and ambience of the arena; nothing for no name, an empty one or the arena
    // of the last call.
    void Play(std::optional<std::string_view> arena);
    // Advances both fades and applies the volumes.
    void Update(float dt);
    // The arena's track, "CORRIDOR" when the table has none for it.
    std::string TrackFor(std::string_view arena) const;

    const TrackSlot& CurrentTrack() const { return m_current; }
    const TrackSlot& FadingTrack() const { return m_fading; }
    const std::string& LastArena() const { return m_lastArena; }
    const std::string& AmbienceName() const { return m_ambienceName; }
    std::int32_t AmbienceHandle() const { return m_ambienceHandle; }

private:
    void SwitchTrack(const std::string& track);
    void SetAmbience(const std::string& name);

    ArenaSoundTable m_ambience;
    SoundMixer& m_mixer;
    ArenaSoundTable m_tracks;
    TrackSlot m_current;
    TrackSlot m_fading;
    std::string m_lastArena;
    std::string m_ambienceName;
    std::int32_t m_ambienceHandle = 0;
};

} // namespace Qor::Game::Audio
