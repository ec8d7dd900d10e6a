#pragma once
// A level's sounds by name: the level's SNI archives (later ones take precedence) and the WAV
// files embedded in its arenas, turned into playable sounds with their volumes on first use. Every
// answer, found or not, is remembered. The archives also serve the level's sprite animations.

#include "formats/geometry/Arena.h"
#include "formats/beta/BetaDemo.h"
#include "formats/data/QorData.h"
#include "formats/media/Sni.h"
#include "formats/pictures/SpriteAnimation.h"
#include "game/audio/SoundMixer.h"
#include "runtime/io/Bytes.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Audio {

class SoundBank {
public:
    // WAV files by name, as an arena embeds them.
    using SoundTable = Dictionary<std::string, Formats::ByteVector>;
    using Archives = std::vector<std::shared_ptr<const Formats::Sni>>;

    // Loads the shared archive and the level's two archives, in that order, and collects the sounds
    // the arenas embed (each arena's sound table, in arena order; the list may be empty). A missing
    // archive is the whole-file reader's FileNotFoundException.
    static std::shared_ptr<SoundBank> LoadWithSounds(const Formats::QorData& data, std::int32_t level,
                                                     const std::vector<const SoundTable*>& arenaSounds);
    // The same with the sound tables of the level's arenas, in the level's order.
    static std::shared_ptr<SoundBank> Load(const Formats::QorData& data, std::int32_t level,
                                           const std::vector<std::shared_ptr<const Formats::Arena>>& arenas);
    // A bank of the 1996 beta demo (levels 961 and up): its three archives and no arena sounds.
    static std::shared_ptr<SoundBank> LoadBeta(const Formats::BetaDemo& beta, std::int32_t level);
    static std::shared_ptr<SoundBank> Build(Archives archives, SoundTable arenaSounds);

    // The first arena that embeds a name wins.
    static SoundTable CollectArenaSounds(const std::vector<const SoundTable*>& arenaSounds);

    SoundBank(Archives archives, SoundTable arenaSounds);

    // The sound and volume of a name (exact, letter case included), or nothing; cached either way.
    std::optional<SoundMixer::Entry> Find(const std::string& name);
    // Resolves every WAV entry of every archive and every arena sound now.
    void Preload();
    // The sprite animation of that name from the last archive that has one, or empty.
    std::shared_ptr<const Formats::SpriteAnimation> GetSpriteAnimation(const std::string& name) const;

    const Archives& GetArchives() const { return m_archives; }
    const SoundTable& ArenaSounds() const { return m_arenaSounds; }
    // True once a name has been asked for, whatever the answer.
    bool IsCached(const std::string& name) const { return m_cache.contains(name); }

private:
    std::optional<SoundMixer::Entry> Resolve(const std::string& name) const;

    Archives m_archives;
    std::unordered_map<std::string, std::optional<SoundMixer::Entry>> m_cache;
    SoundTable m_arenaSounds;
};

} // namespace Qor::Game::Audio
