/*
 * Decodes run-length coded sprite frames and checks pixels, offsets, caching and failures. Small
 * byte strings go through Decode, which wraps them as a one-frame animation and returns the pixels
 * of frame 0. A control byte up to 127 copies that many plus one literal bytes, one from 128 to
 * 253 repeats the next byte, and 254 or 255 ends a row. Pixels that no run writes stay 0.
 */
#include "formats/pictures/SpriteAnimation.h"

#include "fixtures/Expect.h"
#include "tools/authoring/pictures/SpriteWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace Qor::Formats {
namespace {

// The two texts tell failures apart: a literal run too long for the picture gives the second,
// while an overlong fill or missing input gives the first.
constexpr const char* kOutOfRange = "Specified argument was out of the range of valid values.";
constexpr const char* kDestinationTooShort = "Destination is too short.";

std::shared_ptr<const SpriteAnimation> Animation(const std::vector<Authoring::SpriteFrameRecord>& frames) {
    auto bytes = std::make_shared<const ByteVector>(Authoring::SpriteEntry(frames));
    return SpriteAnimation::Create("SPRITE", bytes, 4);
}

ByteVector Decode(std::uint16_t width, std::uint16_t height, const Authoring::Bytes& rows) {
    // The pixels are copied into the return value before the temporary animation is destroyed, so
    // the result does not depend on its lifetime.
    return Animation({{width, height, 0, 0, rows}})->GetFrame(0).Texture->Pixels;
}

Authoring::Bytes Concat(std::initializer_list<Authoring::Bytes> parts) {
    Authoring::Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(SpriteAnimationTests, ControlBytesAtTheLimitsOfEachRun) {
    // A fill's length is its control byte minus 124, so 128 gives 4 pixels and 253 gives 129.
    EXPECT_EQ(Decode(4, 1, {128, 7, 255}), ByteVector(4, 7));
    EXPECT_EQ(Decode(129, 1, {253, 7, 255}), ByteVector(129, 7));
    EXPECT_EQ(Decode(3, 1, {0, 9, 255}), (ByteVector{9, 0, 0}));
    Authoring::Bytes literal(128);
    for (int i = 0; i < 128; ++i) {
        literal[i] = static_cast<std::uint8_t>(i + 1);
    }
    // The closing 254 has no value byte after it, yet the row decodes, so it acts as a row end and
    // not as a longer fill.
    Authoring::Bytes rows = Concat({Authoring::LiteralRun(literal), {0, 200, 254}});
    ByteVector expected = literal;
    expected.push_back(200);
    EXPECT_EQ(Decode(129, 1, rows), expected);
}

TEST(SpriteAnimationTests, RowsStartAtTheirOwnPixelAndRunsMayCrossThem) {
    // The first 255 leaves row 0 blank, and the literal 4 then lands at pixel 3, the start of row
    // 1.
    EXPECT_EQ(Decode(3, 2, {255, 0, 4, 255}), (ByteVector{0, 0, 0, 4, 0, 0}));
    EXPECT_TRUE(Animation({{0, 0, 0, 0, {}}})->GetFrame(0).Texture->Pixels.empty());
    // Width 5: two literal pixels, then a fill of 10 from 3 before the end of row 0 runs into
    // row 1, whose own literal then overwrites its first two pixels.
    Authoring::Bytes rows = Concat({{1, 1, 1}, Authoring::FillRun(10, 6), {255}, {1, 8, 8, 255}, {255}});
    EXPECT_EQ(Decode(5, 3, rows), (ByteVector{1, 1, 6, 6, 6, 8, 8, 6, 6, 6, 6, 6, 0, 0, 0}));
}

TEST(SpriteAnimationTests, RunsPastThePictureFail) {
    // Six literals fill both rows of three from row 0, yet each row still needs its own end byte.
    Authoring::Bytes exact = Concat({Authoring::LiteralRun({1, 2, 3, 4, 5, 6}), {255, 255}});
    EXPECT_EQ(Decode(3, 2, exact), (ByteVector{1, 2, 3, 4, 5, 6}));
    Authoring::Bytes over = Concat({Authoring::LiteralRun({1, 2, 3, 4, 5, 6, 7}), {255, 255}});
    Tests::ExpectOutOfRange([&] { Decode(3, 2, over); }, kDestinationTooShort);
    Authoring::Bytes fill = Concat({Authoring::FillRun(7, 1), {255, 255}});
    Tests::ExpectOutOfRange([&] { Decode(3, 2, fill); }, kOutOfRange);
    // Rows that run out of data.
    Tests::ExpectOutOfRange([&] { Decode(3, 2, {255}); }, kOutOfRange);
    // Control byte 2 asks for three literals but two remain, so the input runs out before the
    // picture does.
    Tests::ExpectOutOfRange([&] { Decode(3, 1, {2, 1, 2}); }, kOutOfRange);
    Tests::ExpectOutOfRange([&] { Decode(4, 1, {128}); }, kOutOfRange);
}

TEST(SpriteAnimationTests, FramesAreDecodedOnceWithTheirOffsets) {
    std::mt19937 random(7);
    std::vector<Authoring::SpriteFrameRecord> records;
    std::vector<Authoring::Bytes> pictures;
    for (int f = 0; f < 3; ++f) {
        std::uint16_t width = static_cast<std::uint16_t>(20 + 70 * f);
        std::uint16_t height = static_cast<std::uint16_t>(5 + f);
        Authoring::Bytes pixels(width * height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Roughly a third of the pixels are random and the rest change value every nine
            // positions, which gives the encoder both literal and repeated stretches.
            pixels[i] = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : i / 9);
        }
        pictures.push_back(pixels);
        // A negative X offset and a Y offset of 300 show that both are read as signed values wider
        // than a byte.
        records.push_back(Authoring::CodedFrame(width, height, pixels, static_cast<std::int16_t>(-f), 300));
    }
    auto animation = Animation(records);
    ASSERT_EQ(animation->FrameCount(), 3u);
    // Going backwards means that no frame can rely on an earlier one having been decoded first.
    for (int f = 2; f >= 0; --f) {
        const SpriteFrame& frame = animation->GetFrame(f);
        EXPECT_EQ(frame.Texture->Width, 20 + 70 * f);
        EXPECT_EQ(frame.Texture->Height, 5 + f);
        EXPECT_EQ(frame.Texture->FrameCount, 1);
        EXPECT_EQ(frame.Texture->Pixels, pictures[f]);
        EXPECT_EQ(frame.OffsetX, -f);
        EXPECT_EQ(frame.OffsetY, 300);
        EXPECT_EQ(animation->GetFrame(f).Texture, frame.Texture);
    }
    Tests::ExpectOutOfRange([&] { animation->GetFrame(3); }, kOutOfRange);
}

TEST(SpriteAnimationTests, AFailedFrameIsNotCached) {
    Authoring::Bytes over = Concat({Authoring::FillRun(5, 1), {255}});
    auto animation = Animation({{2, 2, 0, 0, over}, Authoring::CodedFrame(1, 1, {4})});
    // The fill of 5 overruns a 2 x 2 picture. The second call must fail in the same way, and frame
    // 1 must still decode afterwards.
    Tests::ExpectOutOfRange([&] { animation->GetFrame(0); }, kOutOfRange);
    Tests::ExpectOutOfRange([&] { animation->GetFrame(0); }, kOutOfRange);
    EXPECT_EQ(animation->GetFrame(1).Texture->Pixels, (ByteVector{4}));
}

} // namespace
} // namespace Qor::Formats
