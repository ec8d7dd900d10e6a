/*
 * Assembles MVE movies opcode by opcode with MveWriter, plays them through Mve::NextFrame and
 * checks the frames, palette, sound and timing that result. Block modes are tested on a 24 x 24
 * picture: ThreeFrames fills both picture buffers with known content and then codes the centre
 * block in one mode, and DecodeThird returns the whole third frame, so damage to neighbouring
 * blocks shows as well. Sound tests go through SoundOf, which wraps audio opcodes in the smallest
 * movie that yields a frame. The remaining tests cover chunk walking, short data and damaged
 * files, where an out-of-range error is the accepted failure.
 */
#include "formats/media/Mve.h"

#include "fixtures/Expect.h"
#include "fixtures/Damage.h"
#include "tools/authoring/media/MveWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace Qor::Formats {
namespace {

using Authoring::ByteWriter;
using Authoring::MveBlock;
using Authoring::MveOp;
using Authoring::MveWriter;
namespace Ops = Authoring::MveOps;
namespace Data = Authoring::MveBlockData;
using Bytes = ByteWriter::Bytes;
using Colours = std::vector<std::uint8_t>;

constexpr int Side = 24; // 3 x 3 blocks; the block under test is the centre one
// Linear index of the centre block's top left pixel, 8 * 24 + 8 = 200.
constexpr int Centre = 8 * Side + 8;

Bytes Vec(ByteSpan span) {
    return Bytes(span.begin(), span.end());
}

// A block of cw x ch cells, each cell one colour picked from the colours of its pixel's region.
MveBlock MakeBlock(std::uint32_t seed, int cw, int ch, const std::function<Colours(int, int)>& region) {
    // The output of mt19937 is fixed by the C++ standard, so a seed gives the same block on each
    // platform. The plain remainder below keeps that property, which the library's distributions
    // do not promise.
    std::mt19937 random(seed);
    MveBlock block{};
    for (int y = 0; y < 8; y += ch) {
        for (int x = 0; x < 8; x += cw) {
            // Asked once per cell, at its top left pixel, so a cell must lie within one region.
            // The cell sizes must also divide 8, or the inner loops would write past the block.
            const Colours colours = region(x, y);
            const std::uint8_t colour = colours[random() % colours.size()];
            for (int j = 0; j < ch; ++j) {
                for (int i = 0; i < cw; ++i) {
                    block[static_cast<std::size_t>((y + j) * 8 + x + i)] = colour;
                }
            }
        }
    }
    return block;
}

std::function<Colours(int, int)> Everywhere(Colours colours) {
    return [colours](int, int) { return colours; };
}

std::function<Colours(int, int)> ByQuadrant(std::vector<Colours> quadrants) { // TL, BL, TR, BR
    // Columns count before rows: pixel (5, 2) gives 2, the top right quadrant, and (1, 6) gives 1,
    // the bottom left. The colour lists handed to the quadrant encoders follow the same order.
    return [quadrants](int x, int y) { return quadrants[static_cast<std::size_t>((x >= 4 ? 2 : 0) + (y >= 4 ? 1 : 0))]; };
}

std::function<Colours(int, int)> ByHalf(bool leftRight, Colours first, Colours second) {
    return [=](int x, int y) { return (leftRight ? x < 4 : y < 4) ? first : second; };
}

Bytes Picture(int seed) {
    Bytes p(Side * Side);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Seeds 1 and 2 differ by 17 modulo 251 at each pixel, so a copy taken from the wrong
        // buffer cannot match by chance.
        p[i] = static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(seed) * 17 + i / 7) % 251);
    }
    return p;
}

// Mode 11 data drawing a whole picture, block by block.
Bytes RawFrame(const Bytes& picture) {
    Bytes data;
    for (int by = 0; by < 3; ++by) {
        for (int bx = 0; bx < 3; ++bx) {
            for (int y = 0; y < 8; ++y) {
                // The picture is stored row by row but the data block by block. After the 64 bytes
                // of block 0 comes picture byte 8, the first pixel of block 1, and its next row
                // starts at byte 32.
                auto row = picture.begin() + (by * 8 + y) * Side + bx * 8;
                data.insert(data.end(), row, row + 8);
            }
        }
    }
    return data;
}

void PutBlock(Bytes& frame, int offset, const MveBlock& block) {
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            frame[static_cast<std::size_t>(offset + y * Side + x)] = block[static_cast<std::size_t>(y * 8 + x)];
        }
    }
}

// Copies 8 rows of 8 from source at a linear offset, running on from row to row.
MveBlock BlockAt(const Bytes& source, int offset) {
    MveBlock block{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The offset must lie between 0 and 400, since the last pixel read is offset + 7 * 24
            // + 7 and the picture ends at 575.
            block[static_cast<std::size_t>(y * 8 + x)] = source[static_cast<std::size_t>(offset + y * Side + x)];
        }
    }
    return block;
}

// A movie whose first two frames draw pictures 1 and 2, so that for the third frame the shown
// buffer holds picture 2 and the current one picture 1; the third frame decodes the centre
// block in the given mode and leaves the others (mode 1).
Bytes ThreeFrames(int mode, const Bytes& blockData) {
    MveWriter writer;
    writer.Chunk({Ops::VideoSetUp(3, 3)});
    for (int seed : {1, 2}) {
        writer.Chunk({Ops::Map(std::vector<int>(9, 11)), Ops::Video(RawFrame(Picture(seed))), Ops::Show()});
    }
    // Entry 4 of the nine map entries is the centre block. Mode 1 takes no block data, so
    // blockData belongs to the centre block alone.
    writer.Chunk({Ops::Map({1, 1, 1, 1, mode, 1, 1, 1, 1}), Ops::Video(blockData), Ops::Show(), Ops::End()});
    return writer.Take();
}

Bytes DecodeThird(const Bytes& file) {
    auto mve = Mve::FromBytes(file);
    // EXPECT is used because the fatal ASSERT macros need a function returning void.
    EXPECT_NE(mve, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(mve->NextFrame()) << i;
    }
    // The fourth call meets the end opcode. It must neither count a frame nor disturb the third
    // one, which is read afterwards.
    EXPECT_FALSE(mve->NextFrame());
    EXPECT_EQ(mve->FrameCount(), 3);
    return Vec(mve->Frame());
}

struct PatternCase {
    const char* Name;
    int Mode;
    MveBlock Block;
    Bytes Data;
};

std::vector<PatternCase> PatternCases() {
    std::vector<PatternCase> cases;
    // Each case gets its own copy of the block, which is why b can be overwritten for the next
    // one.
    auto add = [&](const char* name, int mode, const MveBlock& block, const Bytes& data) {
        cases.push_back({name, mode, block, data});
    };
    // The order of the two colours selects the layout in mode 7: rising, as in 3, 9, means one bit
    // per pixel, and falling, as in 9, 3, means one per 2 x 2 cell. Swapping them would change how
    // the data is read, not just its colours.
    MveBlock b = MakeBlock(1, 1, 1, Everywhere({3, 9}));
    add("7 pixels", 7, b, Data::TwoColours(b, 3, 9));
    b = MakeBlock(2, 2, 2, Everywhere({9, 3}));
    add("7 cells", 7, b, Data::TwoColours(b, 9, 3));
    b = MakeBlock(3, 1, 1, ByQuadrant({{1, 2}, {30, 40}, {5, 6}, {70, 80}}));
    add("8 quadrants", 8, b, Data::TwoColourQuadrants(b, {1, 2, 30, 40, 5, 6, 70, 80}));
    // In mode 8 a falling first pair (9, 4) means halves instead of quadrants. The second pair
    // then picks the split: rising 20, 21 is left and right, falling 21, 20 is top and bottom.
    b = MakeBlock(4, 1, 1, ByHalf(true, {9, 4}, {20, 21}));
    add("8 left right", 8, b, Data::TwoColourHalves(b, {9, 4, 20, 21}));
    b = MakeBlock(5, 1, 1, ByHalf(false, {9, 4}, {21, 20}));
    add("8 top bottom", 8, b, Data::TwoColourHalves(b, {9, 4, 21, 20}));
    // Mode 9 uses the order within both colour pairs: rising and rising is single pixels, rising
    // and falling 2 x 2 cells, falling and rising cells two wide, falling and falling cells two
    // tall.
    b = MakeBlock(6, 1, 1, Everywhere({1, 2, 3, 4}));
    add("9 pixels", 9, b, Data::FourColours(b, {1, 2, 3, 4}));
    b = MakeBlock(7, 2, 2, Everywhere({1, 2, 4, 3}));
    add("9 cells", 9, b, Data::FourColours(b, {1, 2, 4, 3}));
    b = MakeBlock(8, 2, 1, Everywhere({2, 1, 3, 4}));
    add("9 wide cells", 9, b, Data::FourColours(b, {2, 1, 3, 4}));
    b = MakeBlock(9, 1, 2, Everywhere({2, 1, 4, 3}));
    add("9 tall cells", 9, b, Data::FourColours(b, {2, 1, 4, 3}));
    b = MakeBlock(10, 1, 1, ByQuadrant({{1, 2, 3, 4}, {10, 20, 30, 40}, {5, 6, 7, 8}, {50, 60, 70, 80}}));
    add("10 quadrants", 10, b, Data::FourColourQuadrants(b, {1, 2, 3, 4, 10, 20, 30, 40, 5, 6, 7, 8, 50, 60, 70, 80}));
    // Mode 10 follows the scheme of mode 8 with four colours per region: 9 before 1 announces
    // halves, and the first two colours of the second half, 10, 11 or 11, 10, choose the
    // direction.
    b = MakeBlock(11, 1, 1, ByHalf(true, {9, 1, 2, 3}, {10, 11, 12, 13}));
    add("10 left right", 10, b, Data::FourColourHalves(b, {9, 1, 2, 3, 10, 11, 12, 13}));
    b = MakeBlock(12, 1, 1, ByHalf(false, {9, 1, 2, 3}, {11, 10, 12, 13}));
    add("10 top bottom", 10, b, Data::FourColourHalves(b, {9, 1, 2, 3, 11, 10, 12, 13}));
    b = MakeBlock(13, 1, 1, Everywhere({0, 50, 100, 150, 200, 250, 7}));
    add("11 raw", 11, b, Data::Raw(b));
    b = MakeBlock(14, 2, 2, Everywhere({0, 50, 100, 150, 200, 250, 7}));
    add("12 cells", 12, b, Data::Cells(b));
    b = MakeBlock(15, 4, 4, Everywhere({0, 50, 100, 150, 200, 250, 7}));
    add("13 quadrants", 13, b, Data::Quadrants(b));
    b.fill(77);
    add("14 fill", 14, b, {77});
    for (int i = 0; i < 64; ++i) {
        // Pixels with an even x + y, including the top left one, take the first data byte, 6.
        b[static_cast<std::size_t>(i)] = ((i % 8 + i / 8) % 2) ? 5 : 6;
    }
    add("15 checkerboard", 15, b, {6, 5});
    return cases;
}

TEST(MveTests, PatternModesDrawTheirBlocks) {
    for (const PatternCase& c : PatternCases()) {
        SCOPED_TRACE(c.Name);
        Bytes expected = Picture(1);
        PutBlock(expected, Centre, c.Block);
        EXPECT_EQ(DecodeThird(ThreeFrames(c.Mode, c.Data)), expected);
    }
}

TEST(MveTests, CopyModesReadTheirBuffers) {
    const Bytes current = Picture(1);
    const Bytes shown = Picture(2);
    struct Case {
        const char* Name;
        int Mode;
        Bytes Data;
        const Bytes* Source; // nullptr: the block stays as it is
        // Pixel distances from the block's own position, not block counts.
        int Dx;
        int Dy;
    };
    // Modes 2 and 3 pack the distance into one byte. Below 56 it is 8 + v % 7 across and v / 7
    // down, so 9 gives (10, 1); from 56 on it is -14 + (v - 56) % 29 across and 8 + (v - 56) / 29
    // down, so 60 gives (-10, 8). Mode 3 negates both parts. Mode 4 holds two nibbles less 8, low
    // one first: 0x9A gives (2, 1). Mode 5 has two signed bytes.
    const std::vector<Case> cases = {
        {"0 same place", 0, {}, &shown, 0, 0},
        {"1 keeps", 1, {}, nullptr, 0, 0},
        {"6 keeps", 6, {}, nullptr, 0, 0},
        {"2 near right", 2, {9}, &current, 8 + 9 % 7, 9 / 7},
        {"2 below", 2, {60}, &current, -14 + 4 % 29, 8 + 4 / 29},
        {"3 mirrored", 3, {0}, &current, -8, 0},
        {"3 mirrored far", 3, {57}, &current, 14 - 1 % 29, -8 - 1 / 29},
        {"3 before the buffer", 3, {100}, nullptr, 0, 0},
        {"4 nearby", 4, {0x9A}, &shown, 2, 1},
        {"4 nearby up", 4, {0x05}, &shown, -3, -8},
        {"5 signed", 5, {0xFD, 0xF8}, &shown, -3, -8},
        {"5 before the buffer", 5, {0xF7, 0xF8}, nullptr, 0, 0},
        {"5 past the end", 5, {8, 9}, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes expected = current;
        // Sources outside the buffer leave the block alone and raise no error. The bytes 0xF7,
        // 0xF8 mean (-9, -8), which is 200 - 9 - 192 = -1, one byte too early; 8, 9 starts at 424,
        // beyond the last possible start of 400.
        if (c.Source) {
            PutBlock(expected, Centre, BlockAt(*c.Source, Centre + c.Dx + c.Dy * Side));
        }
        EXPECT_EQ(DecodeThird(ThreeFrames(c.Mode, c.Data)), expected);
    }
}

TEST(MveTests, OpensOnlyMveFiles) {
    Bytes file = MveWriter().Take();
    ASSERT_EQ(file.size(), 26u);
    EXPECT_EQ(Mve::FromBytes(Bytes(file.begin(), file.begin() + 25)), nullptr);
    // Bytes 19 to 25 are not checked on opening, while the last signature byte at 18 and the first
    // at 0 are. A bare header is a valid movie without frames.
    for (std::size_t i = 19; i < 26; ++i) {
        file[i] = 0xEE;
    }
    auto mve = Mve::FromBytes(file);
    ASSERT_NE(mve, nullptr);
    EXPECT_FALSE(mve->NextFrame());
    file[18] = 0x1B;
    EXPECT_EQ(Mve::FromBytes(file), nullptr);
    file[18] = 0x1A;
    file[0] = 'o';
    EXPECT_EQ(Mve::FromBytes(file), nullptr);
}

TEST(MveTests, ChunksAndOpcodesAreWalkedInOrder) {
    Bytes file = MveWriter()
                     .Chunk({Ops::Timing(66728, 1), Ops::VideoSetUp(1, 1), {1, 0, {}}, {4, 0, Bytes(3, 9)}})
                     .Chunk({Ops::Map({14}), Ops::Video({5})}) // no show: consumed in the same call
                     .Chunk({Ops::Show()})
                     .Chunk({Ops::Map({14}), Ops::Video({6}), Ops::Show(), Ops::End()})
                     .Chunk({Ops::Map({14}), Ops::Video({7}), Ops::Show()})
                     .Take();
    auto mve = Mve::FromBytes(file);
    ASSERT_TRUE(mve->NextFrame());
    EXPECT_EQ(mve->FrameTime(), 66728);
    EXPECT_EQ(mve->Width(), 8);
    EXPECT_EQ(Vec(mve->Frame()), Bytes(64, 5));
    // The frame is delivered although an end opcode follows it in the same chunk. The end takes
    // effect on the next call, so the chunk drawing colour 7 is not reached.
    ASSERT_TRUE(mve->NextFrame()); // the show and the end share a chunk
    EXPECT_EQ(Vec(mve->Frame()), Bytes(64, 6));
    EXPECT_FALSE(mve->NextFrame());
    EXPECT_FALSE(mve->NextFrame());
    EXPECT_EQ(mve->FrameCount(), 2);

    // Frame time is a 32-bit product; the end of a file without an end opcode ends the movie.
    auto wrapped = Mve::FromBytes(MveWriter().Chunk({Ops::Timing(0x80000001u, 2), Ops::VideoSetUp(1, 1), Ops::Show()}).Take());
    ASSERT_TRUE(wrapped->NextFrame());
    // 0x80000001 * 2 is 0x100000002, of which the low 32 bits are 2.
    EXPECT_EQ(wrapped->FrameTime(), 2);
    EXPECT_FALSE(wrapped->NextFrame());
}

TEST(MveTests, ChunkEndSetsTheNextPosition) {
    // The chunk's length covers only the first opcode; the bytes after it are the next chunk.
    ByteWriter chunk;
    // The chunk length leaves out its own four-byte header: 12 is one opcode header of 4 bytes
    // plus 8 bytes of payload.
    chunk.U16(4 + 8).U16(0);
    // A video set-up opcode for one 8 x 8 block, spelled out by hand. Nothing else in this file
    // sets the frame size, so the 64 pixels checked below depend on it being read.
    chunk.U16(8).U8(5).U8(0).U16(1).U16(1).U16(1).U16(0);
    Bytes file = MveWriter().Raw(chunk.Take()).Chunk({Ops::Map({14}), Ops::Video({3}), Ops::Show()}).Take();
    auto mve = Mve::FromBytes(file);
    ASSERT_TRUE(mve->NextFrame());
    EXPECT_EQ(Vec(mve->Frame()), Bytes(64, 3));
}

TEST(MveTests, PaletteComponentsAreWidened) {
    Bytes rgb = {0, 32, 63, 1, 2, 3};
    Bytes tail = {63, 0, 63, 10, 10, 10, 20, 20, 20}; // entries 255, 256 and 257: only 255 is kept
    auto mve = Mve::FromBytes(MveWriter().Chunk({Ops::Palette(7, rgb), Ops::Palette(255, tail), Ops::Palette(300, tail),
                                                 Ops::VideoSetUp(1, 1), Ops::Show()}).Take());
    ASSERT_TRUE(mve->NextFrame());
    const Bytes palette = Vec(mve->PaletteRgb());
    // Entry 7 starts at byte 21. Components grow from 6 to 8 bits as v * 4 + v / 16, so 32 becomes
    // 128 + 2 = 130 and 63 becomes 255, where a plain shift would stop at 252.
    EXPECT_EQ(Bytes(palette.begin() + 21, palette.begin() + 27), (Bytes{0, 130, 255, 4, 8, 12}));
    EXPECT_EQ(Bytes(palette.end() - 3, palette.end()), (Bytes{255, 0, 255}));
    // Entry 0 was not written, so this also shows that the entries past 255 do not wrap round to
    // the start.
    EXPECT_EQ(palette[0], 0);
}

// The set-up and the show are appended because NextFrame needs a shown frame to return true, and
// Samples holds the sound met during that call.
std::vector<Mve::StereoFrame> SoundOf(const std::vector<MveOp>& ops) {
    std::vector<MveOp> all = ops;
    all.push_back(Ops::VideoSetUp(1, 1));
    all.push_back(Ops::Show());
    auto mve = Mve::FromBytes(MveWriter().Chunk(all).Take());
    EXPECT_TRUE(mve->NextFrame());
    return mve->Samples();
}

void ExpectFrames(const std::vector<Mve::StereoFrame>& frames, const std::vector<std::pair<int, int>>& expected) {
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Exact comparison works here: a 16-bit integer divided by a power of two has no rounding
        // error in a float.
        EXPECT_EQ(frames[i].Left, expected[i].first / 32768.0f) << i;
        EXPECT_EQ(frames[i].Right, expected[i].second / 32768.0f) << i;
    }
}

// The flags argument of AudioSetUp combines 1 for stereo, 2 for 16-bit and 4 for compressed
// samples, so 6 is compressed mono and 7 compressed stereo.
TEST(MveTests, SoundCodings) {
    // 8-bit mono: every byte one frame, the same on both sides.
    ExpectFrames(SoundOf({Ops::AudioSetUp(1, 0, 22050), Ops::Sound(1, 3, {0x80, 0x00, 0xFF})}),
                 {{0, 0}, {-32768, -32768}, {32512, 32512}});
    // 16-bit stereo: pairs of samples, an odd last sample dropped.
    ByteWriter pcm;
    pcm.I16(1000).I16(-2000).I16(32767).I16(-32768).I16(5);
    ExpectFrames(SoundOf({Ops::AudioSetUp(1, 3, 22050), Ops::Sound(1, 10, pcm.Take())}),
                 {{1000, -2000}, {32767, -32768}});
    // Compressed mono: a predictor, then steps from the table; length / 2 samples in all.
    ByteWriter mono;
    // The length 12 counts decoded bytes, not stored ones, and so asks for six samples: the
    // predictor 100 and five steps, +1, +47, -1, -133 and +1. The last two bytes, 129 and 9, are
    // left unread.
    mono.I16(100).U8(1).U8(44).U8(255).U8(200).U8(128).U8(129).U8(9);
    ExpectFrames(SoundOf({Ops::AudioSetUp(1, 6, 22050), Ops::Sound(1, 12, mono.Take())}),
                 {{100, 100}, {101, 101}, {148, 148}, {147, 147}, {14, 14}, {15, 15}});
    // Compressed stereo clamps at both ends; the channel alternates with every byte.
    ByteWriter stereo;
    // Steps continue from the clamped value: the right side stops at -32768 and the final step of
    // +1 leads to -32767. The two predictors themselves form the first frame.
    stereo.I16(30000).I16(-30000).U8(119).U8(137).U8(100).U8(1);
    ExpectFrames(SoundOf({Ops::AudioSetUp(1, 7, 22050), Ops::Sound(1, 12, stereo.Take())}),
                 {{30000, -30000}, {32767, -32768}, {32767, -32767}});
    // Version 0 ignores the compressed flag.
    ExpectFrames(SoundOf({Ops::AudioSetUp(0, 4, 22050), Ops::Sound(1, 2, {0x80, 0x81})}), {{0, 0}, {256, 256}});
    // Other streams are ignored; silence appends length / (2 x channels) frames.
    EXPECT_TRUE(SoundOf({Ops::AudioSetUp(1, 0, 22050), Ops::Sound(2, 2, {1, 2})}).empty());
    // Two channels give 4410 / 4 = 1102 frames with the remainder dropped; one channel gives 4410
    // / 2 = 2205.
    EXPECT_EQ(SoundOf({Ops::AudioSetUp(1, 1, 22050), Ops::Silence(1, 4410)}).size(), 1102u);
    EXPECT_EQ(SoundOf({Ops::AudioSetUp(1, 0, 22050), Ops::Silence(1, 4410)}).size(), 2205u);
    EXPECT_TRUE(SoundOf({Ops::AudioSetUp(1, 0, 22050), Ops::Silence(0, 4410)}).empty());
}

TEST(MveTests, AudioSettingsAndSamplesPerCall) {
    auto mve = Mve::FromBytes(MveWriter()
                                  .Chunk({Ops::AudioSetUp(1, 1, 11025), Ops::VideoSetUp(1, 1), Ops::Sound(1, 2, {0x80, 0x80}), Ops::Show()})
                                  .Chunk({Ops::Show()})
                                  .Take());
    ASSERT_TRUE(mve->NextFrame());
    EXPECT_EQ(mve->SampleRate(), 11025);
    EXPECT_EQ(mve->Channels(), 2);
    EXPECT_EQ(mve->Samples().size(), 1u);
    ASSERT_TRUE(mve->NextFrame());
    // Samples belong to the latest call alone, so a player has to take them before calling
    // NextFrame again.
    EXPECT_TRUE(mve->Samples().empty());
}

TEST(MveTests, ShortVideoDataLeavesTheRemainingBlocks) {
    // Four blocks in mode 14; the data ends after the second block's byte.
    Bytes file = MveWriter()
                     .Chunk({Ops::VideoSetUp(2, 2), Ops::Map({14, 14, 14, 14}), Ops::Video({1, 2, 3, 4}), Ops::Show()})
                     .Chunk({Ops::Show()})
                     .Chunk({Ops::Map({14, 14, 14, 14}), {17, 0, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 9}},
                             Ops::Palette(0, {1, 1, 1}), Ops::Show()})
                     .Take();
    auto mve = Mve::FromBytes(file);
    // The first frame draws 1, 2, 3, 4 into one buffer, and the second show flips to the other
    // without drawing. The third frame therefore draws over the first one's blocks, which is where
    // the kept 4 comes from. Its handwritten video opcode has 14 bytes ahead of the block data,
    // leaving just 8 and 9 for four blocks.
    ASSERT_TRUE(mve->NextFrame());
    ASSERT_TRUE(mve->NextFrame());
    ASSERT_TRUE(mve->NextFrame());
    // Blocks 0 and 1 new; block 2 crosses the opcode's end and reads the next opcode's first
    // byte (its length, 7) as its colour; decoding then stops and block 3 is kept.
    const Bytes frame = Vec(mve->Frame());
    EXPECT_EQ(frame[0], 8);
    EXPECT_EQ(frame[8], 9);
    // The frame is 16 pixels wide, so the second row of blocks starts at 8 * 16 = 128.
    EXPECT_EQ(frame[8 * 16], 7);
    EXPECT_EQ(frame[8 * 16 + 8], 4);
}

TEST(MveTests, DamagedStreamsThrowOutOfRange) {
    // A map too short for the frame, block data past the file and a huge frame.
    Tests::ExpectOutOfRange([] {
        Mve::FromBytes(MveWriter().Chunk({Ops::VideoSetUp(3, 1), Ops::Map({14}), Ops::Video({1, 2, 3})}).Take())->NextFrame();
    }, Messages::OutOfRange);
    Tests::ExpectOutOfRange([] {
        // Mode 11 needs 64 bytes and three are left. Nothing follows this opcode, so the read
        // would pass the end of the file, unlike a read that merely runs into the next opcode.
        Mve::FromBytes(MveWriter().Chunk({Ops::VideoSetUp(1, 1), Ops::Map({11}), Ops::Video({1, 2, 3})}).Take())->NextFrame();
    }, Messages::OutOfRange);
    Tests::ExpectOutOfRange([] { Mve::FromBytes(MveWriter().Chunk({Ops::VideoSetUp(1025, 1)}).Take())->NextFrame(); }, Messages::OutOfRange);
    Tests::ExpectOutOfRange([] { Mve::FromBytes(MveWriter().Chunk({Ops::VideoSetUp(1, 1025)}).Take())->NextFrame(); }, Messages::OutOfRange);
    // 1024 blocks a side, or 8192 pixels, is the largest size accepted. No show follows, so the
    // return value is not checked.
    EXPECT_NO_THROW(Mve::FromBytes(MveWriter().Chunk({Ops::VideoSetUp(1024, 1024)}).Take())->NextFrame());
}

TEST(MveTests, TruncatedAndDamagedFilesFailOnlyAsAllowed) {
    MveWriter writer;
    writer.Chunk({Ops::Timing(1000, 66), Ops::AudioSetUp(1, 7, 22050), Ops::VideoSetUp(3, 3), Ops::Palette(0, Bytes(30, 20))});
    std::vector<int> modes;
    Bytes blocks;
    for (const PatternCase& c : PatternCases()) {
        modes.push_back(c.Mode);
        blocks.insert(blocks.end(), c.Data.begin(), c.Data.end());
        // The frame has 3 x 3 blocks, so the first nine cases fill it, which covers modes 7, 8 and
        // 9.
        if (modes.size() == 9) {
            break;
        }
    }
    ByteWriter sound;
    sound.I16(5).I16(-5).U8(3).U8(200).U8(17).U8(90);
    writer.Chunk({Ops::Map(modes), Ops::Video(blocks), Ops::Sound(1, 12, sound.Take()), Ops::Show()});
    // The eight data bytes fit the map exactly: one each for modes 2, 3, 4 and 14, two each for 5
    // and 15, none for 0, 1 and 6.
    writer.Chunk({Ops::Map({0, 1, 2, 3, 4, 5, 6, 15, 14}), Ops::Video({1, 2, 3, 4, 5, 6, 7, 8}), Ops::Silence(1, 400), Ops::Show()});
    writer.Chunk({Ops::End()});
    const Bytes file = writer.Take();
    auto check = [](const Bytes& bytes) {
        Tests::ExpectOnlyOutOfRange([&] {
            auto mve = Mve::FromBytes(bytes);
            // Stops on a null movie, on the end, or after six calls, which bounds the work for a
            // damaged file; the intact one has two frames. The frame size is rechecked each time
            // because damage may alter the set-up.
            for (int i = 0; mve && i < 6 && mve->NextFrame(); ++i) {
                ASSERT_EQ(mve->Frame().size(), std::size_t(mve->Width()) * std::size_t(mve->Height()));
            }
        });
    };
    Tests::ForEachTruncation(file, check);
    Tests::ForEachDamage(file, file.size(), 3000, 5, check);
}

} // namespace
} // namespace Qor::Formats
