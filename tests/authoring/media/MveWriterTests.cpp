/*
 * Builds movies with MveWriter and checks that Formats::Mve gives back the expected pictures,
 * palette and sound. A movie here is a list of chunks of ops: set-up first, then for a frame a map
 * of block modes, the data those modes read, and a show. The first suites supply ready block data
 * or whole pictures; later ones also give EncodeMveFrame the frame already shown, so that
 * unchanged blocks cost no data, and cut a frame into parts with SplitMveFrame. Frames coded that
 * way depend on the one before, so their order matters.
 */
#include "tools/authoring/media/MveWriter.h"

#include "formats/media/Mve.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

namespace Ops = MveOps;
namespace Data = MveBlockData;

using Colours = std::vector<std::uint8_t>;

// A block of cw x ch cells, each cell one of the colours that coloursAt gives for its top-left
// pixel, picked by a scramble of the cell's place so that every colour shows.
MveBlock Make(int cw, int ch, const std::function<Colours(int x, int y)>& coloursAt) {
    MveBlock block{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int cx = x / cw;
            const int cy = y / ch;
            const Colours colours = coloursAt(cx * cw, cy * ch);
            // With two colours and 1 x 1 cells, (0, 0) picks index 0, (1, 0) index 5 % 2 = 1 and
            // (1, 1) index 9 % 2 = 1. The list must not be empty, or the remainder divides by
            // zero.
            block[static_cast<std::size_t>(y * 8 + x)] =
                colours[static_cast<std::size_t>(cx * 5 + cy * 3 + cx * cy) % colours.size()];
        }
    }
    return block;
}

std::function<Colours(int, int)> Everywhere(Colours colours) {
    return [colours](int, int) { return colours; };
}

// Colours by quadrant: top-left, bottom-left, top-right, bottom-right (the order of modes 8 and 10).
std::function<Colours(int, int)> ByQuadrant(std::vector<Colours> quadrants) {
    // The right half adds 2 and the lower half 1: pixel (5, 1) gives 2, the top-right quadrant.
    return [quadrants](int x, int y) { return quadrants[static_cast<std::size_t>((x >= 4 ? 2 : 0) + (y >= 4 ? 1 : 0))]; };
}

std::function<Colours(int, int)> ByHalf(Colours first, Colours second, bool leftRight) {
    return [=](int x, int y) { return (leftRight ? x >= 4 : y >= 4) ? second : first; };
}

struct BlockCase {
    int Mode;
    MveBlock Block;
    Bytes Data;
};

struct MovieCase {
    const char* Name;
    std::vector<BlockCase> Blocks;
};

// Gives cases for modes 7 to 15. Modes 7 to 10 have no separate layout flag: the order within the
// colour pairs selects the layout, so the order in a list has to match the cell shape given to
// Make.
std::vector<BlockCase> AllModes() {
    std::vector<BlockCase> blocks;
    auto add = [&](int mode, const MveBlock& block, const Bytes& data) { blocks.push_back({mode, block, data}); };
    MveBlock b = Make(1, 1, Everywhere({3, 9}));
    add(7, b, Data::TwoColours(b, 3, 9));
    // Rising colours (3, 9) go with single pixels, falling ones (9, 3) with 2 x 2 cells.
    b = Make(2, 2, Everywhere({9, 3}));
    add(7, b, Data::TwoColours(b, 9, 3));
    b = Make(1, 1, ByQuadrant({{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    add(8, b, Data::TwoColourQuadrants(b, {1, 2, 3, 4, 5, 6, 7, 8}));
    // A falling first pair (9, 3) means halves instead of quadrants. The second pair then picks
    // left and right if it rises (4, 6), top and bottom if it falls (6, 4).
    b = Make(1, 1, ByHalf({9, 3}, {4, 6}, true));
    add(8, b, Data::TwoColourHalves(b, {9, 3, 4, 6}));
    b = Make(1, 1, ByHalf({9, 3}, {6, 4}, false));
    add(8, b, Data::TwoColourHalves(b, {9, 3, 6, 4}));
    // Two pairs give four shapes: rising and rising is single pixels, rising and falling 2 x 2
    // cells, falling and rising 2 wide by 1 high, falling and falling 1 wide by 2 high.
    b = Make(1, 1, Everywhere({1, 2, 3, 4}));
    add(9, b, Data::FourColours(b, {1, 2, 3, 4}));
    b = Make(2, 2, Everywhere({1, 2, 4, 3}));
    add(9, b, Data::FourColours(b, {1, 2, 4, 3}));
    b = Make(2, 1, Everywhere({2, 1, 3, 4}));
    add(9, b, Data::FourColours(b, {2, 1, 3, 4}));
    b = Make(1, 2, Everywhere({2, 1, 4, 3}));
    add(9, b, Data::FourColours(b, {2, 1, 4, 3}));
    b = Make(1, 1, ByQuadrant({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}));
    add(10, b, Data::FourColourQuadrants(b, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // A falling first pair means halves here too, and the fifth and sixth colours pick the
    // direction: 5, 6 for left and right, 8, 7 for top and bottom.
    b = Make(1, 1, ByHalf({4, 3, 2, 1}, {5, 6, 7, 8}, true));
    add(10, b, Data::FourColourHalves(b, {4, 3, 2, 1, 5, 6, 7, 8}));
    b = Make(1, 1, ByHalf({4, 3, 2, 1}, {8, 7, 6, 5}, false));
    add(10, b, Data::FourColourHalves(b, {4, 3, 2, 1, 8, 7, 6, 5}));
    b = Make(1, 1, Everywhere({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    add(11, b, Data::Raw(b));
    b = Make(2, 2, Everywhere({1, 2, 3, 4, 5, 6, 7}));
    add(12, b, Data::Cells(b));
    b = Make(4, 4, Everywhere({1, 2, 3, 4}));
    add(13, b, Data::Quadrants(b));
    b.fill(77);
    add(14, b, Data::Fill(77));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            b[static_cast<std::size_t>(y * 8 + x)] = (x + y) % 2 == 0 ? 5 : 6;
        }
    }
    add(15, b, Data::Checkerboard(5, 6));
    return blocks;
}

class MveBlockRoundTrip : public testing::TestWithParam<MovieCase> {};

// All blocks side by side in one row of one frame.
TEST_P(MveBlockRoundTrip, DrawsEveryBlock) {
    const std::vector<BlockCase>& blocks = GetParam().Blocks;
    const auto count = static_cast<std::uint16_t>(blocks.size());
    std::vector<int> modes;
    Bytes data;
    Bytes expected(std::size_t{count} * 64);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        modes.push_back(blocks[k].Mode);
        // The blocks' data is joined without lengths, so a mode that reads a byte too many or too
        // few spoils the blocks after it.
        data.insert(data.end(), blocks[k].Data.begin(), blocks[k].Data.end());
        for (std::size_t y = 0; y < 8; ++y) {
            for (std::size_t x = 0; x < 8; ++x) {
                expected[y * count * 8 + k * 8 + x] = blocks[k].Block[y * 8 + x];
            }
        }
    }
    // The end op follows the show in the same chunk; the frame must still come out before the
    // reader reports the end.
    auto mve = Formats::Mve::FromBytes(MveWriter()
                                           .Chunk({Ops::Timing(50000, 1), Ops::VideoSetUp(count, 1)})
                                           .Chunk({Ops::Map(modes), Ops::Video(data), Ops::Show(), Ops::End()})
                                           .Take());
    ASSERT_NE(mve, nullptr);
    ASSERT_TRUE(mve->NextFrame());
    EXPECT_EQ(mve->Width(), count * 8);
    EXPECT_EQ(mve->Height(), 8);
    EXPECT_EQ(Bytes(mve->Frame().begin(), mve->Frame().end()), expected);
    EXPECT_FALSE(mve->NextFrame());
}

INSTANTIATE_TEST_SUITE_P(Blocks, MveBlockRoundTrip,
                         testing::Values(MovieCase{"AllModes", AllModes()},
                                         MovieCase{"OneBlock", {AllModes().front()}}),
                         [](const testing::TestParamInfo<MovieCase>& info) { return std::string(info.param.Name); });

// Frame f of a w x h block picture: flat blocks and blocks of detail that move with f.
Bytes Picture(int widthBlocks, int heightBlocks, int f) {
    const int width = widthBlocks * 8;
    Bytes pixels(static_cast<std::size_t>(width * heightBlocks * 8));
    for (int y = 0; y < heightBlocks * 8; ++y) {
        for (int x = 0; x < width; ++x) {
            // The f term swaps the two kinds, so a block that is flat in one frame is detailed in
            // the next.
            const bool flat = ((x / 8) + (y / 8) + f) % 2 == 0;
            pixels[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint8_t>(flat ? 20 + f : x * 3 + y + f);
        }
    }
    return pixels;
}

struct FrameCase {
    const char* Name;
    int WidthBlocks;
    int HeightBlocks;
    int Frames;
};

class MveFrameRoundTrip : public testing::TestWithParam<FrameCase> {};

TEST_P(MveFrameRoundTrip, ShowsEveryFrameWithItsPalette) {
    const FrameCase& c = GetParam();
    Bytes rgb;
    for (int i = 0; i < 256; ++i) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(63 - i % 64), 32});
    }
    MveWriter writer;
    writer.Chunk({Ops::Timing(66667, 1),
                  Ops::VideoSetUp(static_cast<std::uint16_t>(c.WidthBlocks), static_cast<std::uint16_t>(c.HeightBlocks)),
                  Ops::Palette(0, rgb)});
    for (int f = 0; f < c.Frames; ++f) {
        // No shown frame is passed, so the picture is coded without reference to the one before.
        MveFrameData frame = EncodeMveFrame(Picture(c.WidthBlocks, c.HeightBlocks, f), c.WidthBlocks, c.HeightBlocks);
        writer.Chunk({Ops::Map(frame.Modes), Ops::Video(frame.Blocks), Ops::Show()});
    }
    auto mve = Formats::Mve::FromBytes(writer.Chunk({Ops::End()}).Take());
    ASSERT_NE(mve, nullptr);
    for (int f = 0; f < c.Frames; ++f) {
        ASSERT_TRUE(mve->NextFrame()) << "frame " << f;
        EXPECT_EQ(Bytes(mve->Frame().begin(), mve->Frame().end()), Picture(c.WidthBlocks, c.HeightBlocks, f))
            << "frame " << f;
    }
    EXPECT_FALSE(mve->NextFrame());
    EXPECT_EQ(mve->FrameCount(), c.Frames);
    // Six-bit components: c becomes (c << 2) | (c >> 4).
    Bytes palette;
    for (std::uint8_t component : rgb) {
        // The top bits are repeated at the bottom, so 63 becomes 252 | 3 = 255 and 32 becomes 128
        // | 2 = 130.
        palette.push_back(static_cast<std::uint8_t>((component << 2) | (component >> 4)));
    }
    if (c.Frames > 0) {
        EXPECT_EQ(Bytes(mve->PaletteRgb().begin(), mve->PaletteRgb().end()), palette);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, MveFrameRoundTrip,
                         testing::Values(FrameCase{"NoFrames", 2, 2, 0}, FrameCase{"OneBlock", 1, 1, 1},
                                         FrameCase{"SeveralFrames", 4, 3, 5}, FrameCase{"Wide", 40, 1, 2}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.Name); });

struct SoundCase {
    const char* Name;
    std::uint8_t Version;
    // In the cases below, 1 stands for stereo, 2 for 16-bit and 4 for compressed samples, so 6 is
    // compressed 16-bit mono.
    std::uint16_t Flags;
    Bytes SoundBytes;
    std::vector<Formats::Mve::StereoFrame> Expected;
};

class MveSoundRoundTrip : public testing::TestWithParam<SoundCase> {};

TEST_P(MveSoundRoundTrip, DecodesTheSound) {
    const SoundCase& c = GetParam();
    // The second sound op carries a different first argument, and its bytes must not reach
    // Samples. Mode 14 with one byte of data fills the single block, which gives NextFrame a
    // picture to return.
    auto mve = Formats::Mve::FromBytes(
        MveWriter()
            .Chunk({Ops::AudioSetUp(c.Version, c.Flags, 22050), Ops::VideoSetUp(1, 1)})
            .Chunk({Ops::Sound(1, static_cast<std::uint16_t>(c.SoundBytes.size()), c.SoundBytes),
                    Ops::Sound(2, 4, {1, 2, 3, 4}), Ops::Map({14}), Ops::Video({0}), Ops::Show()})
            .Take());
    ASSERT_TRUE(mve->NextFrame());
    EXPECT_EQ(mve->SampleRate(), 22050);
    ASSERT_EQ(mve->Samples().size(), c.Expected.size());
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
        EXPECT_EQ(mve->Samples()[i].Left, c.Expected[i].Left) << i;
        EXPECT_EQ(mve->Samples()[i].Right, c.Expected[i].Right) << i;
    }
}

constexpr float kUnit = 1.0f / 32768.0f;

// 16-bit samples are stored low byte first: 0x00, 0x40 is 16384, which is 0.5. In 8 bits, 129
// gives 1 * 256 units and 0 gives -128 * 256 = -32768, which is -1. Mono sound fills Left and
// Right alike. CompressedMono expects two frames, the predictor 4096 itself and then 4097; the two
// bytes of 255 add none.
INSTANTIATE_TEST_SUITE_P(
    Sounds, MveSoundRoundTrip,
    testing::Values(
        // Unsigned 8-bit samples around 128.
        SoundCase{"Mono8", 0, 0, {128, 129, 0}, {{0, 0}, {256 * kUnit, 256 * kUnit}, {-1, -1}}},
        SoundCase{"Mono16", 0, 2, {0x00, 0x40, 0x00, 0xC0}, {{0.5f, 0.5f}, {-0.5f, -0.5f}}},
        SoundCase{"Stereo16", 0, 3, {0x00, 0x40, 0x00, 0xC0}, {{0.5f, -0.5f}}},
        // Version 0 ignores the compressed flag.
        SoundCase{"CompressedFlagOfVersion0", 0, 6, {0x00, 0x40}, {{0.5f, 0.5f}}},
        // Compressed: the predictor, then deltas (byte 1 adds 1, byte 255 takes 1 away).
        SoundCase{"CompressedMono", 1, 6, {0x00, 0x10, 1, 255, 255},
                  {{4096 * kUnit, 4096 * kUnit}, {4097 * kUnit, 4097 * kUnit}}}),
    [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.Name); });

// One-block pictures coded against the block the decoder shows before them.
struct CompactCase {
    const char* Name;
    MveBlock Block;
    int Mode;
    std::size_t DataSize;
};

MveBlock Shown() { return Make(1, 1, Everywhere({40, 41, 42, 43, 44, 45})); }

class MveCompactBlocks : public testing::TestWithParam<CompactCase> {};

TEST_P(MveCompactBlocks, ChoosesTheSmallestModeThatDrawsTheBlock) {
    const CompactCase& c = GetParam();
    const MveBlock shown = Shown();
    // The empty Bytes says that nothing is shown yet, so the first frame has no earlier block to
    // refer to.
    const MveFrameData first = EncodeMveFrame(Bytes(shown.begin(), shown.end()), Bytes{}, 1, 1);
    const MveFrameData frame = EncodeMveFrame(Bytes(c.Block.begin(), c.Block.end()), Bytes(shown.begin(), shown.end()), 1, 1);
    ASSERT_EQ(frame.Modes, std::vector<int>{c.Mode});
    EXPECT_EQ(frame.Blocks.size(), c.DataSize);
    auto mve = Formats::Mve::FromBytes(MveWriter()
                                           .Chunk({Ops::VideoSetUp(1, 1)})
                                           .Chunk({Ops::Map(first.Modes), Ops::Video(first.Blocks), Ops::Show()})
                                           .Chunk({Ops::Map(frame.Modes), Ops::Video(frame.Blocks), Ops::Show()})
                                           .Take());
    // The first call shows the block that the second frame is coded against; the second call gives
    // the one to check.
    ASSERT_TRUE(mve->NextFrame());
    ASSERT_TRUE(mve->NextFrame());
    EXPECT_EQ(Bytes(mve->Frame().begin(), mve->Frame().end()), Bytes(c.Block.begin(), c.Block.end()));
}

MveBlock Filled(std::uint8_t colour) {
    MveBlock block{};
    block.fill(colour);
    return block;
}

// The sizes follow from the modes: two colours take 2 bytes plus 1 bit per pixel, 2 + 8 = 10; four
// take 4 bytes plus 2 bits per pixel, 4 + 16 = 20; raw pixels take 64. Three colours use the
// four-colour mode.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MveCompactBlocks,
    testing::Values(CompactCase{"SameAsShown", Shown(), 0, 0}, CompactCase{"OneColour", Filled(7), 14, 1},
                    // The shown block's colour filled is still a change.
                    CompactCase{"ShownColourFilled", Filled(40), 14, 1},
                    CompactCase{"TwoColours", Make(1, 1, Everywhere({9, 3})), 7, 10},
                    CompactCase{"ThreeColours", Make(1, 1, Everywhere({200, 3, 9})), 9, 20},
                    CompactCase{"FourColours", Make(1, 1, Everywhere({4, 3, 2, 1})), 9, 20},
                    CompactCase{"FiveColours", Make(1, 1, Everywhere({5, 4, 3, 2, 1})), 11, 64}),
    [](const testing::TestParamInfo<CompactCase>& info) { return std::string(info.param.Name); });

TEST(MveWriterTests, CompactFramesShowAMovingSquareOverAStillBackgroundInFewerBytes) {
    constexpr int Blocks = 6;
    constexpr int Width = Blocks * 8;
    const auto picture = [&](int f) {
        Bytes pixels(static_cast<std::size_t>(Width * Width));
        for (int y = 0; y < Width; ++y) {
            for (int x = 0; x < Width; ++x) {
                // The 12-pixel square moves 5 pixels right per frame and ends at columns 23 to 34,
                // inside the 48.
                const bool square = x >= 3 + 5 * f && x < 15 + 5 * f && y >= 10 && y < 22;
                // x / 4 + y / 8 gives a background block two colours, so coding it afresh costs
                // data in each frame, while an unchanged block costs none.
                pixels[static_cast<std::size_t>(y * Width + x)] = static_cast<std::uint8_t>(square ? 250 : x / 4 + y / 8);
            }
        }
        return pixels;
    };
    MveWriter writer;
    writer.Chunk({Ops::VideoSetUp(Blocks, Blocks)});
    Bytes shown;
    std::size_t compact = 0, plain = 0;
    for (int f = 0; f < 5; ++f) {
        const MveFrameData frame = EncodeMveFrame(picture(f), shown, Blocks, Blocks);
        compact += frame.Blocks.size();
        plain += EncodeMveFrame(picture(f), Blocks, Blocks).Blocks.size();
        writer.Chunk({Ops::Map(frame.Modes), Ops::Video(frame.Blocks), Ops::Show()});
        // Set after coding, so that the next frame is coded against the picture the decoder shows
        // by then.
        shown = picture(f);
    }
    auto mve = Formats::Mve::FromBytes(writer.Take());
    for (int f = 0; f < 5; ++f) {
        ASSERT_TRUE(mve->NextFrame()) << f;
        EXPECT_EQ(Bytes(mve->Frame().begin(), mve->Frame().end()), picture(f)) << f;
    }
    // Compares block data over the five frames, leaving out the mode maps. The first frame has
    // nothing to refer to, so the saving comes from the other four.
    EXPECT_LT(compact * 3, plain);
}

TEST(MveWriterTests, CompactFramesMustMatchTheShownFrame) {
    // One block needs 64 pixels. Here the shown frame is a byte short; in the next line the new
    // frame is, and it is refused even with nothing shown.
    EXPECT_THROW(EncodeMveFrame(Bytes(64), Bytes(63), 1, 1), std::invalid_argument);
    EXPECT_THROW(EncodeMveFrame(Bytes(63), Bytes{}, 1, 1), std::invalid_argument);
}

// MaxBytes limits the block data of one part; Parts is the number of parts expected.
struct SplitCase {
    const char* Name;
    std::size_t MaxBytes;
    std::size_t Parts;
};

class MveSplitFrames : public testing::TestWithParam<SplitCase> {};

// A 3 x 2 block frame over a shown one: two blocks as before (mode 0), one flat (1 byte), two raw
// (64 bytes each) and one of two colours (10 bytes), 139 bytes in all.
TEST_P(MveSplitFrames, PartsBeforeOneShowDrawTheWholeFrame) {
    const SplitCase& c = GetParam();
    constexpr int Width = 24;
    Bytes shown(Width * 16), pixels(Width * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Blocks count along the rows: 0 to 2 on top, 3 to 5 below.
            const int block = (y / 8) * 3 + x / 8;
            const auto i = static_cast<std::size_t>(y * Width + x);
            shown[i] = static_cast<std::uint8_t>(x + y);
            pixels[i] = block == 0 || block == 4 ? shown[i]
                        : block == 1                ? 9
                        : block == 5                ? static_cast<std::uint8_t>((x + y) % 2 == 0 ? 3 : 4)
                                                    : static_cast<std::uint8_t>(100 + x * y);
        }
    }
    const MveFrameData frame = EncodeMveFrame(pixels, shown, 3, 2);
    ASSERT_EQ(frame.Modes, (std::vector<int>{0, 14, 11, 11, 0, 7}));
    const std::vector<MveFrameData> parts = SplitMveFrame(frame, c.MaxBytes);
    ASSERT_EQ(parts.size(), c.Parts);
    const MveFrameData first = EncodeMveFrame(shown, Bytes{}, 3, 2);
    MveWriter writer;
    writer.Chunk({Ops::VideoSetUp(3, 2)}).Chunk({Ops::Map(first.Modes), Ops::Video(first.Blocks), Ops::Show()});
    std::size_t data = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        EXPECT_LE(parts[p].Blocks.size(), c.MaxBytes) << p;
        data += parts[p].Blocks.size();
        std::vector<MveOp> ops = {Ops::Map(parts[p].Modes), Ops::Video(parts[p].Blocks)};
        // A show after an earlier part would display an unfinished frame, so it follows the last
        // part alone.
        if (p + 1 == parts.size()) {
            ops.push_back(Ops::Show());
        }
        writer.Chunk(ops);
    }
    // Together with the limit checked per part, the equal total shows that splitting neither drops
    // nor repeats block data.
    EXPECT_EQ(data, frame.Blocks.size());
    auto mve = Formats::Mve::FromBytes(writer.Take());
    ASSERT_TRUE(mve->NextFrame());
    ASSERT_TRUE(mve->NextFrame());
    EXPECT_EQ(Bytes(mve->Frame().begin(), mve->Frame().end()), pixels);
    EXPECT_FALSE(mve->NextFrame());
}

// The block sizes in order are 0, 1, 64, 64, 0 and 10. Filling parts in that order, a limit of 65
// gives 1 + 64, then 64, then 10; 64 gives 1, 64, 64 and 10 apart; 129 gives 1 + 64 + 64, then 10.
INSTANTIATE_TEST_SUITE_P(Parts, MveSplitFrames,
                         testing::Values(SplitCase{"Whole", 139, 1}, SplitCase{"TwoRawBlocksApart", 65, 3},
                                         SplitCase{"OneRawBlockEach", 64, 4}, SplitCase{"AllButTheLast", 129, 2}),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.Name); });

TEST(MveWriterTests, SplitRefusesWhatNoPartCanHold) {
    const MveBlock raw = Make(1, 1, Everywhere({1, 2, 3, 4, 5}));
    const MveFrameData frame = EncodeMveFrame(Bytes(raw.begin(), raw.end()), Bytes{}, 1, 1);
    EXPECT_EQ(SplitMveFrame(frame, 64).size(), 1u);
    // The raw block's 64 bytes can't be divided between parts, so a limit of 63 is refused.
    EXPECT_THROW(SplitMveFrame(frame, 63), std::invalid_argument);
    MveFrameData unmarked = frame;
    // The split needs Starts: without it the frame is refused at the same limit that passed above.
    unmarked.Starts.clear();
    EXPECT_THROW(SplitMveFrame(unmarked, 64), std::invalid_argument);
    // A frame of no blocks is one empty part.
    const std::vector<MveFrameData> empty = SplitMveFrame(EncodeMveFrame(Bytes{}, Bytes{}, 0, 0), 64);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].Modes.empty());
}

// One block covers 64 pixels, so 63 are refused, while no blocks with no pixels is a valid frame.
TEST(MveWriterTests, FramesMustCoverTheirBlocks) {
    EXPECT_THROW(EncodeMveFrame(Bytes(63), 1, 1), std::invalid_argument);
    EXPECT_NO_THROW(EncodeMveFrame(Bytes{}, 0, 0));
}

} // namespace
} // namespace Qor::Authoring
