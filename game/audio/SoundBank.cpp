/*
 * Gathers a level's archives and arena sounds into one bank and answers sound names from it. The
 * loaders differ in where the archives come from and all end in Build. Archive order matters,
 * because Resolve and GetSpriteAnimation search from the back of the list. Find puts a cache in
 * front of Resolve; the archives and arena sounds do not change after construction, so a
 * remembered answer holds for the bank's life. Find writes that cache without a lock, and Preload
 * fills it early through the same path.
 */
#include "game/audio/SoundBank.h"

#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "game/audio/VolumeToGain.h"
#include "game/audio/WaveSound.h"

#include <stdexcept>

namespace Qor::Game::Audio {
namespace {

using Engine::Audio::Sound;

// The bit of an archive entry's flags that Resolve passes on to DecodeWave as the loop value.
constexpr std::int32_t LoopFlag = 1;

// Whether the entry is a WAV sound; an entry whose first bytes lie past the end of a damaged
// archive counts as a damaged sound.
bool IsWaveOrDamaged(const Formats::Sni& sni, const Formats::Sni::Entry& entry) {
    try {
        return sni.IsWave(entry);
    } catch (const std::out_of_range&) {
        // Answering true keeps a damaged entry in charge of its name: Resolve stops at it instead
        // of going on to an earlier archive.
        return true;
    }
}

// A null sound, which DecodeWave gives for bytes it cannot read, becomes no entry, so the mixer
// can use an entry's Sound without checking it.
std::optional<SoundMixer::Entry> EntryOf(std::shared_ptr<const Sound> sound, std::int32_t volume) {
    if (!sound) {
        return std::nullopt;
    }
    return SoundMixer::Entry{std::move(sound), volume};
}

} // namespace

std::shared_ptr<SoundBank> SoundBank::LoadWithSounds(const Formats::QorData& data, std::int32_t level,
                                                     const std::vector<const SoundTable*>& arenaSounds) {
    namespace Files = Formats::GameFiles;
    Archives archives;
    for (const std::string& name : {std::string(Files::SharedSoundArchive),
                                    Files::LevelFile(level, Files::LevelSoundsSuffix),
                                    Files::LevelFile(level, Files::LevelObjectsSuffix)}) {
        archives.push_back(
            Formats::ReadGameFile(data, name, [](const std::string& path) { return Formats::Sni::Load(path); }));
    }
    return Build(std::move(archives), CollectArenaSounds(arenaSounds));
}

std::shared_ptr<SoundBank> SoundBank::Load(const Formats::QorData& data, std::int32_t level,
                                           const std::vector<std::shared_ptr<const Formats::Arena>>& arenas) {
    // These pointers borrow from the arenas, which must stay alive until LoadWithSounds has
    // collected the sounds.
    std::vector<const SoundTable*> tables;
    tables.reserve(arenas.size());
    for (const auto& arena : arenas) {
        if (arena) {
            tables.push_back(&arena->Sounds);
        }
    }
    return LoadWithSounds(data, level, tables);
}

std::shared_ptr<SoundBank> SoundBank::LoadBeta(const Formats::BetaDemo& beta, std::int32_t level) {
    // The demo's loader gets a number counted from this base: level 961 is passed as 1.
    constexpr std::int32_t kFirstBetaLevel = 960;
    Archives archives;
    for (auto& archive : Formats::BetaDemo::LoadSounds(beta.Root(), level - kFirstBetaLevel)) {
        archives.push_back(std::move(archive));
    }
    return Build(std::move(archives), {});
}

std::shared_ptr<SoundBank> SoundBank::Build(Archives archives, SoundTable arenaSounds) {
    return std::make_shared<SoundBank>(std::move(archives), std::move(arenaSounds));
}

SoundBank::SoundTable SoundBank::CollectArenaSounds(const std::vector<const SoundTable*>& arenaSounds) {
    SoundTable sounds;
    for (const SoundTable* arena : arenaSounds) {
        if (arena == nullptr) {
            continue;
        }
        for (const auto& [name, bytes] : *arena) {
            if (!sounds.ContainsKey(name)) {
                sounds.Add(name, bytes);
            }
        }
    }
    return sounds;
}

SoundBank::SoundBank(Archives archives, SoundTable arenaSounds)
    : m_archives(std::move(archives)), m_arenaSounds(std::move(arenaSounds)) {}

std::optional<SoundMixer::Entry> SoundBank::Find(const std::string& name) {
    if (const auto cached = m_cache.find(name); cached != m_cache.end()) {
        return cached->second;
    }
    std::optional<SoundMixer::Entry> answer = Resolve(name);
    m_cache.emplace(name, answer);
    return answer;
}

// For a normal level the objects archive is searched first, then the level sounds, then the shared
// archive. The arena sounds are a last resort, reached when no archive has a WAV entry of the
// name.
std::optional<SoundMixer::Entry> SoundBank::Resolve(const std::string& name) const {
    for (auto archive = m_archives.rbegin(); archive != m_archives.rend(); ++archive) {
        const Formats::Sni& sni = **archive;
        for (const Formats::Sni::Entry& entry : sni.Entries()) {
            if (entry.Name != name) {
                continue;
            }
            if (!IsWaveOrDamaged(sni, entry)) {
                break; // a sprite animation of that name: the previous archive may have the sound
            }
            // The first WAV entry of the name decides, damaged or not.
            Formats::ByteVector bytes;
            try {
                bytes = sni.GetBytes(entry);
            } catch (const std::out_of_range&) {
                return std::nullopt;
            }
            return EntryOf(DecodeWave(bytes, entry.Flags & LoopFlag), entry.Volume);
        }
    }
    // An arena sound is bare WAV bytes without flags or volume, so it gets loop value 0 and full
    // volume.
    Formats::ByteVector bytes;
    if (m_arenaSounds.TryGetValue(name, bytes)) {
        return EntryOf(DecodeWave(bytes, 0), static_cast<std::int32_t>(MaxVolume));
    }
    return std::nullopt;
}

// A name found in several places is still resolved once, by Resolve's precedence, so the order of
// these loops does not affect which sound wins.
void SoundBank::Preload() {
    for (const auto& archive : m_archives) {
        for (const Formats::Sni::Entry& entry : archive->Entries()) {
            if (IsWaveOrDamaged(*archive, entry)) {
                Find(entry.Name);
            }
        }
    }
    for (const auto& [name, bytes] : m_arenaSounds) {
        Find(name);
    }
}

// Unlike Find this remembers nothing; each call asks the archives again.
std::shared_ptr<const Formats::SpriteAnimation> SoundBank::GetSpriteAnimation(const std::string& name) const {
    for (auto archive = m_archives.rbegin(); archive != m_archives.rend(); ++archive) {
        if (auto animation = (*archive)->GetSpriteAnimation(name)) {
            return animation;
        }
    }
    return nullptr;
}

} // namespace Qor::Game::Audio
