/*
 * Checks the named-entry archives behind Bni and Fti. ArchiveIndex turns a table of names and
 * positions into offsets and sizes, and the two readers look entries up there to return bytes,
 * text, textures or sprite animations. The formats differ in name width, 12 bytes for BNI and 8
 * for FTI. Decoded pictures and animations are cached by name, and Add must drop the cached one
 * while objects already handed out stay valid.
 */
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/Expect.h"
#include "tools/authoring/pictures/FontWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "tools/authoring/pictures/SpriteWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

// Both kinds of failure go through ExpectOutOfRange, so only the message tells a bad position from
// an unknown name.
constexpr const char* kOutOfRange = "Specified argument was out of the range of valid values.";
constexpr const char* kKeyNotFound = "The given key was not present in the dictionary.";

std::shared_ptr<const ByteVector> Share(Authoring::Bytes bytes) {
    return std::make_shared<const ByteVector>(std::move(bytes));
}

using Listing = std::vector<std::tuple<std::string, int, int>>;

// The entries as enumerated: name, offset, size.
Listing Listed(const ArchiveIndex& index) {
    Listing listing;
    // The order of enumeration is kept in the list, so comparing two listings checks the order as
    // well as the values.
    for (const auto& [name, entry] : index.Entries()) {
        listing.emplace_back(name, entry.Offset, entry.Size);
    }
    return listing;
}

Authoring::Bytes Text(std::string_view text) {
    return Authoring::Bytes(text.begin(), text.end());
}

TEST(ArchiveTests, SizesComeFromSortedPositions) {
    // The file stores positions only. Each size is the distance to the next higher position: 100 -
    // 40 = 60, 300 - 100 = 200, and for the last entry 500 - 300 = 200, up to the end of the file.
    auto bytes = Share(Authoring::PlacedArchiveFile({{"B", 100}, {"A", 40}, {"C", 300}}, Authoring::BniNameWidth, 500));
    auto index = ArchiveIndex::Read(bytes, 12);
    EXPECT_EQ(Listed(*index), (Listing{{"A", 40, 60}, {"B", 100, 200}, {"C", 300, 200}}));
    ByteVector b = index->GetBytes("B");
    ASSERT_EQ(b.size(), 200u);
    EXPECT_EQ(b.front(), 100);
    // This compares pointers: the index must keep the caller's buffer, not a copy.
    EXPECT_EQ(index->Bytes(), bytes);
}

TEST(ArchiveTests, SharedPositionsGiveTheFirstNameNoBytes) {
    Authoring::Bytes picture = Authoring::PictureRecord(2, 1, {5, 6});
    // The header of 8 bytes and two records of 16 end at 40, so the picture added next starts
    // exactly at the shared position.
    Authoring::Bytes file = Authoring::PlacedArchiveFile({{"ZED", 40}, {"ALPHA", 40}}, Authoring::BniNameWidth, 40);
    file.insert(file.end(), picture.begin(), picture.end());
    auto bni = Bni::FromBytes(Share(file));
    // ALPHA is listed first although ZED comes first in the file. Its size is 40 - 40 = 0, and ZED
    // gets the 6 bytes up to the end at 46.
    EXPECT_EQ(Listed(*bni->Index()), (Listing{{"ALPHA", 40, 0}, {"ZED", 40, 6}}));
    EXPECT_TRUE(bni->GetBytes("ALPHA").empty());
    EXPECT_TRUE(bni->GetText("ALPHA").empty());
    EXPECT_EQ(bni->GetBytes("ZED"), picture);
    // Both decode the record at the shared position.
    EXPECT_EQ(bni->GetTexture("ALPHA")->Pixels, (ByteVector{5, 6}));
    EXPECT_EQ(bni->GetTexture("ZED")->Pixels, (ByteVector{5, 6}));
}

TEST(ArchiveTests, NamesAreFixedWidthAndCaseSensitive) {
    // TWELVE_CHARS fills its field, so no zero ends it and the reader must stop at the width. A
    // byte above 127 is read as a question mark.
    auto bni = Bni::FromBytes(Share(Authoring::BniFile({{"TWELVE_CHARS", {1}}, {"Lower", {2}}, {"HIGH\xE9", {3}}})));
    auto fti = Fti::FromBytes(Share(Authoring::FtiFile({{"EIGHTCHR", {4}}, {"SYS_PAL", {5, 6}}})));
    EXPECT_EQ(bni->GetBytes("TWELVE_CHARS"), (ByteVector{1}));
    EXPECT_EQ(bni->GetBytes("HIGH?"), (ByteVector{3}));
    EXPECT_TRUE(bni->Contains("Lower"));
    EXPECT_FALSE(bni->Contains("LOWER"));
    EXPECT_EQ(fti->GetBytes("EIGHTCHR"), (ByteVector{4}));
    EXPECT_EQ(fti->GetBytes("SYS_PAL"), (ByteVector{5, 6}));
    EXPECT_FALSE(fti->Contains("sys_pal"));
}

TEST(ArchiveTests, MissingNames) {
    auto bni = Bni::FromBytes(Share(Authoring::BniFile({{"HERE", Authoring::PictureRecord(1, 1, {1})}})));
    Tests::ExpectOutOfRange([&] { bni->GetBytes("GONE"); }, kKeyNotFound);
    Tests::ExpectOutOfRange([&] { bni->GetTexture("here"); }, kKeyNotFound);
    Tests::ExpectOutOfRange([&] { bni->GetSpriteAnimation("GONE"); }, kKeyNotFound);
    // Text lookups treat a missing name as normal and return nothing or the fallback, while the
    // lookups above throw.
    EXPECT_TRUE(bni->GetText("GONE").empty());
    EXPECT_EQ(bni->GetString("GONE", "fallback"), "fallback");
}

TEST(ArchiveTests, TextsStopAtZeroAndStringsBreakLines) {
    // MSG holds a backslash and an n as two characters, which GetString turns into one line break.
    // GetText returns the bytes before the zero and leaves 0xC0 as it is; GetString makes it a
    // question mark.
    auto fti = Fti::FromBytes(Share(Authoring::FtiFile({
        {"MSG", Text("NEW\\nGAME")},
        {"ZERO", {'A', 'B', 0, 'C'}},
        {"HIGH", {'x', 0xC0}},
    })));
    EXPECT_EQ(fti->GetString("MSG", ""), "NEW\nGAME");
    EXPECT_EQ(fti->GetString("ZERO", ""), "AB");
    EXPECT_EQ(fti->GetString("HIGH", ""), "x?");
    EXPECT_EQ(fti->GetText("ZERO"), (ByteVector{'A', 'B'}));
    EXPECT_EQ(fti->GetText("HIGH"), (ByteVector{'x', 0xC0}));
}

TEST(ArchiveTests, RepeatedNamesKeepTheFirstSlot) {
    // The second A overwrites the values but keeps the first A's place in the order. A therefore
    // comes before B with the higher offset 60, and its size is 70 - 60 = 10.
    auto bytes = Share(Authoring::PlacedArchiveFile({{"A", 40}, {"B", 50}, {"A", 60}}, Authoring::BniNameWidth, 70));
    auto index = ArchiveIndex::Read(bytes, 12);
    EXPECT_EQ(Listed(*index), (Listing{{"A", 60, 10}, {"B", 50, 10}}));
}

TEST(ArchiveTests, DamagedIndexes) {
    // An offset beyond the end of the file gives a negative size.
    auto beyond = ArchiveIndex::Read(Share(Authoring::PlacedArchiveFile({{"FAR", 900}}, 12, 100)), 12);
    EXPECT_EQ(Listed(*beyond), (Listing{{"FAR", 900, -800}}));
    Tests::ExpectOutOfRange([&] { beyond->GetBytes("FAR"); }, kOutOfRange);
    // Counts that the records cannot fill.
    Authoring::Bytes file = Authoring::BniFile({{"ONE", {1}}});
    // The count is at byte 4. There is one record, so 2 runs past the end, -1 is negative, and the
    // largest value times 16 bytes overflows 32 bits.
    for (std::int32_t count : {2, -1, 0x7FFFFFFF}) {
        Authoring::Bytes bad = file;
        std::memcpy(bad.data() + 4, &count, 4);
        Tests::ExpectOutOfRange([&] { ArchiveIndex::Read(Share(bad), 12); }, kOutOfRange);
    }
    // Five bytes cut the count field itself short.
    Tests::ExpectOutOfRange([&] { ArchiveIndex::Read(Share({1, 2, 3, 4, 5}), 12); }, kOutOfRange);
}

TEST(ArchiveTests, TexturesAreCachedUntilTheirEntryIsReplaced) {
    auto bni = Bni::FromBytes(Share(Authoring::BniFile({{"PIC", Authoring::PictureRecord(2, 2, {1, 2, 3, 4})}})));
    auto first = bni->GetTexture("PIC");
    EXPECT_EQ(first->Name, "PIC");
    EXPECT_EQ(first->Pixels, (ByteVector{1, 2, 3, 4}));
    EXPECT_EQ(bni->GetTexture("PIC"), first);

    auto oldBytes = bni->Index()->Bytes();
    Authoring::Bytes replacement = Authoring::PictureRecord(1, 2, {9, 8});
    bni->Add("PIC", replacement);
    auto second = bni->GetTexture("PIC");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Pixels, (ByteVector{9, 8}));
    EXPECT_EQ(first->Pixels, (ByteVector{1, 2, 3, 4}));
    // Add appends to a new buffer and leaves the old one at its length. The replaced picture's
    // bytes remain in the file as unused space.
    EXPECT_EQ(oldBytes->size() + replacement.size(), bni->Index()->Bytes()->size());
    EXPECT_EQ(bni->GetBytes("PIC"), replacement);

    bni->Add("NEW", replacement);
    int end = static_cast<int>(bni->Index()->Bytes()->size());
    // The 6-byte replacement was appended twice, first for PIC and then for NEW, so they start 12
    // and 6 bytes before the end. PIC keeps its place in the order.
    EXPECT_EQ(Listed(*bni->Index()), (Listing{{"PIC", end - 12, 6}, {"NEW", end - 6, 6}}));
}

TEST(ArchiveTests, SpriteAnimationsStartAfterTheEntrysFirstFourBytes) {
    auto frame = Authoring::CodedFrame(2, 1, {3, 4}, -5, 6);
    auto bni = Bni::FromBytes(Share(Authoring::BniFile({{"ANIM", Authoring::SpriteEntry({frame, frame})}})));
    auto animation = bni->GetSpriteAnimation("ANIM");
    EXPECT_EQ(animation->FrameCount(), 2u);
    EXPECT_EQ(animation->Name(), "ANIM");
    EXPECT_EQ(bni->GetSpriteAnimation("ANIM"), animation);
    const SpriteFrame& decoded = animation->GetFrame(1);
    EXPECT_EQ(decoded.Texture->Pixels, (ByteVector{3, 4}));
    EXPECT_EQ(decoded.Texture->Name, "ANIM");
    EXPECT_EQ(decoded.OffsetX, -5);
    EXPECT_EQ(decoded.OffsetY, 6);
    bni->Add("ANIM", Authoring::SpriteEntry({frame}));
    // One frame instead of two shows that Add dropped the cached animation.
    EXPECT_EQ(bni->GetSpriteAnimation("ANIM")->FrameCount(), 1u);
}

} // namespace
} // namespace Qor::Formats
