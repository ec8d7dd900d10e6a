/*
 * Authors texture archives in memory, reads them back through TextureArchive and checks names,
 * sizes, frames and pixels. An entry's kind decides its fate: -1 puts a number in Aliases, while
 * other kinds decode a picture or an animation into Textures. The shared kPixels picture holds
 * zeros so that remapping index 0 to 16 shows up, and ReadMti fixes the layout arguments so that
 * tests vary only the bytes and the remap flag. Later tests cover the headerless beta table,
 * loading from disk, and damaged input, which has to fail as out of range.
 */
#include "formats/geometry/TextureArchive.h"

#include "formats/pictures/Texture.h"
#include "runtime/io/File.h"

#include "fixtures/Expectations.h"
#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

using Authoring::TextureTableEntry;

const Authoring::Bytes kPixels = {0, 5, 0, 7, 9, 0};  // 3 x 2 with three zeros

// The 4 and 16 add up to byte 20, where MtiFile puts the entry count that the corruption test
// patches. The beta test passes 4 and 0 instead, because its table follows a single 32-bit word.
std::shared_ptr<const TextureArchive> ReadMti(const Authoring::Bytes& file, bool remap) {
    return TextureArchive::Read(file, 4, 16, false, remap);
}

// Collects names in iteration order, so comparing the result checks the order of Textures as well
// as its contents.
std::vector<std::string> Keys(const TextureArchive& archive) {
    std::vector<std::string> keys;
    for (const auto& [name, texture] : archive.Textures) {
        keys.push_back(name);
    }
    return keys;
}

TEST(TextureArchiveTests, PicturesAnimationsAndAliasesInFileOrder) {
    Authoring::Bytes plain = {1, 2, 3, 4, 5, 6, 7, 8};
    // Bit 0x10000 marks an animation and 0x20000 delta coding, so -2 (0xFFFFFFFE) has both set. So
    // does -1, which means the alias test has to come before the bit tests. The 99 on WALL is a
    // value that only an alias would use.
    auto file = Authoring::MtiFile({
        TextureTableEntry{"WALL", 1, 99, Authoring::PictureRecord(3, 2, kPixels)},
        TextureTableEntry{"RED", -1, 7, {}},
        TextureTableEntry{"WATER", 0x10000, 0, Authoring::AnimatedRecord(2, 2, 2, plain)},
        // -2 is animated too, and as an unsigned number it has the delta-coded bit.
        TextureTableEntry{"LAVA", -2, 0, Authoring::DeltaAnimatedRecord(2, 2, {1, 2, 3, 4}, {})},
        TextureTableEntry{"RED", 1, 0, Authoring::PictureRecord(1, 1, {3})},
    });
    auto archive = ReadMti(file, true);
    // RED is both an alias and a texture. The two live in separate tables, so neither replaces the
    // other, and RED comes last here because its picture entry is the last one.
    EXPECT_EQ(Keys(*archive), (std::vector<std::string>{"WALL", "WATER", "LAVA", "RED"}));
    ASSERT_EQ(archive->Aliases.Count(), 1);
    EXPECT_EQ(archive->Aliases.At("RED"), 7);

    const Texture& wall = *archive->Textures.At("WALL");
    EXPECT_EQ(wall.Name, "WALL");
    EXPECT_EQ(wall.Width, 3);
    EXPECT_EQ(wall.Height, 2);
    EXPECT_EQ(wall.FrameCount, 1);
    EXPECT_EQ(wall.Pixels, kPixels);  // kind bit 0 set keeps index 0
    const Texture& water = *archive->Textures.At("WATER");
    EXPECT_EQ(water.FrameCount, 2);
    EXPECT_EQ(water.Pixels, plain);
    const Texture& lava = *archive->Textures.At("LAVA");
    EXPECT_EQ(lava.FrameCount, 1);
    EXPECT_EQ(lava.Pixels, (Authoring::Bytes{1, 2, 3, 4}));
    EXPECT_EQ(archive->Textures.At("RED")->Pixels, Authoring::Bytes{3});
}

TEST(TextureArchiveTests, IndexZeroBecomesSixteenOnlyWhenAskedAndKindBitZeroIsClear) {
    struct Case {
        std::int32_t kind;
        bool remap;
        Authoring::Bytes expected;
    };
    // kPixels with its zeros at positions 0, 2 and 5 turned into 16. Kind 2 is among the cases to
    // show that only bit 0 protects the zeros, not just any nonzero kind.
    Authoring::Bytes remapped = {16, 5, 16, 7, 9, 16};
    for (const Case& c : {Case{0, true, remapped}, Case{2, true, remapped}, Case{1, true, kPixels},
                          Case{0, false, kPixels}, Case{1, false, kPixels}}) {
        auto file = Authoring::MtiFile({TextureTableEntry{"T", c.kind, 0, Authoring::PictureRecord(3, 2, kPixels)}});
        EXPECT_EQ(ReadMti(file, c.remap)->Textures.At("T")->Pixels, c.expected) << c.kind << " " << c.remap;
    }
}

TEST(TextureArchiveTests, DeltaCodedAnimatedTexture) {
    Authoring::Bytes first = {1, 1, 1, 1, 1, 1, 1, 0};  // animated frames keep index 0
    Authoring::DeltaFrame next;
    // Start 1 with one run of 1 leaves pixels 0 to 3 as they were in the first frame and writes
    // the four 9s over pixels 4 to 7. Pixels that a delta doesn't touch carry over from the
    // previous frame.
    next.Start = 1;
    next.Runs = {{1, 0}};
    next.Data = {9, 9, 9, 9};
    auto file = Authoring::MtiFile({TextureTableEntry{"FIRE", 0x30000, 0, Authoring::DeltaAnimatedRecord(4, 2, first, {next})}});
    auto archive = ReadMti(file, true);
    const Texture& fire = *archive->Textures.At("FIRE");
    ASSERT_EQ(fire.FrameCount, 2);
    EXPECT_EQ(fire.Pixels, (Authoring::Bytes{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 9, 9, 9, 9}));
}

TEST(TextureArchiveTests, RepeatedNameKeepsItsPlaceAndTakesTheLaterTexture) {
    auto file = Authoring::MtiFile({
        TextureTableEntry{"A", 1, 0, Authoring::PictureRecord(1, 1, {1})},
        TextureTableEntry{"B", 1, 0, Authoring::PictureRecord(1, 1, {2})},
        TextureTableEntry{"A", 1, 0, Authoring::PictureRecord(1, 1, {3})},
    });
    auto archive = ReadMti(file, false);
    // The second A overwrites the value but not the position, so the order stays A, B while A's
    // pixel becomes 3.
    EXPECT_EQ(Keys(*archive), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(archive->Textures.At("A")->Pixels, Authoring::Bytes{3});
}


// Entries naming one record keep their own names, and one whose kind reads it another way gets
// that decoding.
TEST(TextureArchiveTests, EntriesNamingOneRecordKeepTheirNamesAndKinds) {
    // The trailing 0 points an entry at the record of entry 0 instead of giving it one of its own.
    // Reusing a decoded texture by record alone would break this test twice: B would carry the
    // name A, and KEEP, whose kind has bit 0 set, would get the remapped pixels.
    auto file = Authoring::MtiFile({
        TextureTableEntry{"A", 0, 0, Authoring::PictureRecord(3, 2, kPixels)},
        TextureTableEntry{"B", 0, 0, {}, 0},
        TextureTableEntry{"A", 0, 0, {}, 0},
        TextureTableEntry{"KEEP", 1, 0, {}, 0},
    });
    auto archive = ReadMti(file, true);
    EXPECT_EQ(Keys(*archive), (std::vector<std::string>{"A", "B", "KEEP"}));
    const Authoring::Bytes remapped = {16, 5, 16, 7, 9, 16};
    for (const auto& [name, texture] : archive->Textures) {
        EXPECT_EQ(texture->Name, name);
        EXPECT_EQ(texture->Pixels, name == "KEEP" ? kPixels : remapped) << name;
    }
}
// The beta demo's tables have no header and upper-case their names; release tables keep them.
TEST(TextureArchiveTests, BetaTablesUpperCaseNames) {
    Authoring::ByteWriter w;
    // One word stands before the table, matching the start of 4 + 0 passed to Read. The same bytes
    // are then read with the beta flag on and off, so the flag alone accounts for the change of
    // case.
    w.U32(0);
    Authoring::WriteTextureTable(w, {TextureTableEntry{"grass1", 1, 0, Authoring::PictureRecord(1, 1, {4})},
                                 TextureTableEntry{"sky", -1, 3, {}}},
                             0);
    auto bytes = w.Take();
    auto beta = TextureArchive::Read(bytes, 4, 0, true, false);
    EXPECT_TRUE(beta->Textures.ContainsKey("GRASS1"));
    EXPECT_EQ(beta->Aliases.At("SKY"), 3);
    auto release = TextureArchive::Read(bytes, 4, 0, false, false);
    EXPECT_TRUE(release->Textures.ContainsKey("grass1"));
}

TEST(TextureArchiveTests, EmptyTable) {
    auto archive = ReadMti(Authoring::MtiFile({}), true);
    EXPECT_EQ(archive->Textures.Count(), 0);
    EXPECT_EQ(archive->Aliases.Count(), 0);
}

TEST(TextureArchiveTests, LoadReadsAWholeFile) {
    std::string path = testing::TempDir() + "/texture_archive_load.mti";
    auto file = Authoring::MtiFile({TextureTableEntry{"T", 0, 0, Authoring::PictureRecord(3, 2, kPixels)}});
    File::WriteAllBytes(path, file);
    // The first pixel of kPixels is 0, so this one byte tells whether Load passed the remap flag
    // on: 16 with it, 0 without.
    EXPECT_EQ(TextureArchive::Load(path, true)->Textures.At("T")->Pixels[0], 16);
    EXPECT_EQ(TextureArchive::Load(path, false)->Textures.At("T")->Pixels[0], 0);
    File::Delete(path);
    EXPECT_THROW((void)TextureArchive::Load(path, true), FileNotFoundException);
}

TEST(TextureArchiveTests, TruncatedOrCorruptTablesFailOutOfRange) {
    auto file = Authoring::MtiFile({
        TextureTableEntry{"RED", -1, 7, {}},
        TextureTableEntry{"WALL", 0, 0, Authoring::PictureRecord(3, 2, kPixels)},
        TextureTableEntry{"WATER", 0x10000, 0, Authoring::AnimatedRecord(2, 1, 1, {1, 2})},
    });
    // Each shortened copy has to fail, so the file can't end in spare bytes; otherwise the longest
    // cut would still read.
    Tests::ExpectEveryCutOutOfRange(file, [](const Authoring::Bytes& cut) { (void)ReadMti(cut, true); });

    // The table really holds three entries, so 4 is the smallest count that is too large. The
    // negative counts must not pass as small numbers, nor become huge allocations.
    for (std::int32_t count : {-1, INT32_MIN, 4, 0x7FFFFFFF}) {
        Authoring::ByteWriter w;
        w.Append(file);
        w.Patch32(20, count);
        auto bad = w.Take();
        Tests::ExpectReadOutOfRange([&] { (void)ReadMti(bad, true); }, "count " + std::to_string(count));
    }
    for (std::int32_t offset : {-8, 0x7FFFFFF0, 1000}) {
        Authoring::ByteWriter w;
        w.Append(file);
        // Entries start at 24, right after the count, and take 24 bytes each with the record
        // offset at byte 20. Skipping RED's entry gives 24 + 24 + 20 = 68. RED itself is an alias
        // without a record, so a bad offset there would prove nothing.
        w.Patch32(24 + 24 + 20, offset);  // WALL's record offset
        auto bad = w.Take();
        Tests::ExpectReadOutOfRange([&] { (void)ReadMti(bad, true); }, "offset " + std::to_string(offset));
    }
}

} // namespace
} // namespace Qor::Formats
