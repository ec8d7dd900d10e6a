/*
 * Writes short animations with FlcWriter and checks that Formats::Flc gives back the same frames,
 * palette and header values. In the first suite a case lists one coding per frame: Picture makes
 * the frame, Draw codes it against the frame before, and the test keeps that earlier frame in step
 * with the decoder. The second suite leaves the picture black and checks how colour packets change
 * the palette.
 */
#include "tools/authoring/media/FlcWriter.h"

#include "formats/media/Flc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// Sub-chunk types as stored in the file. Types 4 and 11 both set colours, but 4 takes components
// of 0 to 255 and 11 components of 0 to 63.
constexpr std::uint16_t kColour256 = 4;
constexpr std::uint16_t kWordDelta = 7;
constexpr std::uint16_t kColour64 = 11;
constexpr std::uint16_t kByteDelta = 12;
constexpr std::uint16_t kBlack = 13;
constexpr std::uint16_t kByteRuns = 15;
constexpr std::uint16_t kLiteral = 16;

// How a frame is stored: the sub-chunk that draws it from the frame before.
enum class Coding { ByteRuns, ByteDelta, WordDelta, Black, Literal };

struct FlcCase {
    const char* Name;
    int Width;
    int Height;
    std::vector<Coding> Frames;
    bool Scattered = false; // every other pixel changes from frame to frame
};

// Frame f: stripes and a moving block, with runs long and short, so each coding has work.
Bytes Picture(int width, int height, std::size_t f, bool scattered) {
    Bytes frame(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (scattered) {
                // A pixel shows x when x + f is even and 0 otherwise, so column 3 goes 0, 3, 0 in
                // frames 0, 1 and 2.
                frame[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x + f) % 2 == 0 ? x : 0);
                continue;
            }
            // The left half of a line is one run of a single value (10 to 12); on the right the
            // value rises by 7 per pixel, so neighbours there differ.
            std::uint8_t value = static_cast<std::uint8_t>(x < width / 2 ? 10 + y % 3 : x * 7 + y);
            // The block is 3 pixels wide, starts at column 2f and lies on even lines: frame 1
            // covers columns 2 to 4 with 201.
            if (x >= static_cast<int>(f) * 2 && x < static_cast<int>(f) * 2 + 3 && y % 2 == 0) {
                value = static_cast<std::uint8_t>(200 + f);
            }
            frame[static_cast<std::size_t>(y * width + x)] = value;
        }
    }
    return frame;
}

// Only the two delta codings use before; the others draw the whole frame from after or, for Black,
// from no data.
FlcChunk Draw(Coding coding, const Bytes& before, const Bytes& after, int width, int height) {
    switch (coding) {
    case Coding::ByteRuns: return {kByteRuns, FlcByteRuns(after, width, height)};
    case Coding::ByteDelta: return {kByteDelta, FlcByteDelta(before, after, width, height)};
    case Coding::WordDelta: return {kWordDelta, FlcWordDelta(before, after, width, height)};
    case Coding::Black: return {kBlack, {}};
    default: return {kLiteral, after};
    }
}

class FlcRoundTrip : public testing::TestWithParam<FlcCase> {};

TEST_P(FlcRoundTrip, DecodesEveryFrame) {
    const FlcCase& c = GetParam();
    Bytes rgb;
    for (int i = 0; i < 256; ++i) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 9});
    }
    FlcWriter writer(static_cast<std::uint16_t>(c.Frames.size()), static_cast<std::uint16_t>(c.Width),
                     static_cast<std::uint16_t>(c.Height), 7);
    std::vector<Bytes> pictures;
    // Holds the frame the decoder shows before the next one. Deltas are coded against it, so it
    // must change after each frame is coded, not earlier.
    Bytes shown(static_cast<std::size_t>(c.Width) * c.Height, 0);
    for (std::size_t f = 0; f < c.Frames.size(); ++f) {
        // A Black chunk carries no pixels, so the expected frame is zeros and not Picture.
        Bytes next = c.Frames[f] == Coding::Black ? Bytes(shown.size(), 0) : Picture(c.Width, c.Height, f, c.Scattered);
        std::vector<FlcChunk> chunks;
        if (f == 0) {
            // The palette is stored with frame 0 alone; the reading loop expects it unchanged in
            // later frames.
            chunks.push_back({kColour256, FlcColours({{0, rgb}})});
        }
        chunks.push_back(Draw(c.Frames[f], shown, next, c.Width, c.Height));
        writer.Frame(chunks);
        pictures.push_back(next);
        shown = next;
    }
    auto flc = Formats::Flc::FromBytes(writer.Take());
    ASSERT_NE(flc, nullptr);
    EXPECT_EQ(flc->Width(), c.Width);
    EXPECT_EQ(flc->Height(), c.Height);
    EXPECT_EQ(flc->FrameCount(), static_cast<std::int32_t>(c.Frames.size()));
    EXPECT_EQ(flc->Speed(), 7u);
    for (std::size_t f = 0; f < pictures.size(); ++f) {
        ASSERT_TRUE(flc->NextFrame()) << "frame " << f;
        EXPECT_EQ(Bytes(flc->Frame().begin(), flc->Frame().end()), pictures[f]) << "frame " << f;
        EXPECT_EQ(Bytes(flc->PaletteRgb().begin(), flc->PaletteRgb().end()), rgb) << "frame " << f;
    }
    // After the last frame the reader stops instead of starting again.
    EXPECT_FALSE(flc->NextFrame());
}

INSTANTIATE_TEST_SUITE_P(
    Animations, FlcRoundTrip,
    testing::Values(FlcCase{"OneFrame", 16, 8, {Coding::ByteRuns}},
                    FlcCase{"ByteDeltas", 16, 8, {Coding::ByteRuns, Coding::ByteDelta, Coding::ByteDelta}},
                    FlcCase{"WordDeltas", 16, 8, {Coding::ByteRuns, Coding::WordDelta, Coding::WordDelta}},
                    // An odd width stores each line's last pixel apart.
                    FlcCase{"WordDeltasOddWidth", 15, 6, {Coding::ByteRuns, Coding::WordDelta, Coding::WordDelta}},
                    FlcCase{"BlackAndLiteral", 12, 4, {Coding::Literal, Coding::Black, Coding::ByteDelta}},
                    // Lines longer than one run of 127 bytes, and a delta that repeats the frame.
                    FlcCase{"WideLines", 320, 3, {Coding::ByteRuns, Coding::ByteDelta, Coding::WordDelta}},
                    FlcCase{"Unchanged", 8, 8, {Coding::Literal, Coding::Literal}},
                    // More changes on a line than the byte delta's packet count can hold.
                    FlcCase{"ScatteredChanges", 640, 2, {Coding::ByteRuns, Coding::ByteDelta, Coding::WordDelta}, true}),
    [](const testing::TestParamInfo<FlcCase>& info) { return std::string(info.param.Name); });

// A packet is a number of entries to skip, then the colours of the entries that follow.
struct ColourCase {
    const char* Name;
    std::uint16_t Type;
    std::vector<FlcColourPacket> Packets;
    std::vector<std::pair<int, std::array<std::uint8_t, 3>>> Expected; // entries that change
};

class FlcColourRoundTrip : public testing::TestWithParam<ColourCase> {};

TEST_P(FlcColourRoundTrip, SetsThePalette) {
    const ColourCase& c = GetParam();
    // A black 2 x 2 picture is enough, as the colours are what is checked.
    Bytes file = FlcWriter(1, 2, 2).Frame({{c.Type, FlcColours(c.Packets)}, {kBlack, {}}}).Take();
    auto flc = Formats::Flc::FromBytes(file);
    ASSERT_TRUE(flc->NextFrame());
    // 256 entries of 3 bytes; entries that no packet sets are expected to be 0.
    Bytes expected(768, 0);
    for (const auto& [entry, colour] : c.Expected) {
        // Entry 6 starts at byte 18.
        std::copy(colour.begin(), colour.end(), expected.begin() + entry * 3);
    }
    EXPECT_EQ(Bytes(flc->PaletteRgb().begin(), flc->PaletteRgb().end()), expected);
}

// In Skips the second skip counts from the entry after the last one set: entry 2 is set, the next
// is 3, and skipping 3 leads to 6.
INSTANTIATE_TEST_SUITE_P(
    Colours, FlcColourRoundTrip,
    testing::Values(ColourCase{"NoPackets", kColour256, {}, {}},
                    ColourCase{"Skips", kColour256, {{2, {1, 2, 3}}, {3, {4, 5, 6, 7, 8, 9}}},
                               {{2, {1, 2, 3}}, {6, {4, 5, 6}}, {7, {7, 8, 9}}}},
                    // Six-bit components are scaled by 4 (63 gives 252).
                    ColourCase{"SixBit", kColour64, {{0, {63, 1, 0}}}, {{0, {252, 4, 0}}}},
                    // A packet of 256 entries is stored with count 0.
                    ColourCase{"WholePalette", kColour256, {{0, Bytes(768, 5)}}, [] {
                                   std::vector<std::pair<int, std::array<std::uint8_t, 3>>> all;
                                   for (int i = 0; i < 256; ++i) {
                                       all.push_back({i, {5, 5, 5}});
                                   }
                                   return all;
                               }()}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Authoring
