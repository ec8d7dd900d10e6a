/*
 * Crossfades level music between two slots: the current track rises while the previous one falls.
 * Play chooses the track for an arena, and Update has to be called regularly with the elapsed
 * seconds to move the volumes and stop a faded track. Ambience is switched at once, without a
 * fade.
 */
#include "game/audio/LevelMusic.h"

#include "game/audio/VolumeToGain.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Qor::Game::Audio {
namespace {

constexpr const char* DefaultTrack = "CORRIDOR";
constexpr const char* MusicLine = "Music: {}";
// Volume units per second: a new track rises from 0 to full in about 8.7 s (32000 / 8.5 per
// second) and the previous one falls twice as fast.
constexpr float FadeInRate = 3764.7058f;
constexpr float FadeOutRate = 7529.4116f;

// Truncates toward zero; negative values and not-a-number give 0, values past the range the
// largest 32-bit integer.
std::int32_t VolumeInteger(float volume) {
    if (!(volume > 0)) {
        return 0;
    }
    // Casting a float beyond the integer range is undefined, so it is capped first.
    if (volume >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(volume);
}

} // namespace

LevelMusic::LevelMusic(SoundMixer& mixer, ArenaSoundTable tracks) : m_mixer(mixer), m_tracks(std::move(tracks)) {}

std::string LevelMusic::TrackFor(std::string_view arena) const {
    const auto found = m_tracks.find(std::string(arena));
    if (found == m_tracks.end() || found->second.empty()) {
        return DefaultTrack;
    }
    return found->second;
}

void LevelMusic::Play(std::optional<std::string_view> arena) {
    if (!arena || arena->empty() || *arena == m_lastArena) {
        return;
    }
    m_lastArena = std::string(*arena);
    SwitchTrack(TrackFor(m_lastArena));
    // An empty table leaves the ambience alone; a filled one without this arena stops it.
    if (!m_ambience.empty()) {
        const auto found = m_ambience.find(m_lastArena);
        SetAmbience(found == m_ambience.end() ? std::string() : found->second);
    }
}

void LevelMusic::SwitchTrack(const std::string& track) {
    if (m_current.Name == track) {
        return;
    }
    // Going back to the track still fading out swaps the slots, so at volume 12000 it rises from
    // there without restarting.
    if (m_fading.Name == track) {
        std::swap(m_current, m_fading);
        return;
    }
    // There are just two slots, so a third track cuts off the one still fading.
    if (m_fading.Handle != 0) {
        m_mixer.Stop(m_fading.Handle);
    }
    m_fading = m_current;
    const std::int32_t handle = m_mixer.PlayOnSecondBus(track);
    m_current = {track, handle, 0.0f};
    if (handle != 0) {
        Console::WriteLine(fmt::format(MusicLine, track));
    }
}

void LevelMusic::SetAmbience(const std::string& name) {
    if (name == m_ambienceName) {
        return;
    }
    m_mixer.Stop(m_ambienceHandle);
    m_ambienceName = name;
    m_ambienceHandle = name.empty() ? 0 : m_mixer.PlayUnshared(name);
}

void LevelMusic::Update(float dt) {
    m_current.Volume = std::min(m_current.Volume + FadeInRate * dt, MaxVolume);
    m_fading.Volume -= FadeOutRate * dt;
    // An empty slot's volume keeps falling too; the name test prevents a stop on each update.
    if (m_fading.Volume < 0 && m_fading.Name) {
        m_mixer.Stop(m_fading.Handle);
        m_fading = {};
    }
    if (m_current.Handle != 0) {
        m_mixer.SetVolume(m_current.Handle, VolumeInteger(m_current.Volume));
    }
    if (m_fading.Handle != 0) {
        m_mixer.SetVolume(m_fading.Handle, VolumeInteger(m_fading.Volume));
    }
}

} // namespace Qor::Game::Audio
