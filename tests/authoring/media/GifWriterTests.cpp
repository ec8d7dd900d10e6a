/*
 * Writes GIF pictures with GifWriter, decodes them with Formats::Gif and compares the pixels and
 * the palette. Placed and Palette work out the expected result from the case itself, without the
 * decoder. Image makes the basic picture; Moved, WithLocalTable and WithoutClear take one by value
 * and return it changed, so the calls can be nested. Two more tests check the interlace order and
 * the table size bits directly.
 */
#include "tools/authoring/media/GifWriter.h"

#include "formats/media/Gif.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// Red depends on seed, so a local table with seed 100 can't be mistaken for a global one with seed
// 0.
Bytes Table(std::size_t entries, std::uint8_t seed) {
    Bytes table;
    for (std::size_t i = 0; i < entries; ++i) {
        table.insert(table.end(), {static_cast<std::uint8_t>(seed + i), static_cast<std::uint8_t>(i * 3),
                                   static_cast<std::uint8_t>(255 - i)});
    }
    return table;
}

// Indices below colours: seeded noise (hard for LZW), or gradients of long runs (easy).
Bytes Indices(std::size_t count, std::size_t colours, bool noise) {
    // The seed depends on the size and the colour count alone, so a case gets the same pixels in
    // each run.
    std::mt19937 random(static_cast<std::uint32_t>(count * 31 + colours));
    Bytes indices(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Without noise the runs are 9 pixels long: pixels 0 to 8 are index 0, 9 to 17 index 1.
        // colours must not be 0.
        indices[i] = static_cast<std::uint8_t>(noise ? random() % colours : (i / 9) % colours);
    }
    return indices;
}

struct GifCase {
    const char* Name;
    std::uint16_t ScreenWidth;
    std::uint16_t ScreenHeight;
    Bytes GlobalTable;
    GifImage Image;
    std::string_view Version = "89a";
    bool Extensions = false;
};

// What the reader should show: the image's rows placed on a screen of index 0, cut at its edges.
Bytes Placed(const GifCase& c) {
    Bytes screen(std::size_t{c.ScreenWidth} * c.ScreenHeight, 0);
    const GifImage& image = c.Image;
    // The bounds do the cutting: a 6 x 6 image at (6, 7) on a 10 x 10 screen shows 4 columns and 3
    // rows.
    for (int y = 0; y < image.Height && image.Top + y < c.ScreenHeight; ++y) {
        for (int x = 0; x < image.Width && image.Left + x < c.ScreenWidth; ++x) {
            screen[static_cast<std::size_t>((image.Top + y) * c.ScreenWidth + image.Left + x)] =
                image.Indices[static_cast<std::size_t>(y * image.Width + x)];
        }
    }
    return screen;
}

// The global table, then the local one over its first entries.
Bytes Palette(const GifCase& c) {
    Bytes palette(768, 0);
    std::copy(c.GlobalTable.begin(), c.GlobalTable.end(), palette.begin());
    // Copied second so that local colours win: 16 local entries replace the first 16 of 256 and
    // leave the rest. Entries in neither table stay 0.
    std::copy(c.Image.LocalTable.begin(), c.Image.LocalTable.end(), palette.begin());
    return palette;
}

class GifRoundTrip : public testing::TestWithParam<GifCase> {};

TEST_P(GifRoundTrip, DecodesThePicture) {
    const GifCase& c = GetParam();
    GifWriter writer(c.ScreenWidth, c.ScreenHeight, c.GlobalTable, c.Version);
    if (c.Extensions) {
        // A GIF sub-block holds at most 255 bytes, so the 300-byte comment needs more than one.
        // Neither extension changes the expected pixels.
        writer.Extension(0xF9, {1, 0, 0, 0}).Extension(0xFE, Bytes(300, 'c'));
    }
    auto gif = Formats::Gif::Decode(writer.Image(c.Image).Trailer().Take());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->Width(), c.ScreenWidth);
    EXPECT_EQ(gif->Height(), c.ScreenHeight);
    EXPECT_EQ(Bytes(gif->Pixels().begin(), gif->Pixels().end()), Placed(c));
    EXPECT_EQ(Bytes(gif->PaletteRgb().begin(), gif->PaletteRgb().end()), Palette(c));
}

// Indices must fit in codeSize bits: 16 colours need 4 and 256 need 8. Two colours still use 2,
// the smallest size GIF allows.
GifImage Image(std::uint16_t width, std::uint16_t height, std::size_t colours, bool noise,
               std::uint8_t codeSize = 8) {
    GifImage image;
    image.Width = width;
    image.Height = height;
    image.Indices = Indices(std::size_t{width} * height, colours, noise);
    image.MinimumCodeSize = codeSize;
    return image;
}

GifImage Interlaced(std::uint16_t height) {
    // The indices stay in top-down order and Placed ignores the flag, so the reader has to put the
    // lines back. Runs of 9 pixels over lines of 5 leave no two lines alike at the heights used
    // here, so a misplaced line shows.
    GifImage image = Image(5, height, 16, false);
    image.Interlaced = true;
    return image;
}

GifImage Moved(GifImage image, std::uint16_t left, std::uint16_t top) {
    image.Left = left;
    image.Top = top;
    return image;
}

GifImage WithLocalTable(GifImage image, std::size_t entries) {
    image.LocalTable = Table(entries, 100);
    return image;
}

GifImage WithoutClear(GifImage image) {
    image.ClearWhenFull = false;
    return image;
}

// With one line just the first interlace pass has work; from five lines on, all four do.
INSTANTIATE_TEST_SUITE_P(
    Pictures, GifRoundTrip,
    testing::Values(GifCase{"Small", 4, 3, Table(256, 0), Image(4, 3, 256, true)},
                    GifCase{"OnePixel", 1, 1, Table(2, 0), Image(1, 1, 2, false, 2)},
                    GifCase{"TwoColourCodes", 16, 16, Table(4, 0), Image(16, 16, 4, true, 2)},
                    GifCase{"NoTables", 8, 8, {}, Image(8, 8, 256, false)},
                    GifCase{"LocalTable", 8, 4, Table(256, 0), WithLocalTable(Image(8, 4, 16, true, 4), 16)},
                    GifCase{"LocalTableOnly", 8, 4, {}, WithLocalTable(Image(8, 4, 2, true, 2), 2)},
                    GifCase{"Version87a", 6, 6, Table(8, 1), Image(6, 6, 8, true, 3), "87a"},
                    GifCase{"Extensions", 6, 6, Table(8, 1), Image(6, 6, 8, true, 3), "89a", true},
                    GifCase{"Placed", 20, 10, Table(16, 0), Moved(Image(5, 4, 16, true, 4), 7, 3)},
                    // The image reaches past the screen's right and bottom edges.
                    GifCase{"Clipped", 10, 10, Table(16, 0), Moved(Image(6, 6, 16, true, 4), 6, 7)},
                    GifCase{"InterlacedOneLine", 5, 1, Table(16, 0), Interlaced(1)},
                    GifCase{"InterlacedFiveLines", 5, 5, Table(16, 0), Interlaced(5)},
                    GifCase{"InterlacedNineLines", 5, 9, Table(16, 0), Interlaced(9)},
                    GifCase{"InterlacedTwentyLines", 5, 20, Table(16, 0), Interlaced(20)},
                    // Enough codes to fill the table: cleared, or kept full.
                    GifCase{"FullTableCleared", 128, 96, Table(256, 0), Image(128, 96, 256, true)},
                    GifCase{"FullTableKept", 128, 96, Table(256, 0), WithoutClear(Image(128, 96, 256, true))},
                    GifCase{"LongRuns", 200, 50, Table(256, 0), Image(200, 50, 7, false)}),
    [](const testing::TestParamInfo<GifCase>& info) { return std::string(info.param.Name); });

TEST(GifWriterTests, InterlaceOrderVisitsEveryLineOnce) {
    for (int height = 0; height <= 17; ++height) {
        std::vector<int> order = GifInterlaceOrder(height);
        std::vector<int> sorted = order;
        // Comparing the sorted order with 0 to height - 1 finds both missing and repeated lines;
        // height 0 expects an empty order.
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> lines(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            lines[static_cast<std::size_t>(y)] = y;
        }
        EXPECT_EQ(sorted, lines) << height;
    }
    // Nine lines: every 8th from 0, every 8th from 4, every 4th from 2, then the odd ones.
    EXPECT_EQ(GifInterlaceOrder(9), (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7}));
}

// The argument is the table's size in bytes, and a result of n stands for 2^(n + 1) entries: 48
// bytes are 16 entries, which gives 3.
TEST(GifWriterTests, TableBitsOfEachSize) {
    EXPECT_EQ(GifTableBits(6), 0);
    EXPECT_EQ(GifTableBits(12), 1);
    EXPECT_EQ(GifTableBits(48), 3);
    EXPECT_EQ(GifTableBits(768), 7);
}

} // namespace
} // namespace Qor::Authoring
