/*
 * Builds GIF files in memory with GifWriter, decodes them with Gif::Decode and compares the pixels
 * and the 768-byte palette with the values that went in. Ramp, Table and Picture supply repeatable
 * input, so an expected result is the input itself, placed on a screen that is otherwise zero.
 * Some tests edit the written bytes before decoding, and their offsets rest on a 13-byte file
 * header, a 10-byte image descriptor and one code size byte. The outcomes told apart are a null
 * pointer, an out-of-range error and a picture. The last test takes its files from a Python script
 * instead of GifWriter.
 */
#include "formats/media/Gif.h"

#include "fixtures/Expect.h"
#include "fixtures/Damage.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"
#include "tools/authoring/media/GifWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

using Authoring::ByteWriter;
using Authoring::GifImage;
using Authoring::GifWriter;
using Bytes = ByteWriter::Bytes;

// Gives indices from 0 to modulo - 1, so modulo must be positive and at most 256 to fit a byte.
// The i / 5 term breaks the plain step of 7: with modulo 4 the first six values are 0, 3, 2, 1, 0,
// 0.
Bytes Ramp(std::size_t count, int modulo) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % static_cast<std::size_t>(modulo));
    }
    return out;
}

// Three bytes per entry, wrapping at 256. Table(2, 5) is 5, 18, 31, 44, 57, 70, so different seeds
// give tables that can be told apart.
Bytes Table(int entries, int seed) {
    Bytes out;
    for (int i = 0; i < entries * 3; ++i) {
        out.push_back(static_cast<std::uint8_t>(seed + i * 13));
    }
    return out;
}

Bytes Vec(ByteSpan span) {
    return Bytes(span.begin(), span.end());
}

GifImage Picture(std::uint16_t width, std::uint16_t height, int modulo) {
    GifImage image;
    image.Width = width;
    image.Height = height;
    image.Indices = Ramp(std::size_t{width} * height, modulo);
    return image;
}

TEST(GifTests, NotAGifOrNoImageOpensEmpty) {
    // One byte short of the 13-byte header, so even a correct signature is not enough.
    EXPECT_EQ(Gif::Decode(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0}), nullptr); // 12 bytes
    EXPECT_EQ(Gif::Decode(GifWriter(4, 4, Table(2, 0)).Trailer().Take()), nullptr);
    Bytes notGif = GifWriter(4, 4, {}).Image(Picture(4, 4, 2)).Take();
    notGif[0] = 'J';
    EXPECT_EQ(Gif::Decode(notGif), nullptr);
    // Extensions and then the end of the file: still no image.
    EXPECT_EQ(Gif::Decode(GifWriter(4, 4, {}).Extension(0xFE, Bytes(300, 'x')).Take()), nullptr);
}

TEST(GifTests, DecodesImageAfterExtensionsWithAnyVersion) {
    GifImage image = Picture(9, 7, 4);
    Bytes file = GifWriter(9, 7, Table(4, 10), "xyz")
                     .Extension(0xFE, Bytes(400, 'c'))
                     .Extension(0xF9, Bytes{1, 10, 0, 3})
                     .Extension(0xFF, Bytes{'N', 'E', 'T'})
                     .Image(image)
                     .Image(Picture(9, 7, 3)) // a second image is ignored
                     .Trailer()
                     .Take();
    auto gif = Gif::Decode(file);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->Width(), 9);
    EXPECT_EQ(gif->Height(), 7);
    EXPECT_EQ(Vec(gif->Pixels()), image.Indices);
}

TEST(GifTests, ColourTablesFillThePaletteFromItsStart) {
    auto small = Gif::Decode(GifWriter(2, 2, Table(2, 5)).Image(Picture(2, 2, 2)).Take());
    ASSERT_NE(small, nullptr);
    Bytes expected(768, 0);
    Bytes table = Table(2, 5);
    std::copy(table.begin(), table.end(), expected.begin());
    EXPECT_EQ(Vec(small->PaletteRgb()), expected);

    // The local table has 4 entries and the global one 8, so the local colours replace the first
    // 12 palette bytes and global entries 4 to 7 stay visible behind them.
    GifImage local = Picture(2, 2, 2);
    local.LocalTable = Table(4, 99);
    auto replaced = Gif::Decode(GifWriter(2, 2, Table(8, 5)).Image(local).Take());
    ASSERT_NE(replaced, nullptr);
    Bytes global = Table(8, 5);
    std::copy(global.begin(), global.end(), expected.begin());
    // Must come after the global copy, because both start at entry 0 and the later one wins.
    std::copy(local.LocalTable.begin(), local.LocalTable.end(), expected.begin());
    EXPECT_EQ(Vec(replaced->PaletteRgb()), expected);
}

TEST(GifTests, InterlacedRowsLandOnTheirLines) {
    GifImage image = Picture(3, 10, 50);
    image.Interlaced = true;
    auto gif = Gif::Decode(GifWriter(3, 10, {}).Image(image).Take());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(Vec(gif->Pixels()), image.Indices);
    // Interlacing stores every eighth row from 0, then every eighth from 4, every fourth from 2
    // and every second from 1. With ten rows that is 0, 8, then 4, then 2, 6, then the odd rows.
    EXPECT_EQ(Authoring::GifInterlaceOrder(10), (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
}

TEST(GifTests, ImagePlacedOnScreenAndClipped) {
    GifImage image = Picture(100, 50, 200);
    image.Left = 30;
    image.Top = 5;
    auto gif = Gif::Decode(GifWriter(120, 40, {}).Image(image).Take());
    ASSERT_NE(gif, nullptr);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            std::uint8_t expected = 0;
            if (y >= 5 && x >= 30) {
                // The source row stride stays 100 although 90 columns are visible. The last screen
                // pixel (119, 39) therefore comes from 34 * 100 + 89 = 3489, and the other 15
                // source rows are dropped.
                expected = image.Indices[static_cast<std::size_t>((y - 5) * 100 + (x - 30))];
            }
            ASSERT_EQ(gif->Pixels()[static_cast<std::size_t>(y * 120 + x)], expected) << x << "," << y;
        }
    }
    // An image whose left edge lies beyond the 120-pixel screen is an error, unlike one that
    // merely sticks out over the edge.
    image.Left = 130;
    Tests::ExpectOutOfRange([&] { Gif::Decode(GifWriter(120, 40, {}).Image(image).Take()); },
                            Messages::DestinationTooShort);
}

TEST(GifTests, ShortDataLeavesTheRestZero) {
    GifImage image = Picture(40, 30, 256);
    Bytes full = GifWriter(40, 30, {}).Image(image).Take();
    // Header, descriptor and code size, then only the first 60 bytes of the data in one block.
    const std::size_t data = 13 + 10 + 1;
    Bytes cut(full.begin(), full.begin() + data);
    cut.push_back(60);
    // Starts at data + 1 to skip the length byte of the original block, which the 60 pushed above
    // replaces. The zero that follows ends the block chain.
    cut.insert(cut.end(), full.begin() + data + 1, full.begin() + data + 61);
    cut.push_back(0);
    auto gif = Gif::Decode(cut);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(gif->Pixels().size(), 1200u);
    std::size_t matching = 0;
    while (matching < 1200 && gif->Pixels()[matching] == image.Indices[matching]) {
        ++matching;
    }
    EXPECT_GT(matching, 0u);
    EXPECT_LT(matching, 1200u);
    // Allows 40 pixels, one row's worth, of slack after the first mismatch before insisting on
    // zeros. The matching count can also run past the decoded part, since a zero index equals an
    // unwritten pixel.
    for (std::size_t i = matching + 40; i < 1200; ++i) {
        ASSERT_EQ(gif->Pixels()[i], 0) << i;
    }
}

TEST(GifTests, FullCodeTableWithAndWithoutClearCodes) {
    GifImage image;
    image.Width = 300;
    image.Height = 200;
    std::uint32_t state = 7;
    for (int i = 0; i < 300 * 200; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which makes the sequence the same on each run. The
        // top byte is taken because the low bits of such a generator repeat quickly, and the noise
        // has to fill the 4096-entry code table.
        state = state * 1103515245u + 12345u;
        image.Indices.push_back(static_cast<std::uint8_t>(state >> 24));
    }
    for (bool clearWhenFull : {true, false}) {
        image.ClearWhenFull = clearWhenFull;
        auto gif = Gif::Decode(GifWriter(300, 200, {}).Image(image).Take());
        ASSERT_NE(gif, nullptr);
        EXPECT_EQ(Vec(gif->Pixels()), image.Indices) << clearWhenFull;
    }
}

TEST(GifTests, SmallCodeSizesAndRepeats) {
    for (std::uint8_t m : {2, 3, 5, 8}) {
        GifImage image = Picture(64, 33, 1 << m);
        image.MinimumCodeSize = m;
        // Index 1 is valid for each code size tried, the smallest of which allows indices 0 to 3.
        for (std::size_t i = 500; i < 1500; ++i) {
            image.Indices[i] = 1; // long runs exercise codes defined by the code being read
        }
        auto gif = Gif::Decode(GifWriter(64, 33, {}).Image(image).Take());
        ASSERT_NE(gif, nullptr);
        EXPECT_EQ(Vec(gif->Pixels()), image.Indices) << int(m);
    }
}

TEST(GifTests, EmptyImagesLeaveTheScreenZero) {
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
        GifImage image = Picture(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 2);
        auto gif = Gif::Decode(GifWriter(4, 4, {}).Image(image).Take());
        ASSERT_NE(gif, nullptr);
        EXPECT_EQ(Vec(gif->Pixels()), Bytes(16, 0));
    }
    // A screen without pixels still gives an object, and the 3 x 3 image is clipped away without
    // an error.
    auto empty = Gif::Decode(GifWriter(0, 0, {}).Image(Picture(3, 3, 2)).Take());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Pixels().empty());
}

TEST(GifTests, RefusesHugeScreensAndCodeSizes) {
    Tests::ExpectOutOfRange([] { Gif::Decode(GifWriter(65535, 65535, {}).Image(Picture(1, 1, 1)).Take()); }, Messages::OutOfRange);
    GifImage image = Picture(2, 2, 2);
    Bytes file = GifWriter(2, 2, {}).Image(image).Take();
    // Offset 23 holds the code size because this file has neither a global nor a local table. GIF
    // codes are at most 12 bits wide, so 13 cannot work.
    file[13 + 10] = 13; // minimum code size byte
    Tests::ExpectOutOfRange([&] { Gif::Decode(file); }, Messages::OutOfRange);
}

TEST(GifTests, TruncatedAndDamagedFilesFailOnlyAsAllowed) {
    GifImage image = Picture(23, 17, 16);
    image.Interlaced = true;
    image.LocalTable = Table(16, 3);
    Bytes file = GifWriter(23, 17, Table(4, 1)).Extension(0xFE, Bytes(20, 'a')).Image(image).Trailer().Take();
    // Accepts three outcomes: a null pointer, an out-of-range error, or a picture whose pixel
    // count still equals width times height.
    auto check = [](const Bytes& bytes) {
        Tests::ExpectOnlyOutOfRange([&] {
            auto gif = Gif::Decode(bytes);
            if (gif) {
                EXPECT_EQ(gif->Pixels().size(), std::size_t(gif->Width()) * std::size_t(gif->Height()));
            }
        });
    };
    Tests::ForEachTruncation(file, check);
    Tests::ForEachDamage(file, file.size(), 2000, 42, check);
}

struct ToolCase {
    const char* Name;
};

class GifToolTests : public ::testing::TestWithParam<ToolCase> {};

// PIL writes the pictures and checks that it reads its own files back; we must agree with the
// indices and colours it was given.
TEST(GifToolTests, DecodesPictures) {
    ASSERT_TRUE(Tests::ToolExists(Tests::Python)) << "python3 is needed for this test";
    Tests::TempFolder folder;
    const std::string script = std::string(QOR_SOURCE_DIR) + "/tests/formats/media/make_gifs.py";
    ASSERT_EQ(Tests::RunTool(Tests::Python, {script, folder.Path()}), 0) << "python3 with PIL must run";
    for (const char* name : {"interlaced", "local", "extensions", "noise"}) {
        SCOPED_TRACE(name);
        Bytes file = Tests::ReadFile((folder / std::string(name) + ".gif"));
        Bytes indices = Tests::ReadFile((folder / std::string(name) + ".idx"));
        Bytes palette = Tests::ReadFile((folder / std::string(name) + ".pal"));
        if (std::string(name) == "local") {
            // The local table must win: spoil the global one.
            ASSERT_EQ(file[10] & 0x80, 0x80);
            // The low three bits n of byte 10 give a table of 2^(n+1) colours, or 6 << n bytes; n
            // = 1 means 12 bytes, at offsets 13 to 24. A global entry not covered by the local
            // table would show up as 0xEE in the palette comparison.
            for (std::size_t i = 13; i < 13 + (6u << (file[10] & 7)); ++i) {
                file[i] = 0xEE;
            }
        }
        auto gif = Gif::Decode(file);
        ASSERT_NE(gif, nullptr);
        EXPECT_EQ(Vec(gif->Pixels()), indices);
        EXPECT_EQ(Vec(gif->PaletteRgb()), palette);
    }
}

} // namespace
} // namespace Qor::Formats
