/*
 * Writes palettes, paletted pictures and single or animated textures, and checks that the readers
 * recover the colours, sizes and pixels. Pixel data comes from small generators, so expected
 * values are computed rather than stored. Texture cases run through a matching pair of helpers,
 * one building the record and one reading it, both steered by the case's kind. The delta cases at
 * the end join two hand-made frames to control exactly which pixels change.
 */
#include "tools/authoring/pictures/PictureWriter.h"

#include "formats/pictures/Palette.h"
#include "formats/pictures/PalettedPicture.h"
#include "formats/pictures/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// Frame f's pixel i is f * 7 + i * 3 (wrapping), so every frame differs from the next.
Bytes PatternFrames(std::size_t frameSize, std::size_t frameCount) {
    Bytes frames;
    for (std::size_t f = 0; f < frameCount; ++f) {
        for (std::size_t i = 0; i < frameSize; ++i) {
            // The cast keeps the low 8 bits: pixel 83 of frame 1 is 7 + 249 = 256, stored as 0.
            frames.push_back(static_cast<std::uint8_t>(f * 7 + i * 3));
        }
    }
    return frames;
}

// The palette the reader should build: entry 0 black, entries the triplets reach opaque, the rest 0.
Formats::Palette::ColourBytes ExpectedColours(const Bytes& rgb) {
    // Starts from all zeros, so entries that no triplet reaches keep alpha 0.
    Formats::Palette::ColourBytes colours{};
    // Needs a whole triplet: with 192 bytes the last index is 63, since 63 * 3 + 2 = 191. Empty
    // input never enters the loop, so even entry 0 stays transparent.
    for (std::size_t i = 0; i * 3 + 2 < rgb.size() && i < Formats::Palette::EntryCount; ++i) {
        // Entry 0 loses its given colour but still becomes opaque.
        bool black = i == 0;
        colours[i * 4] = black ? 0 : rgb[i * 3];
        colours[i * 4 + 1] = black ? 0 : rgb[i * 3 + 1];
        colours[i * 4 + 2] = black ? 0 : rgb[i * 3 + 2];
        colours[i * 4 + 3] = 255;
    }
    return colours;
}

struct PaletteCase {
    const char* Name;
    std::size_t Triplets;
};

class PaletteRoundTrip : public testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteRoundTrip, LbpGivesTheColours) {
    Bytes rgb = GradientRgb(GetParam().Triplets);
    EXPECT_EQ(Formats::Palette::FromRgb(LbpFile(rgb))->Colours, ExpectedColours(rgb));
}

// Unlike the palette file above, a short palette here ends in opaque black rather than transparent
// entries, hence the resize to 256 * 3 bytes before the comparison.
TEST_P(PaletteRoundTrip, LbbGivesTheColoursAndThePicture) {
    Bytes rgb = GradientRgb(GetParam().Triplets);
    Bytes pixels = PatternFrames(6, 1);
    Formats::PalettedPicture picture = Formats::PalettedPicture::Read("PIC", LbbFile(rgb, 3, 2, pixels));
    // The file always holds 256 triplets: the ones not given are zeros, which the reader sets opaque.
    rgb.resize(768, 0);
    EXPECT_EQ(picture.Palette->Colours, ExpectedColours(rgb));
    EXPECT_EQ(picture.Texture->Width, 3);
    EXPECT_EQ(picture.Texture->Height, 2);
    EXPECT_EQ(picture.Texture->Pixels, pixels);
}

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteRoundTrip,
                         testing::Values(PaletteCase{"Empty", 0}, PaletteCase{"OneEntry", 1},
                                         PaletteCase{"SystemColours", 64}, PaletteCase{"Whole", 256}),
                         [](const testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.Name); });

// Kind picks the writer in TextureRecord and the reader in ReadTexture; a new layout has to be
// handled in both.
struct TextureCase {
    const char* Name;
    enum Layout { Single, Plain, Delta } Kind;
    std::uint16_t Width;
    std::uint16_t Height;
    std::size_t FrameCount;
};

Bytes TextureRecord(const TextureCase& c, const Bytes& frames) {
    // Widening first avoids int overflow, which two large 16-bit sides could cause.
    std::size_t frameSize = std::size_t{c.Width} * c.Height;
    switch (c.Kind) {
    case TextureCase::Single: return PictureRecord(c.Width, c.Height, frames);
    case TextureCase::Plain: return AnimatedRecord(static_cast<std::uint32_t>(c.FrameCount), c.Width, c.Height, frames);
    default: {
        // The first frame is stored whole, while the encoder gets all frames, the first included,
        // as it needs each predecessor to compare with. A delta case therefore needs at least one
        // frame, or this copy would run past the end.
        Bytes first(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(frameSize));
        return DeltaAnimatedRecord(c.Width, c.Height, first, EncodeDeltaFrames(frameSize, frames));
    }
    }
}

std::shared_ptr<const Formats::Texture> ReadTexture(const TextureCase& c, const Bytes& record) {
    if (c.Kind == TextureCase::Single) {
        return Formats::Texture::Read("TEX", record, 0);
    }
    // Both animated layouts share 0x10000; the delta layout adds its own kind to it.
    std::uint32_t kind = c.Kind == TextureCase::Delta ? 0x10000 | Formats::Texture::DeltaFramesKind : 0x10000;
    return Formats::Texture::ReadAnimated("TEX", record, 0, kind);
}

class TextureRoundTrip : public testing::TestWithParam<TextureCase> {};

TEST_P(TextureRoundTrip, ReadsBackEveryFrame) {
    const TextureCase& c = GetParam();
    Bytes frames = PatternFrames(std::size_t{c.Width} * c.Height, c.FrameCount);
    auto texture = ReadTexture(c, TextureRecord(c, frames));
    EXPECT_EQ(texture->Width, c.Width);
    EXPECT_EQ(texture->Height, c.Height);
    // For delta records no frame count is handed to the writer as a number, so this also checks
    // the count carried by the encoded frames.
    EXPECT_EQ(texture->FrameCount, static_cast<std::int32_t>(c.FrameCount));
    EXPECT_EQ(texture->Pixels, frames);
}

// In DeltaLongRuns a frame has 64 * 32 = 2048 pixels, or 512 groups of 4. Each pixel moves by 7
// from one frame to the next, so all 512 groups change.
INSTANTIATE_TEST_SUITE_P(
    Textures, TextureRoundTrip,
    testing::Values(TextureCase{"EmptyPicture", TextureCase::Single, 0, 0, 1},
                    TextureCase{"Picture", TextureCase::Single, 5, 3, 1},
                    TextureCase{"NoFrames", TextureCase::Plain, 4, 2, 0},
                    TextureCase{"OneFrame", TextureCase::Plain, 4, 2, 1},
                    TextureCase{"PlainFrames", TextureCase::Plain, 3, 3, 4},
                    TextureCase{"DeltaOneFrame", TextureCase::Delta, 4, 4, 1},
                    TextureCase{"DeltaFrames", TextureCase::Delta, 8, 8, 5},
                    // 15 pixels: the last group of 4 is cut by the frame's end.
                    TextureCase{"DeltaCutGroup", TextureCase::Delta, 5, 3, 3},
                    // More than 255 changed groups in a row.
                    TextureCase{"DeltaLongRuns", TextureCase::Delta, 64, 32, 3}),
    [](const testing::TestParamInfo<TextureCase>& info) { return std::string(info.param.Name); });

// Before and After must have the same length, as they become two frames of one texture.
struct DeltaCase {
    const char* Name;
    Bytes Before;
    Bytes After;
};

class DeltaRoundTrip : public testing::TestWithParam<DeltaCase> {};

TEST_P(DeltaRoundTrip, ChangesOnlyWhatDiffers) {
    const DeltaCase& c = GetParam();
    Bytes frames = c.Before;
    frames.insert(frames.end(), c.After.begin(), c.After.end());
    // The frame is laid out as a single row, so its length must fit in 16 bits.
    auto width = static_cast<std::uint16_t>(c.Before.size());
    Bytes record = DeltaAnimatedRecord(width, 1, c.Before, EncodeDeltaFrames(c.Before.size(), frames));
    auto texture = Formats::Texture::ReadAnimated("TEX", record, 0, 0x10000 | Formats::Texture::DeltaFramesKind);
    EXPECT_EQ(texture->Pixels, frames);
}

Bytes Filled(std::size_t size, std::uint8_t value) {
    return Bytes(size, value);
}

// Flipping all bits always gives a different value, 3 becoming 252. Positions must lie inside the
// buffer and not repeat, since a second flip would restore the pixel. The parameter is a copy, so
// the caller's frame is untouched.
Bytes WithChanges(Bytes pixels, const std::vector<std::size_t>& at) {
    for (std::size_t i : at) {
        pixels[i] ^= 0xFF;
    }
    return pixels;
}

// With groups of 4, Scattered touches groups 1, 4 and 9, two of its pixels sharing group 1.
// LastPixelOfCutGroup changes pixel 12, alone in group 3. LongSkips changes groups 275 and 999,
// with 723 unchanged groups between them.
INSTANTIATE_TEST_SUITE_P(
    Deltas, DeltaRoundTrip,
    testing::Values(DeltaCase{"Unchanged", Filled(16, 3), Filled(16, 3)},
                    DeltaCase{"FirstPixel", Filled(16, 3), WithChanges(Filled(16, 3), {0})},
                    DeltaCase{"LastPixelOfCutGroup", Filled(13, 3), WithChanges(Filled(13, 3), {12})},
                    DeltaCase{"Scattered", Filled(40, 3), WithChanges(Filled(40, 3), {5, 6, 17, 39})},
                    // A start past the first 255 groups and a skip of more than 255 groups.
                    DeltaCase{"LongSkips", Filled(4000, 1), WithChanges(Filled(4000, 1), {1100, 3999})}),
    [](const testing::TestParamInfo<DeltaCase>& info) { return std::string(info.param.Name); });

// Six bytes are one and a half frames of 4. A frame size of 0 is refused even for empty input.
TEST(PictureWriterTests, DeltaFramesNeedWholeFrames) {
    EXPECT_THROW(EncodeDeltaFrames(4, Bytes(6)), std::invalid_argument);
    EXPECT_THROW(EncodeDeltaFrames(0, Bytes{}), std::invalid_argument);
}

} // namespace
} // namespace Qor::Authoring
