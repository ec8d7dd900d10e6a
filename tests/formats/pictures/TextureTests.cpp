/*
 * Reads single, animated and paletted pictures from authored records and compares size, frame
 * count and pixels. Animated frames are stored one after another in a single pixel buffer. The
 * flags argument selects plain frames or, with bit 0x20000, delta frames, where each frame starts
 * as a copy of the one before and its runs overwrite parts of it. Records that promise more data
 * than they hold must fail with an out-of-range error.
 */
#include "formats/pictures/PalettedPicture.h"
#include "formats/pictures/Texture.h"

#include "fixtures/Expect.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <gtest/gtest.h>

#include <numeric>

namespace Qor::Formats {
namespace {

constexpr const char* kOutOfRange = "Specified argument was out of the range of valid values.";

// Counts up from first, so Sequence(6, 10) gives 10 to 15. Values wrap to 0 after 255.
Authoring::Bytes Sequence(std::size_t n, std::uint8_t first = 0) {
    Authoring::Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(TextureTests, ReadsSinglePictureAtOffset) {
    // Two bytes stand before the record, so reading from position 0 instead of the given offset
    // would take a wrong header.
    Authoring::Bytes data{0xAA, 0xBB};
    Authoring::Bytes record = Authoring::PictureRecord(3, 2, Sequence(6, 10));
    data.insert(data.end(), record.begin(), record.end());
    auto texture = Texture::Read("WALL", data, 2);
    EXPECT_EQ(texture->Name, "WALL");
    EXPECT_EQ(texture->Width, 3);
    EXPECT_EQ(texture->Height, 2);
    EXPECT_EQ(texture->FrameCount, 1);
    EXPECT_EQ(texture->Pixels, Sequence(6, 10));
}

TEST(TextureTests, EmptyPicturesAndShortRecords) {
    EXPECT_TRUE(Texture::Read("A", Authoring::PictureRecord(0, 9, {}), 0)->Pixels.empty());
    EXPECT_TRUE(Texture::Read("B", Authoring::PictureRecord(9, 0, {}), 0)->Pixels.empty());
    // A 4 x 4 picture needs 16 pixel bytes, and this record has 15.
    Authoring::Bytes shortRecord = Authoring::PictureRecord(4, 4, Sequence(15));
    Tests::ExpectOutOfRange([&] { Texture::Read("C", shortRecord, 0); }, kOutOfRange);
    Tests::ExpectOutOfRange([&] { Texture::Read("D", shortRecord, -1); }, kOutOfRange);
    // A header promising 65535 x 65535 pixels fails without allocating them.
    Authoring::Bytes huge = Authoring::PictureRecord(65535, 65535, Sequence(64));
    // The product is 4,294,836,225, which does not fit a signed 32-bit integer, so the size check
    // has to hold for such values too.
    Tests::ExpectOutOfRange([&] { Texture::Read("E", huge, 0); }, kOutOfRange);
}

TEST(TextureTests, PlainAnimatedFramesFollowEachOther) {
    Authoring::Bytes record = Authoring::AnimatedRecord(3, 2, 2, Sequence(12, 1));
    auto texture = Texture::ReadAnimated("ANIM", record, 0, 0x10000);
    EXPECT_EQ(texture->FrameCount, 3);
    EXPECT_EQ(texture->Width, 2);
    EXPECT_EQ(texture->Height, 2);
    EXPECT_EQ(texture->Pixels, Sequence(12, 1));
    // Dropping the last byte leaves 11 of the 12 pixels that three 2 x 2 frames need.
    Authoring::Bytes cut(record.begin(), record.end() - 1);
    Tests::ExpectOutOfRange([&] { Texture::ReadAnimated("ANIM", cut, 0, 0x10000); }, kOutOfRange);
}

TEST(TextureTests, DeltaFramesReplaceTheirRunsInThePreviousFrame) {
    // Frame size 4 x 2. Frame 1 copies 4 pixels at 4; frame 2 copies 4 at 0, skips 4 and copies 4
    // more at 8 (outside the frame); frame 3 copies 8 at 4, of which the last 4 fall outside.
    std::vector<Authoring::DeltaFrame> deltas{
        {1, {{1, 0}}, {10, 11, 12, 13}},
        {0, {{1, 1}, {1, 0}}, {20, 21, 22, 23, 30, 31, 32, 33}},
        {1, {{2, 0}}, {40, 41, 42, 43, 44, 45, 46, 47}},
    };
    // Skips and copy lengths count units of four bytes: in frame 1 the leading 1 skips to byte 4,
    // and the pair 1, 0 copies four bytes and then skips none.
    Authoring::Bytes record = Authoring::DeltaAnimatedRecord(4, 2, Sequence(8), deltas);
    auto texture = Texture::ReadAnimated("DELTA", record, 0, 0x30000);
    ASSERT_EQ(texture->FrameCount, 4);
    // In frame 2, bytes 20 to 23 replace the start while 10 to 13 carry over from frame 1. Values
    // 30 to 33 and 44 to 47 fall outside their frames and must not appear anywhere.
    Authoring::Bytes expected{0,  1,  2,  3,  4,  5,  6,  7,  0,  1,  2,  3,  10, 11, 12, 13,
                          20, 21, 22, 23, 10, 11, 12, 13, 20, 21, 22, 23, 40, 41, 42, 43};
    EXPECT_EQ(texture->Pixels, expected);
    // Without the delta bit the same record is read as plain frames and runs out of data.
    Authoring::Bytes plain = Authoring::AnimatedRecord(4, 4, 2, Sequence(31));
    // Four plain frames of 4 x 2 need 32 bytes, one more than the record holds.
    Tests::ExpectOutOfRange([&] { Texture::ReadAnimated("P", plain, 0, 0x10000); }, kOutOfRange);
}

TEST(TextureTests, SingleDeltaFrameReadsNoDeltaBlock) {
    // The record is written without delta data although the flag is set below. The first frame is
    // stored whole, so with a count of 1 there is nothing further to read.
    Authoring::Bytes record = Authoring::AnimatedRecord(1, 2, 2, Sequence(4, 5));
    auto texture = Texture::ReadAnimated("ONE", record, 0, 0x20000);
    EXPECT_EQ(texture->FrameCount, 1);
    EXPECT_EQ(texture->Pixels, Sequence(4, 5));
}

TEST(TextureTests, DeltaRunsOutsideTheDataFail) {
    std::vector<Authoring::DeltaFrame> deltas{{0, {{2, 0}}, {1, 2, 3, 4}}}; // copies 8 of 4 bytes
    Authoring::Bytes record = Authoring::DeltaAnimatedRecord(4, 2, Sequence(8), deltas);
    Tests::ExpectOutOfRange([&] { Texture::ReadAnimated("X", record, 0, 0x20000); }, kOutOfRange);
    // A frame count that the offset table cannot hold fails before the frames are allocated.
    Authoring::Bytes many = Authoring::AnimatedRecord(0x7FFFFFFF, 0, 0, {});
    // Frames of 0 x 0 need no pixel bytes, so the frame count alone has to cause the failure.
    Tests::ExpectOutOfRange([&] { Texture::ReadAnimated("Y", many, 0, 0x20000); }, kOutOfRange);
}

TEST(TextureTests, PalettedPictureHasItsOwnColours) {
    Authoring::Bytes file = Authoring::LbbFile(Authoring::GradientRgb(256), 2, 3, Sequence(6, 7));
    PalettedPicture picture = PalettedPicture::Read("LOAD_1", file);
    EXPECT_EQ(picture.Texture->Name, "LOAD_1");
    EXPECT_EQ(picture.Texture->Width, 2);
    EXPECT_EQ(picture.Texture->Height, 3);
    EXPECT_EQ(picture.Texture->Pixels, Sequence(6, 7));
    // Entry 200 starts at byte 800. The gradient gives it red 200 and green 255 - 200 = 55, and
    // the alpha is added as 255.
    EXPECT_EQ(picture.Palette->Colours[4 * 200 + 0], 200);
    EXPECT_EQ(picture.Palette->Colours[4 * 200 + 1], 55);
    EXPECT_EQ(picture.Palette->Colours[4 * 200 + 3], 255);
    EXPECT_EQ(picture.Palette->Colours[0], 0);
}

} // namespace
} // namespace Qor::Formats
