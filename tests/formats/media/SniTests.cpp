/*
 * Builds small SNI files in memory and checks what Sni gives back from them: the entry table, raw
 * bytes, the wave check and sprite animations. Share wraps the built bytes because the reader
 * takes a shared buffer, and the 20 passed to Sni::Read is the position of the entry count.
 * Reading the table and reading an entry are separate steps: a table with a bad offset still
 * loads, and the failure comes when that entry is used.
 */
#include "formats/media/Sni.h"

#include "formats/media/Wave.h"

#include "fixtures/Damage.h"
#include "fixtures/Expect.h"
#include "tools/authoring/media/SniWriter.h"
#include "tools/authoring/pictures/SpriteWriter.h"
#include "fixtures/TempFolder.h"
#include "tools/authoring/media/WaveWriter.h"
#include "runtime/io/File.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

using Authoring::SniEntry;
using Bytes = std::vector<std::uint8_t>;

Bytes WaveFile() {
    return Authoring::WaveWriter().Format(1, 11025, 8).Chunk("data", Bytes{1, 2, 3, 4, 5}).Take();
}

Bytes Sprite(std::uint8_t colour) {
    return Authoring::SpriteEntry({Authoring::CodedFrame(2, 2, Bytes(4, colour), 3, -4)});
}

std::shared_ptr<const ByteVector> Share(Bytes bytes) {
    return std::make_shared<const ByteVector>(std::move(bytes));
}

TEST(SniTests, ReadsTheEntryTableInFileOrder) {
    Bytes file = Authoring::BuildSni({{"shot", 1, 32767, WaveFile()}, {"HERO", 0, 100, Sprite(7)}, {"shot", 0, 5, Bytes{9}}});
    auto sni = Sni::Read(Share(file), 20);
    ASSERT_EQ(sni->Entries().size(), 3u);
    const Sni::Entry& first = sni->Entries()[0];
    EXPECT_EQ(first.Name, "shot"); // release names keep their letters
    EXPECT_EQ(first.Flags, 1);
    EXPECT_EQ(first.Volume, 32767);
    // Data starts right after the table: 20 bytes before the count, 4 for the count and 24 for
    // each of the three records, so 96.
    EXPECT_EQ(first.Offset, 20 + 4 + 3 * 24);
    EXPECT_EQ(first.Size, static_cast<std::int32_t>(WaveFile().size()));
    EXPECT_TRUE(sni->IsWave(first));
    EXPECT_FALSE(sni->IsWave(sni->Entries()[1]));
    EXPECT_EQ(sni->GetBytes(sni->Entries()[2]), Bytes{9});

    auto pcm = Wave::Parse(sni->GetBytes(first));
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->Data, (Bytes{1, 2, 3, 4, 5}));
}

TEST(SniTests, StoredOffsetsCountFromPositionFour) {
    Authoring::ByteWriter w;
    // One record is 12 + 2 + 2 + 4 + 4 = 24 bytes. The stored offset 100 must come back as 104,
    // because the reader adds 4.
    w.Zeros(20).I32(1).Name("A", 12).U16(0).U16(0).I32(100).I32(4);
    // The file is 48 bytes long here, so 56 zeros put the mark exactly at 104. Four bytes are
    // enough for IsWave.
    w.Zeros(104 - w.Size()).Text("RIFF");
    auto sni = Sni::Read(Share(w.Take()), 20);
    EXPECT_EQ(sni->Entries()[0].Offset, 104);
    EXPECT_TRUE(sni->IsWave(sni->Entries()[0]));
}

TEST(SniTests, BetaNamesAreUpperCased) {
    // The beta layout has its count at position 4 instead of 20, so the writer is given that
    // position too.
    auto beta = Sni::ReadBeta(Share(Authoring::BuildSni({{"boom", 0, 0, Bytes{1}}}, 4)));
    EXPECT_EQ(beta->Entries()[0].Name, "BOOM");
}

TEST(SniTests, SpriteAnimationsOfTheFirstEntryOfAName) {
    auto sni = Sni::Read(Share(Authoring::BuildSni({{"WAV", 0, 0, WaveFile()}, {"FX", 0, 0, Sprite(5)}, {"FX", 0, 0, Sprite(6)}})), 20);
    auto fx = sni->GetSpriteAnimation("FX");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->Name(), "FX");
    const SpriteFrame& frame = fx->GetFrame(0);
    // Colour 5 belongs to the first FX entry; the second one would give 6.
    EXPECT_EQ(frame.Texture->Pixels, Bytes(4, 5));
    EXPECT_EQ(frame.OffsetX, 3);
    EXPECT_EQ(frame.OffsetY, -4);
    EXPECT_NE(sni->GetSpriteAnimation("FX"), fx); // nothing is cached
    EXPECT_EQ(sni->GetSpriteAnimation("WAV"), nullptr);
    EXPECT_EQ(sni->GetSpriteAnimation("fx"), nullptr);
}

TEST(SniTests, LoadReadsTheReleaseLayout) {
    Tests::TempFolder folder;
    File::WriteAllBytes(folder / "A.SNI", Authoring::BuildSni({{"x", 0, 0, Bytes{1}}}));
    EXPECT_EQ(Sni::Load(folder / "A.SNI")->Entries()[0].Name, "x");
    EXPECT_THROW(Sni::Load(folder / "MISSING.SNI"), FileNotFoundException);
}

TEST(SniTests, DamagedTablesAndEntriesAreOutOfRange) {
    Authoring::ByteWriter huge;
    // The 48 zeros leave room for two records, so it is the negative count that must be refused.
    huge.Zeros(20).I32(-1).Zeros(48);
    Tests::ExpectOutOfRange([&] { Sni::Read(Share(huge.Take()), 20); }, Messages::OutOfRange);
    Authoring::ByteWriter outside;
    // The record itself is complete, so Read succeeds. Its data would start at 1004 in a file of
    // 48 bytes, so each of the three accessors must fail.
    outside.Zeros(20).I32(1).Name("A", 12).U16(0).U16(0).I32(1000).I32(8);
    auto sni = Sni::Read(Share(outside.Take()), 20);
    Tests::ExpectOutOfRange([&] { sni->IsWave(sni->Entries()[0]); }, Messages::OutOfRange);
    Tests::ExpectOutOfRange([&] { sni->GetBytes(sni->Entries()[0]); }, Messages::OutOfRange);
    Tests::ExpectOutOfRange([&] { sni->GetSpriteAnimation("A"); }, Messages::OutOfRange);
}

TEST(SniTests, TruncatedAndDamagedFilesFailOnlyAsAllowed) {
    const Bytes file = Authoring::BuildSni({{"S", 1, 2, WaveFile()}, {"FX", 0, 0, Sprite(6)}});
    auto check = [](const Bytes& bytes) {
        Tests::ExpectOnlyOutOfRange([&] {
            auto sni = Sni::Read(Share(bytes), 20);
            for (const Sni::Entry& entry : sni->Entries()) {
                // Each entry has its own checks, so one damaged entry does not keep the later ones
                // from being tried.
                Tests::ExpectOnlyOutOfRange([&] { Wave::Parse(sni->GetBytes(entry)); });
                Tests::ExpectOnlyOutOfRange([&] {
                    // The result is null for an entry that is no sprite, and damage can leave a
                    // sprite without frames, so both are ruled out before frame 0 is asked for.
                    if (auto sprite = sni->GetSpriteAnimation(entry.Name); sprite && sprite->FrameCount() > 0) {
                        sprite->GetFrame(0);
                    }
                });
            }
        });
    };
    Tests::ForEachTruncation(file, check);
    Tests::ForEachDamage(file, file.size(), 2000, 3, check);
}

} // namespace
} // namespace Qor::Formats
