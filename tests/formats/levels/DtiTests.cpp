/*
 * Writes level descriptions with BuildDti and checks what Dti reads from them. Level supplies one
 * valid description with distinct values, Parse wraps its bytes in the shared buffer that
 * FromBytes takes, and the tests then compare fields or spoil one part at a time. The start
 * values, palette, sky and arenas are checked separately, and the mirror flag decides whether a
 * second sky is read or the first one shared. Wrong sizes, counts and truncated data must end in
 * an out-of-range error.
 */
#include "formats/levels/Dti.h"

#include "fixtures/Damage.h"
#include "tools/authoring/levels/DtiWriter.h"
#include "fixtures/Expect.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/File.h"

#include <gtest/gtest.h>

#include <bit>

namespace Qor::Formats {
namespace {

using Authoring::DtiFile;
using Authoring::DtiSpotRecord;
using Bytes = std::vector<std::uint8_t>;

Bytes Indices(std::size_t count, int seed) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The cast wraps at 256, so with seed 1 the value at i = 51 is 0 again. Different seeds
        // keep the sky and the mirror sky distinguishable.
        out[i] = static_cast<std::uint8_t>(i * 5 + static_cast<std::size_t>(seed));
    }
    return out;
}

DtiFile Level(std::int32_t mirrorFlag) {
    DtiFile file;
    file.StartArena = 1;
    file.StartPosition = {10.5f, -2.0f, 3.25f};
    file.StartYaw = 270.0f;
    file.TopColour = 200;
    file.BottomColour = 17;
    file.HorizonRow = 40;
    file.PanoramaOffset = -12;
    file.WrapWidth = 12;
    file.SkyHeight = 5;
    file.MirrorFlag = mirrorFlag;
    for (int i = 0; i < 16; ++i) {
        file.SpecialColours[static_cast<std::size_t>(i)] = i * 16 + 3;
    }
    for (int i = 0; i < 768; ++i) {
        file.PaletteRgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    }
    // Rows are stored four pixels wider than WrapWidth, so a width of 12 takes 16 * 5 = 80 bytes.
    file.Sky = Indices(16 * 5, 1);
    if (mirrorFlag >= 1) {
        file.Mirror = Indices(16 * 5, 2);
    }
    // The third field is 32 raw bits: an integer for the door, the bits of 90.0f for the
    // placement. The last field likewise holds either a second point or a name.
    DtiSpotRecord door{6, 12, 5u, {1, 2, 3}, Authoring::DtiPoint2(4, 5, 6)};
    DtiSpotRecord placement{2, 3, std::bit_cast<std::uint32_t>(90.0f), {7, 8, 9}, Authoring::DtiName("GUARD")};
    file.Arenas = {{"HALL", 12.5f, {door, placement}}, {"EMPTY", 4.0f, {}}};
    // Points far outside the file, so a reader that followed this offset would fail in the tests
    // that expect a level to parse.
    file.UnusedSectionOffset = 0x7FFFFFF0;
    return file;
}

std::shared_ptr<const Dti> Parse(const Bytes& bytes) {
    return Dti::FromBytes(std::make_shared<const ByteVector>(bytes));
}

TEST(DtiTests, ReadsTheDescription) {
    auto dti = Parse(Authoring::BuildDti(Level(0)));
    EXPECT_EQ(dti->StartArena, 1);
    EXPECT_EQ(dti->StartPosition.X, 10.5f);
    EXPECT_EQ(dti->StartPosition.Y, -2.0f);
    EXPECT_EQ(dti->StartPosition.Z, 3.25f);
    EXPECT_EQ(dti->StartYaw, 270.0f);
    EXPECT_EQ(dti->TopColour, 200);
    EXPECT_EQ(dti->BottomColour, 17);
    EXPECT_EQ(dti->HorizonRow, 40);
    EXPECT_EQ(dti->PanoramaOffset, -12);
    EXPECT_EQ(dti->WrapWidth, 12);
    ASSERT_EQ(dti->SpecialColours.size(), 4u);
    // The 16 colours come back as four groups of four. Group 2 starts at i = 8, and 8 * 16 + 3 =
    // 131.
    EXPECT_EQ(dti->SpecialColours[2], (std::array<std::int32_t, 4>{131, 147, 163, 179}));
    // The palette block's first 4 bytes are skipped; entry 0 is always black.
    EXPECT_EQ(dti->Palette->Colours[4], 21);
    // Colours holds four bytes per entry where the file has three. Index 4 is therefore the first
    // byte of entry 1, taken from file byte 3 (3 * 7 = 21), and index 7 is its added fourth byte,
    // 255.
    EXPECT_EQ(dti->Palette->Colours[7], 255);
    EXPECT_EQ(dti->Palette->Colours[0], 0);
}

TEST(DtiTests, SkyAndMirrorSky) {
    auto plain = Parse(Authoring::BuildDti(Level(0)));
    EXPECT_EQ(plain->Sky->Name, "SKY");
    EXPECT_EQ(plain->Sky->Width, 16);
    EXPECT_EQ(plain->Sky->Height, 5);
    EXPECT_EQ(plain->Sky->FrameCount, 1);
    EXPECT_EQ(plain->Sky->Pixels, Indices(80, 1));
    EXPECT_EQ(plain->MirrorSky, plain->Sky); // the very same object
    // A negative flag acts like 0: no second picture is read and both members point at one sky.
    auto negative = Parse(Authoring::BuildDti(Level(-3)));
    EXPECT_EQ(negative->MirrorSky, negative->Sky);

    auto mirrored = Parse(Authoring::BuildDti(Level(1)));
    EXPECT_NE(mirrored->MirrorSky, mirrored->Sky);
    EXPECT_EQ(mirrored->MirrorSky->Name, "SKY");
    EXPECT_EQ(mirrored->MirrorSky->Pixels, Indices(80, 2));
    EXPECT_EQ(mirrored->Sky->Pixels, Indices(80, 1));
}

TEST(DtiTests, ArenasAndSpots) {
    auto dti = Parse(Authoring::BuildDti(Level(0)));
    ASSERT_EQ(dti->ArenaInfos.size(), 2u);
    const Dti::ArenaInfo& hall = dti->ArenaInfos[0];
    EXPECT_EQ(hall.Name, "HALL");
    EXPECT_EQ(hall.CameraPitch, 12.5f);
    ASSERT_EQ(hall.Spots->size(), 2u);
    const Dti::Spot& door = (*hall.Spots)[0];
    EXPECT_EQ(door.Kind, 6);
    EXPECT_EQ(door.Number, 12);
    // Direction and Angle read the same stored bits, one as an integer and the other as a float,
    // so the caller has to know which one suits the spot.
    EXPECT_EQ(door.Direction(), 5); // the raw bits as an integer
    EXPECT_EQ(door.Point.Z, 3.0f);
    EXPECT_EQ(door.Point2.X, 4.0f);
    EXPECT_EQ(door.Point2.Z, 6.0f);
    const Dti::Spot& placement = (*hall.Spots)[1];
    EXPECT_EQ(placement.Angle(), 90.0f);
    EXPECT_EQ(placement.Name, "GUARD");
    EXPECT_TRUE(dti->ArenaInfos[1].Spots->empty());
    EXPECT_EQ(dti->ArenaInfos[1].Name, "EMPTY");
}

TEST(DtiTests, EmptyDescription) {
    Dti empty;
    for (std::uint8_t byte : empty.Palette->Colours) {
        ASSERT_EQ(byte, 0);
    }
    // A default object has empty pictures rather than null ones, so they can be used without a
    // check. Unlike a parsed level without a mirror, it holds two separate objects.
    ASSERT_NE(empty.Sky, nullptr);
    ASSERT_NE(empty.MirrorSky, nullptr);
    EXPECT_NE(empty.Sky, empty.MirrorSky);
    EXPECT_EQ(empty.Sky->Width, 0);
    EXPECT_EQ(empty.Sky->FrameCount, 1);
    EXPECT_TRUE(empty.Sky->Name.empty());
    EXPECT_TRUE(empty.ArenaInfos.empty());
    EXPECT_TRUE(empty.SpecialColours.empty());
    EXPECT_TRUE(empty.Bytes->empty());
}

TEST(DtiTests, ReadFromAFile) {
    Tests::TempFolder folder;
    File::WriteAllBytes(folder / "LEVEL3.DTI", Authoring::BuildDti(Level(1)));
    EXPECT_EQ(Dti::Read(folder / "LEVEL3.DTI")->ArenaInfos.size(), 2u);
    EXPECT_THROW(Dti::Read(folder / "LEVEL4.DTI"), FileNotFoundException);
}

TEST(DtiTests, BadSizesAndCountsAreOutOfRange) {
    DtiFile file = Level(0);
    file.WrapWidth = 1800;
    file.SkyHeight = 360; // 1804 x 360 bytes are not there
    Tests::ExpectOutOfRange([&] { Parse(Authoring::BuildDti(file)); }, Messages::OutOfRange);
    file = Level(0);
    file.WrapWidth = -20;
    // With the four extra pixels the sides are -16 and -20, whose product is a plausible 320. Each
    // side needs its own check.
    file.SkyHeight = -20; // a positive product of negative sides
    Tests::ExpectOutOfRange([&] { Parse(Authoring::BuildDti(file)); }, Messages::OutOfRange);
    file = Level(0);
    // 65540 * 65536 is 262144 more than 2^32, so a 32-bit product would wrap to 262144 and hide
    // the real size.
    file.WrapWidth = 65536;
    file.SkyHeight = 65536;
    Tests::ExpectOutOfRange([&] { Parse(Authoring::BuildDti(file)); }, Messages::OutOfRange);
    Bytes bytes = Authoring::BuildDti(Level(0));
    // The low two bytes of the stored offset are enough because this file is far smaller than 64
    // KB, and the 4 is added as for other stored offsets. Setting the count's top byte turns 2
    // into 0x7F000002.
    const std::size_t arenaList = (std::size_t(bytes[28]) | std::size_t(bytes[29]) << 8) + 4;
    bytes[arenaList + 3] = 0x7F; // a count that cannot fit
    Tests::ExpectOutOfRange([&] { Parse(bytes); }, Messages::OutOfRange);
}

TEST(DtiTests, TruncatedAndDamagedFilesFailOnlyAsAllowed) {
    const Bytes file = Authoring::BuildDti(Level(1));
    // Many altered bytes, such as sky pixels, leave the file readable, so a successful parse is
    // accepted too. Level(1) is used so that the mirror sky is covered as well.
    auto check = [](const Bytes& bytes) { Tests::ExpectOnlyOutOfRange([&] { Parse(bytes); }); };
    Tests::ForEachTruncation(file, check);
    Tests::ForEachDamage(file, file.size(), 3000, 9, check);
}

} // namespace
} // namespace Qor::Formats
