/*
 * Tests how a sound bank finds sounds and sprite animations by name in a row of archives, with the
 * sounds of the arenas as the last resort. The archives are built in memory, or written to a data
 * folder where loading itself is tested. Entries of one name get different sample rates or
 * volumes, so the value that comes back tells which archive it was taken from. Find caches what it
 * learns, failures included, so the order of the first search settles later answers.
 */
#include "game/audio/SoundBank.h"
#include "runtime/core/Exceptions.h"

#include "fixtures/BetaFolderBuilder.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/Damage.h"
#include "tools/authoring/media/SniWriter.h"
#include "tools/authoring/pictures/SpriteWriter.h"
#include "tools/authoring/media/WaveWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Audio {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Authoring::SniEntry;

// A mono 16-bit WAV file of one sample whose rate tells the sounds apart.
Bytes Wave(std::uint32_t rate, std::int16_t sample = 16384) {
    // 16384 / 32768 = 0.5, the float sample that the precedence test expects.
    Authoring::ByteWriter data;
    data.I16(sample);
    return Authoring::WaveWriter().Format(1, rate, 16).Chunk("data", data.Take()).Take();
}

// Two pixels wide, so that a test can tell it from a sprite of width 3.
Bytes Sprite() {
    return Authoring::SpriteEntry({Authoring::CodedFrame(2, 1, Bytes{3, 4})});
}

std::shared_ptr<const Formats::Sni> Archive(const std::vector<SniEntry>& entries) {
    return Formats::Sni::Read(std::make_shared<const Bytes>(Authoring::BuildSni(entries)), 20);
}

// The shared archive, the level's S archive and its O archive, in load order.
std::shared_ptr<SoundBank> Bank(const std::vector<SniEntry>& traverse, const std::vector<SniEntry>& levelS,
                                const std::vector<SniEntry>& levelO, SoundBank::SoundTable arenaSounds = {}) {
    return SoundBank::Build({Archive(traverse), Archive(levelS), Archive(levelO)}, std::move(arenaSounds));
}

std::int32_t RateOf(const std::optional<SoundMixer::Entry>& entry) {
    // -1 stands for nothing found, so a failed search shows as a wrong rate and no empty optional
    // is read.
    return entry ? entry->Sound->Rate : -1;
}

TEST(SoundBankTests, LaterArchivesTakePrecedence) {
    auto bank = Bank({{"shot", 0, 100, Wave(11025)}, {"only", 0, 7, Wave(8000)}}, {{"shot", 0, 200, Wave(22050)}},
                     {{"shot", 0, 300, Wave(44100)}});
    const auto shot = bank->Find("shot");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Sound->Rate, 44100);
    EXPECT_EQ(shot->Volume, 300);
    EXPECT_EQ(shot->Sound->Channels, 1);
    EXPECT_EQ(shot->Sound->Samples, std::vector<float>{0.5f});
    EXPECT_EQ(RateOf(bank->Find("only")), 8000);
    EXPECT_EQ(bank->Find("only")->Volume, 7);
}

TEST(SoundBankTests, ASpriteOfTheNameDefersToAnEarlierArchive) {
    // Find meets the O archive's sprite first and goes on to the earlier archives, ending at
    // 11025. The 44100 wave behind the sprite is not reached.
    auto bank = Bank({{"fx", 0, 100, Wave(11025)}}, {}, {{"fx", 0, 0, Sprite()}, {"fx", 0, 5, Wave(44100)}});
    // Only the first entry of a name in an archive counts; the O archive's is a sprite.
    EXPECT_EQ(RateOf(bank->Find("fx")), 11025);
    EXPECT_NE(bank->GetSpriteAnimation("fx"), nullptr);
    EXPECT_EQ(Bank({}, {}, {{"fx", 0, 0, Sprite()}})->Find("fx"), std::nullopt);
}

TEST(SoundBankTests, ADamagedWaveEntryIsAbsentCachedAndEndsTheSearch) {
    const Bytes good = Wave(44100);
    // Three kinds of damage: no data chunk at all, a format chunk of 8 bytes where a PCM one has
    // 16, and a file of 19 bytes that ends inside the length field of its first chunk.
    Bytes noData = Authoring::WaveWriter().Format(1, 22050, 16).Take();
    Bytes shortFormat = Authoring::WaveWriter().Chunk("fmt ", Bytes(8, 1)).Chunk("data", Bytes(4, 0)).Take();
    Bytes tooShort(good.begin(), good.begin() + 19);
    const std::vector<Bytes> damaged = {noData, shortFormat, tooShort};
    for (const Bytes& wave : damaged) {
        // The first archive holds a good shot, yet the result is empty: unlike a sprite, a damaged
        // wave does not send the search on to earlier archives. The second Find gets the same
        // answer from the cache.
        auto bank = Bank({{"shot", 0, 100, good}}, {}, {{"shot", 0, 300, wave}});
        EXPECT_EQ(bank->Find("shot"), std::nullopt) << wave.size();
        EXPECT_TRUE(bank->IsCached("shot"));
        EXPECT_EQ(bank->Find("shot"), std::nullopt);
    }

    // A WAV entry whose data runs past the end of its archive is damaged in the same way.
    Bytes file = Authoring::BuildSni({{"shot", 0, 300, good}});
    // The length stored for the entry is made 1000 bytes longer than the wave, which reaches past
    // the end of the file.
    const std::int32_t size = static_cast<std::int32_t>(good.size()) + 1000;
    std::memcpy(file.data() + 24 + 20, &size, 4);
    auto cut = Formats::Sni::Read(std::make_shared<const Bytes>(file), 20);
    auto bank = SoundBank::Build({Archive({{"shot", 0, 100, good}}), cut}, {});
    EXPECT_EQ(bank->Find("shot"), std::nullopt);
}

TEST(SoundBankTests, EveryCutOfAWaveEntryGivesASoundOrNothing) {
    Tests::ForEachTruncation(Wave(22050, 1000), [](const Bytes& cut) {
        if (cut.size() < 4) {
            return; // shorter than the "RIFF" mark, it is no WAV entry
        }
        // The 8000 Hz sound in the earlier archive is the telltale: a search that went past the
        // cut entry would return it. A cut may still give a sound at 22050 Hz, with one sample or
        // none.
        auto bank = Bank({{"cut", 0, 1, Wave(8000)}}, {}, {{"cut", 0, 1, cut}});
        const auto found = bank->Find("cut");
        if (found) {
            EXPECT_EQ(found->Sound->Rate, 22050);
            EXPECT_LE(found->Sound->Samples.size(), 1u);
        }
    });
}

TEST(SoundBankTests, ArenaSoundsComeLastAtFullVolumeAndTheFirstArenaWins) {
    SoundBank::SoundTable first;
    first.Add("drip", Wave(11025));
    first.Add("broken", Bytes{1, 2, 3});
    SoundBank::SoundTable second;
    second.Add("drip", Wave(22050));
    second.Add("shot", Wave(8000));
    SoundBank::SoundTable collected = SoundBank::CollectArenaSounds({&first, &second});
    // drip, broken and shot: the second drip is dropped, while broken counts although its three
    // bytes are no wave. It fails later, in Find.
    EXPECT_EQ(collected.Count(), 3);

    auto bank = Bank({{"shot", 1, 9, Wave(44100)}}, {}, {}, std::move(collected));
    const auto drip = bank->Find("drip");
    ASSERT_TRUE(drip);
    EXPECT_EQ(drip->Sound->Rate, 11025);
    // An arena sound is added with just a name and bytes, so the bank supplies the volume, 32767,
    // and no loop.
    EXPECT_EQ(drip->Volume, 32767);
    EXPECT_EQ(drip->Sound->Loop, 0);
    EXPECT_EQ(RateOf(bank->Find("shot")), 44100);
    EXPECT_EQ(bank->Find("broken"), std::nullopt);
}

TEST(SoundBankTests, FindsAreCachedAndExact) {
    auto bank = Bank({{"Shot", 0, 100, Wave(11025)}}, {}, {});
    const auto first = bank->Find("Shot");
    const auto second = bank->Find("Shot");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Sound, second->Sound);
    EXPECT_EQ(bank->Find("shot"), std::nullopt);
    EXPECT_EQ(bank->Find("SHOT"), std::nullopt);
    EXPECT_EQ(bank->Find("nothing"), std::nullopt);
    // Failed searches are remembered too, so asking again for a name that does not exist costs no
    // new search.
    EXPECT_TRUE(bank->IsCached("nothing"));
}

TEST(SoundBankTests, OnlyFlagBitZeroMakesASoundLoop) {
    // 3 and 0xFFFF have bit 0 set and loop; 0xFFFE has the other fifteen bits set and does not.
    const std::pair<std::uint16_t, std::int32_t> cases[] = {{0, 0}, {1, 1}, {3, 1}, {0xFFFE, 0}, {0xFFFF, 1}};
    for (const auto& [flags, loop] : cases) {
        auto bank = Bank({}, {}, {{"hum", flags, 0, Wave(8000)}});
        EXPECT_EQ(bank->Find("hum")->Sound->Loop, loop) << flags;
    }
}

TEST(SoundBankTests, PreloadCachesEveryWaveWithTheLastArchivesSound) {
    SoundBank::SoundTable arena;
    arena.Add("drip", Wave(11025));
    auto bank = Bank({{"shot", 0, 1, Wave(8000)}, {"fx", 0, 0, Sprite()}}, {{"step", 0, 2, Wave(16000)}},
                     {{"shot", 0, 3, Wave(44100)}}, std::move(arena));
    bank->Preload();
    EXPECT_TRUE(bank->IsCached("shot"));
    EXPECT_TRUE(bank->IsCached("step"));
    EXPECT_TRUE(bank->IsCached("drip"));
    EXPECT_FALSE(bank->IsCached("fx"));
    // Preload meets shot in two archives but must cache what Find would choose, volume 3 from the
    // last one, or later Finds would return the wrong sound.
    EXPECT_EQ(bank->Find("shot")->Volume, 3);
}

TEST(SoundBankTests, SpriteAnimationsComeFromTheLastArchiveThatHasOne) {
    auto bank = Bank({{"fx", 0, 0, Sprite()}}, {{"fx", 0, 0, Authoring::SpriteEntry({Authoring::CodedFrame(3, 1, Bytes{1, 2, 3})})}},
                     {{"fx", 0, 0, Wave(8000)}});
    const auto animation = bank->GetSpriteAnimation("fx");
    ASSERT_NE(animation, nullptr);
    // The last archive's fx is a wave and is passed over; of the two sprites the later one, 3
    // wide, wins over the one 2 wide.
    EXPECT_EQ(animation->GetFrame(0).Texture->Width, 3);
    EXPECT_EQ(bank->GetSpriteAnimation("none"), nullptr);
}

TEST(SoundBankTests, LoadReadsTheSharedAndTheLevelArchivesWithoutRegardToCase) {
    Tests::DataFolderBuilder data;
    data.File("Traverse/Traverse.sni", Authoring::BuildSni({{"shot", 0, 1, Wave(8000)}, {"amb", 0, 1, Wave(8000)}}));
    data.File("Traverse/Level3/LEVEL3s.SNI", Authoring::BuildSni({{"amb", 0, 2, Wave(16000)}}));
    data.File("Traverse/Level3/level3o.sni", Authoring::BuildSni({{"shot", 0, 3, Wave(44100)}}));
    SoundBank::SoundTable arena;
    arena.Add("drip", Wave(11025));
    const Formats::QorData folder(data.Root());
    // Takes ready sound tables where Load takes arenas, so the test needs no arena files.
    auto bank = SoundBank::LoadWithSounds(folder, 3, {&arena});
    ASSERT_EQ(bank->GetArchives().size(), 3u);
    EXPECT_EQ(bank->Find("shot")->Volume, 3);
    EXPECT_EQ(bank->Find("amb")->Volume, 2);
    EXPECT_EQ(RateOf(bank->Find("drip")), 11025);

    // The folder has archives for level 3 alone, so level 4 throws instead of giving an empty
    // bank.
    EXPECT_THROW(SoundBank::Load(folder, 4, std::vector<std::shared_ptr<const Formats::Arena>>{}), FileNotFoundException);
    EXPECT_EQ(SoundBank::Load(folder, 3, std::vector<std::shared_ptr<const Formats::Arena>>{})->ArenaSounds().Count(), 0);
}

TEST(SoundBankTests, LoadBetaReadsTheBetaLevelsArchivesWithoutArenaSounds) {
    // The beta demo's archives have a 4-byte header.
    Tests::BetaFolderBuilder beta;
    beta.File("traverse/traverse.sni", Authoring::BuildSni({{"shot", 0, 1, Wave(8000)}}, 4));
    beta.LevelFile(3, "level3s.sni", Authoring::BuildSni({{"amb", 0, 2, Wave(16000)}}, 4));
    beta.LevelFile(3, "level3o.sni", Authoring::BuildSni({{"shot", 0, 3, Wave(44100)}}, 4));
    auto bank = SoundBank::LoadBeta(Formats::BetaDemo(beta.Root()), 963);
    ASSERT_EQ(bank->GetArchives().size(), 3u);
    // The entry is written as shot and asked for as SHOT, which a bank made by Build would not
    // match.
    EXPECT_EQ(bank->Find("SHOT")->Volume, 3) << "beta names are upper-cased";
    EXPECT_EQ(bank->Find("AMB")->Volume, 2);
    EXPECT_EQ(bank->ArenaSounds().Count(), 0);
}

} // namespace
} // namespace Qor::Game::Audio
