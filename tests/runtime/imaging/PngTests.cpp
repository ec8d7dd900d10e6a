/*
 * Tests the PNG encoder and decoder against sources that do not share their code: zlib's checksum
 * and inflater, a local chunk splitter, pngcheck, PIL and a plain reference version of the row
 * filters. Accepted input is compared by pixels, while refused input goes mostly through
 * ExpectRejected, which pins both the exception type and its exact text. Hand-built files come
 * from the PngFile fixture, whose calls append chunks in the order written, so a test can leave
 * out, repeat or damage a part. Random data is drawn from fixed seeds, so a failure repeats on the
 * next run.
 */
#include "runtime/imaging/Png.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

#include "fixtures/ExternalTool.h"
#include "fixtures/PngFile.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <sstream>

namespace Qor::Formats::Png {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Tests::PngFile;

// Expected with IOException, whereas kNotEightBit goes with ExpectRejected's default,
// InvalidDataException.
constexpr const char* kEndOfStream = "Unable to read beyond the end of the stream.";
constexpr const char* kNotEightBit = "PNG not of 8-bit channels, or interlaced";

Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) {
        // Keeps the low eight bits of each draw. The standard fixes the mt19937 sequence, so a
        // given size and seed yield the same bytes on every platform.
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// A smooth picture with some noise, so that compression has work but is not trivial.
Bytes Picture(std::uint32_t width, std::uint32_t height, unsigned seed) {
    std::mt19937 random(seed);
    Bytes rgba(width * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(y * width + x) * 4];
            // Each draw sits in a statement of its own, which fixes the order of the calls to
            // random() and so the picture for a given seed.
            p[0] = static_cast<std::uint8_t>(x * 3 + random() % 4);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>((x ^ y) + random() % 2);
            // About a third of the pixels are opaque and the rest take x + y modulo 256. Colours
            // stay nonzero under low alpha, so a codec that dropped or premultiplied them would
            // fail the round trip.
            p[3] = static_cast<std::uint8_t>(random() % 3 == 0 ? 255 : x + y);
        }
    }
    return rgba;
}

// One chunk as stored. Crc is the value found in the file; Chunks does not verify it, which is
// left to the caller.
struct Chunk {
    std::string Type;
    Bytes Data;
    std::uint32_t Crc = 0;
};

// Splits a file into chunks by the layout, independently of the reader.
std::vector<Chunk> Chunks(const Bytes& file) {
    std::vector<Chunk> chunks;
    // Reads a big-endian number. The first byte is widened before the shift because a promoted int
    // could not hold a top bit moved to position 31.
    auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file.at(at)) << 24 | file.at(at + 1) << 16 | file.at(at + 2) << 8 |
               file.at(at + 3);
    };
    // Starts behind the eight signature bytes. The file must be well formed, since the iterator
    // ranges below take the length at its word.
    for (std::size_t at = 8; at < file.size();) {
        std::uint32_t length = be32(at);
        Chunk chunk{std::string(file.begin() + at + 4, file.begin() + at + 8),
                    Bytes(file.begin() + at + 8, file.begin() + at + 8 + length), be32(at + 8 + length)};
        chunks.push_back(chunk);
        // Twelve is the length, type and CRC at four bytes each: a 13-byte IHDR at 8 puts the next
        // chunk at 33.
        at += 12 + length;
    }
    return chunks;
}

// Builds unpacked image data: each row is one filter byte followed by rowBytes random bytes.
// Rows(4, 2) gives 10 bytes with filters at 0 and 5. The filter may be a value PNG does not
// define, for the refusal tests.
Bytes Rows(std::uint32_t rowBytes, std::uint32_t rows, std::uint8_t filter = 0, unsigned seed = 1) {
    Bytes data = RandomBytes((rowBytes + 1) * rows, seed);
    for (std::uint32_t y = 0; y < rows; ++y) {
        data[y * (rowBytes + 1)] = filter;
    }
    return data;
}

// FAIL() returns from this helper only, so the calling test goes on to its next case. An exception
// of another type is not caught here and ends the calling test.
template <typename Exception = InvalidDataException>
void ExpectRejected(const Bytes& file, const std::string& message) {
    try {
        Decode(file);
        FAIL() << "no exception, expected " << message;
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), message);
    }
}

TEST(PngTests, Crc32IsThePngChecksumWithoutInversion) {
    const std::string iend = "IEND";
    ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(iend.data()), iend.size());
    // Crc32 leaves the starting value and the final inversion to the caller, where zlib does both
    // itself. IEND carries no data, so its checksum covers just the four type letters.
    EXPECT_EQ(~Crc32(0xFFFFFFFFu, bytes), 0xAE426082u);
    Bytes data = RandomBytes(1000, 3);
    // The uninverted result of the first 10 bytes seeds the other 990, so a checksum can be built
    // piece by piece.
    EXPECT_EQ(~Crc32(Crc32(0xFFFFFFFFu, ByteSpan(data).first(10)), ByteSpan(data).subspan(10)),
              crc32(0, data.data(), 1000));
}

TEST(PngTests, EncodeWritesSignatureHeaderOneDataChunkAndEndWithUnfilteredRows) {
    const std::uint32_t width = 7;
    const std::int32_t height = 5;
    Bytes rgba = Picture(width, height, 1);
    for (bool alpha : {true, false}) {
        Bytes file = Encode(width, height, rgba, alpha);
        ASSERT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{137, 80, 78, 71, 13, 10, 26, 10}));
        std::vector<Chunk> chunks = Chunks(file);
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].Type, "IHDR");
        EXPECT_EQ(chunks[1].Type, "IDAT");
        EXPECT_EQ(chunks[2].Type, "IEND");
        EXPECT_TRUE(chunks[2].Data.empty());
        // Width 7 and height 5 as big-endian words, depth 8, colour type 6 with alpha or 2
        // without, then zeros for compression, filter method and interlace.
        EXPECT_EQ(chunks[0].Data, (Bytes{0, 0, 0, 7, 0, 0, 0, 5, 8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0}));
        for (const Chunk& chunk : chunks) {
            // The CRC covers the type and the data but not the length.
            Bytes typed(chunk.Type.begin(), chunk.Type.end());
            typed.insert(typed.end(), chunk.Data.begin(), chunk.Data.end());
            EXPECT_EQ(chunk.Crc, crc32(0, typed.data(), static_cast<uInt>(typed.size()))) << chunk.Type;
        }
        std::size_t pixel = alpha ? 4 : 3;
        Bytes raw(height * (1 + width * pixel));
        uLongf size = static_cast<uLongf>(raw.size());
        // The buffer has exactly the expected size, 145 bytes with alpha and 110 without. Longer
        // data makes uncompress fail, and shorter data shows in the size it writes back.
        ASSERT_EQ(uncompress(raw.data(), &size, chunks[1].Data.data(), static_cast<uLong>(chunks[1].Data.size())), Z_OK);
        ASSERT_EQ(size, raw.size());
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = &raw[y * (1 + width * pixel)];
            EXPECT_EQ(row[0], 0) << "filter of row " << y;
            for (std::uint32_t x = 0; x < width; ++x) {
                for (std::size_t c = 0; c < pixel; ++c) {
                    // The source keeps four bytes per pixel even when the file stores three, so
                    // the two strides differ.
                    EXPECT_EQ(row[1 + x * pixel + c], rgba[(y * width + x) * 4 + c]);
                }
            }
        }
    }
}

TEST(PngTests, EncodedImagesDecodeBackToTheInput) {
    Bytes rgba = Picture(19, 11, 2);
    Image withAlpha = Decode(Encode(19, 11, rgba, true));
    EXPECT_EQ(withAlpha.Width, 19);
    EXPECT_EQ(withAlpha.Height, 11);
    EXPECT_EQ(withAlpha.Pixels, rgba);
    Image without = Decode(Encode(19, 11, rgba, false));
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        EXPECT_EQ(without.Pixels[i], i % 4 == 3 ? 255 : rgba[i]);
    }
}

TEST(PngTests, EncodeRefusesSizesThePixelsDoNotHold) {
    // Room for six pixels: 7 x 1 is one too many and 3 x 2 fits exactly. A width of 0x80000000
    // needs 2^33 bytes, which would wrap to 0 in 32 bits and seem to fit.
    Bytes rgba(4 * 6);
    EXPECT_THROW(Encode(0, 1, rgba, true), std::out_of_range);
    EXPECT_THROW(Encode(1, 0, rgba, true), std::out_of_range);
    EXPECT_THROW(Encode(1, -1, rgba, true), std::out_of_range);
    EXPECT_THROW(Encode(7, 1, rgba, true), std::out_of_range);
    EXPECT_THROW(Encode(0x80000000u, 1, rgba, true), std::out_of_range);
    EXPECT_NO_THROW(Encode(3, 2, rgba, false));
}

// Our files must satisfy pngcheck and decode in PIL to exactly the pixels we wrote.
TEST(PngTests, WrittenFilesPassPngcheckAndDecodeInPil) {
    Tests::TempFolder folder;
    struct Case {
        std::uint32_t Width;
        std::int32_t Height;
        bool Alpha;
    };
    for (Case c : {Case{1, 1, true}, Case{1, 1, false}, Case{37, 23, true}, Case{37, 23, false},
                   Case{300, 200, true}}) {
        Bytes rgba = Picture(c.Width, static_cast<std::uint32_t>(c.Height), c.Width);
        // Width and alpha alone name the files, so a new case must differ from the others in one
        // of them.
        std::string name = std::to_string(c.Width) + (c.Alpha ? "a" : "");
        std::string png = folder / (name + ".png");
        std::string raw = folder / (name + ".raw");
        File::WriteAllBytes(png, Encode(c.Width, c.Height, rgba, c.Alpha));

        Tests::ToolRun check = Tests::RunTool({"pngcheck", png});
        EXPECT_EQ(check.ExitCode, 0) << check.Output;
        EXPECT_NE(check.Output.find("OK:"), std::string::npos) << check.Output;

        Tests::ToolRun pil = Tests::RunTool({Tests::Python, Tests::FixturePath("png/pil_decode.py"), png, raw});
        ASSERT_EQ(pil.ExitCode, 0) << pil.Output;
        std::ostringstream expected;
        expected << (c.Alpha ? "RGBA " : "RGB ") << c.Width << " " << c.Height << "\n";
        EXPECT_EQ(pil.Output, expected.str());
        // Without alpha the raw file must hold three bytes per pixel, so the picture's alpha bytes
        // are left out.
        Bytes want;
        for (std::size_t i = 0; i < rgba.size(); ++i) {
            if (c.Alpha || i % 4 != 3) {
                want.push_back(rgba[i]);
            }
        }
        EXPECT_EQ(File::ReadAllBytes(raw), want) << name;
    }
}

// PIL's files: grey, grey with alpha, RGB and RGBA, every filter type, many IDAT chunks.
TEST(PngTests, FilesWrittenByPilDecodeToPilsPixels) {
    Tests::TempFolder folder;
    Tests::ToolRun run = Tests::RunTool({Tests::Python, Tests::FixturePath("png/pil_encode.py"), folder.Path()});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    std::istringstream lines(run.Output);
    std::string name, filters;
    std::int32_t width, height, chunks, cases = 0;
    while (lines >> name >> width >> height >> chunks >> filters) {
        ++cases;
        // Read as a string to keep the leading zero. Together with the chunk count it proves that
        // the file really exercises all five filters and joined IDAT data.
        EXPECT_EQ(filters, "01234") << name;
        EXPECT_GT(chunks, 1) << name;
        Image image = Decode(File::ReadAllBytes(folder / (name + ".png")));
        EXPECT_EQ(image.Width, width) << name;
        EXPECT_EQ(image.Height, height) << name;
        EXPECT_EQ(image.Pixels, File::ReadAllBytes(folder / (name + ".rgba"))) << name;
    }
    // The loop stops silently at the first line it cannot parse, so the count catches missing or
    // malformed output.
    EXPECT_EQ(cases, 5) << run.Output;
    ExpectRejected(File::ReadAllBytes(folder / "palette.png"), "PNG colour type 3 not read");
    ExpectRejected(File::ReadAllBytes(folder / "grey16.png"), kNotEightBit);
}

TEST(PngTests, GreyAndGreyAlphaBecomeRgba) {
    // The leading 0 is the row's filter byte; the two grey samples follow.
    Bytes grey = PngFile().Header(2, 1, PngFile::Grey).ImageData({0, 10, 200}).End().Take();
    EXPECT_EQ(Decode(grey).Pixels, (Bytes{10, 10, 10, 255, 200, 200, 200, 255}));
    Bytes greyAlpha = PngFile().Header(2, 1, PngFile::GreyAlpha).ImageData({0, 10, 1, 200, 2}).End().Take();
    EXPECT_EQ(Decode(greyAlpha).Pixels, (Bytes{10, 10, 10, 1, 200, 200, 200, 2}));
    Bytes rgb = PngFile().Header(1, 1, PngFile::Rgb).ImageData({0, 1, 2, 3}).End().Take();
    EXPECT_EQ(Decode(rgb).Pixels, (Bytes{1, 2, 3, 255}));
}

TEST(PngTests, PaletteDeepAndInterlacedImagesAreRefused) {
    Bytes rows = Rows(4, 2);
    ExpectRejected(PngFile().Header(4, 2, PngFile::Palette).ImageData(rows).End().Take(), "PNG colour type 3 not read");
    ExpectRejected(PngFile().Header(1, 2, 5).ImageData(rows).End().Take(), "PNG colour type 5 not read");
    ExpectRejected(PngFile().Header(1, 2, PngFile::Rgba, 16).ImageData(rows).End().Take(), kNotEightBit);
    ExpectRejected(PngFile().Header(4, 2, PngFile::Grey, 8, 1).ImageData(rows).End().Take(), kNotEightBit);
    ExpectRejected(PngFile().Header(4, 2, PngFile::Grey, 4).ImageData(rows).End().Take(), kNotEightBit);
    // A header one byte short of 13 gets the format message too, not the one for a missing header.
    ExpectRejected(PngFile().Chunk("IHDR", Bytes(12)).Take(), kNotEightBit);
}

TEST(PngTests, SignatureMustMatchInEveryByte) {
    Bytes good = PngFile().Header(1, 1, PngFile::Grey).ImageData({0, 5}).End().Take();
    for (std::size_t i = 0; i < 8; ++i) {
        Bytes bad = good;
        // Flips one bit in a fresh copy, so each round has a single wrong byte.
        bad[i] ^= 0x20;
        ExpectRejected(bad, "Not a PNG");
    }
    ExpectRejected(Bytes(good.begin(), good.begin() + 7), "Not a PNG");
    ExpectRejected({}, "Not a PNG");
}

TEST(PngTests, HeaderSizesAreChecked) {
    ExpectRejected(PngFile().End().Take(), "PNG without a header");
    ExpectRejected(PngFile().Header(0, 1, PngFile::Grey).End().Take(), "PNG without a header");
    // This height is negative as a signed 32-bit number and is refused like a zero size.
    ExpectRejected(PngFile().Header(1, 0x80000000u, PngFile::Grey).End().Take(), "PNG without a header");
    ExpectRejected(PngFile().Header(8193, 1, PngFile::Grey).End().Take(), "PNG of 8193x1, over 8192x8192");
    // The image is also a palette one, so the message shows that the size is checked before the
    // colour type.
    ExpectRejected(PngFile().Header(1, 9000, PngFile::Palette).End().Take(), "PNG of 1x9000, over 8192x8192");
    // A later header replaces an earlier one.
    Bytes twice = PngFile().Header(8193, 1, PngFile::Palette).Header(1, 1, PngFile::Grey).ImageData({0, 9}).End().Take();
    // The first header breaks both the size limit and the colour rule, so those checks must wait
    // until the chunk walk has settled on the last header.
    EXPECT_EQ(Decode(twice).Pixels, (Bytes{9, 9, 9, 255}));
}

TEST(PngTests, LargestImageIsRead) {
    const std::uint32_t side = 8192;
    // 67,117,056 bytes of zeros, which deflate to very little. The early refusal of data too short
    // for its image must still let this ratio through.
    Bytes rows((side + 1) * side); // grey, filter None, all black
    Image image = Decode(PngFile().Header(side, side, PngFile::Grey).ImageData(rows).End().Take());
    EXPECT_EQ(image.Width, 8192);
    EXPECT_EQ(image.Height, 8192);
    ASSERT_EQ(image.Pixels.size(), std::size_t{side} * side * 4);
    EXPECT_EQ(image.Pixels[image.Pixels.size() - 1], 255);
    EXPECT_EQ(image.Pixels[image.Pixels.size() - 2], 0);
}

TEST(PngTests, MissingOrShortImageDataFailsBeforeAnythingLarge) {
    ExpectRejected<IOException>(PngFile().Header(4, 4, PngFile::Rgba).End().Take(), kEndOfStream);
    // 8192 x 8192 x 4 bytes cannot come out of a few bytes of deflate data: refused up front.
    Bytes tiny = PngFile::Deflate(Bytes(1000));
    ExpectRejected<IOException>(PngFile().Header(8192, 8192, PngFile::Rgba).Chunk("IDAT", tiny).End().Take(),
                                kEndOfStream);
    // Three rows give 15 bytes where four rows need 20.
    ExpectRejected<IOException>(PngFile().Header(4, 4, PngFile::Grey).ImageData(Rows(4, 3)).End().Take(), kEndOfStream);
    // Random bytes are no zlib stream, which is reported as invalid data and not as an early end.
    ExpectRejected(PngFile().Header(4, 4, PngFile::Grey).Chunk("IDAT", RandomBytes(40, 9)).End().Take(),
                   "The archive entry was compressed using an unsupported compression method.");
}

TEST(PngTests, ChunkWalkFramingRules) {
    Bytes rows = Rows(3, 2, 0, 4);
    Bytes stream = PngFile::Deflate(rows);
    std::size_t half = stream.size() / 2;
    // Image data split over several chunks with another chunk between them, no IEND, and up to
    // seven stray bytes at the end.
    Bytes split = PngFile()
                      .Header(3, 2, PngFile::Grey)
                      .Chunk("IDAT", Bytes(stream.begin(), stream.begin() + half))
                      .Chunk("tEXt", {'a', 0, 'b'})
                      .Chunk("IDAT", Bytes(stream.begin() + half, stream.end()))
                      .Raw(Bytes(7, 0xEE))
                      .Take();
    // Seven bytes cannot hold the eight of a length and type, so the walk ends there without an
    // error.
    Image image = Decode(split);
    EXPECT_EQ(image.Pixels[0], rows[1]);
    // Pixel 5 is column 2 of the second row: four bytes for the first row, one filter byte, then
    // two samples, which is byte 7.
    EXPECT_EQ(image.Pixels[4 * 5], rows[4 + 3]);
    // Nothing after IEND is read.
    Bytes afterEnd = PngFile().Header(3, 2, PngFile::Grey).ImageData(rows).End().Raw(Bytes(30, 0xFF)).Take();
    // Read as a chunk, the 0xFF bytes would give a length far past the end, so success shows that
    // the walk stopped at IEND.
    EXPECT_EQ(Decode(afterEnd).Pixels, image.Pixels);
    // A length that runs past the end, or has its top bit set.
    Bytes past = PngFile().Header(3, 2, PngFile::Grey).ImageData(rows).Take();
    // Cuts one byte off the last CRC: the image data is whole, yet the chunk is still refused.
    past.resize(past.size() - 1);
    ExpectRejected(past, "PNG chunk past the end");
    Bytes top = PngFile().Header(3, 2, PngFile::Grey).Take();
    top.insert(top.end(), {0x80, 0, 0, 0, 'a', 'b', 'c', 'd'});
    ExpectRejected(top, "PNG chunk past the end");
}

TEST(PngTests, DamagedCrcDoesNotStopDecoding) {
    Bytes rows = Rows(6, 3, 0, 5);
    PngFile png;
    png.Header(2, 3, PngFile::Rgb);
    png.ImageData(rows);
    // Must be taken before End() appends IEND, while the file still ends with the CRC of the image
    // data.
    std::size_t crcAt = png.Size() - 4;
    Bytes file = png.End().Take();
    file[crcAt] ^= 0xFF;
    file[8 + 8 + 13] ^= 0x01; // the header's CRC too
    Image image = Decode(file);
    EXPECT_EQ(image.Pixels[0], rows[1]);
    // Rows take seven bytes, a filter and two RGB pixels, so this is the blue of the last pixel
    // and the last byte of the data.
    EXPECT_EQ(image.Pixels[4 * 5 + 2], rows[2 * 7 + 1 + 5]);
}

// The filter table, written as plainly as possible.
void ReferenceUnfilter(Bytes& data, std::size_t n, std::size_t bpp, std::size_t rows) {
    // The row above the first one counts as zeros.
    Bytes previous(n);
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = &data[y * (n + 1) + 1];
        std::uint8_t filter = row[-1];
        for (std::size_t i = 0; i < n; ++i) {
            // Left, above and upper left, all already decoded because the row is rewritten in
            // place. Bytes of the first pixel have zeros to their left.
            int a = i >= bpp ? row[i - bpp] : 0;
            int b = previous[i];
            int c = i >= bpp ? previous[i - bpp] : 0;
            int p = a + b - c;
            int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Ties prefer a, then b. With a = 10, b = 20 and c = 15, p is 15 and the distances are
            // 5, 5 and 0, so c is chosen.
            int paeth = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
            // The sum is taken in int: 200 and 100 average to 150, where a byte sum would wrap and
            // give 22. Only the final addition to the row wraps modulo 256.
            int add[5] = {0, a, b, (a + b) / 2, paeth};
            row[i] = static_cast<std::uint8_t>(row[i] + add[filter]);
        }
        previous.assign(row, row + n);
    }
}

TEST(PngTests, UnfilterMatchesTheFilterTableForEveryPixelSize) {
    for (std::size_t bpp = 1; bpp <= 4; ++bpp) {
        for (std::size_t width : {1u, 2u, 5u, 37u}) {
            for (std::size_t extra : {0u, 1u}) { // rows that end inside a pixel
                std::size_t n = width * bpp + extra;
                std::size_t rows = 15;
                Bytes data = RandomBytes((n + 1) * rows, static_cast<unsigned>(bpp * 100 + width));
                for (std::size_t y = 0; y < rows; ++y) {
                    // Fifteen rows use each filter three times, each time below a row decoded with
                    // a different filter.
                    data[y * (n + 1)] = static_cast<std::uint8_t>(y % 5);
                }
                Bytes expected = data;
                ReferenceUnfilter(expected, n, bpp, rows);
                Unfilter(data, static_cast<std::int32_t>(n), static_cast<std::int32_t>(bpp),
                         static_cast<std::int32_t>(rows));
                // Compares the filter bytes as well, so Unfilter must leave them in place.
                EXPECT_EQ(data, expected) << "bpp " << bpp << ", " << n << " bytes per row";
            }
        }
    }
}

TEST(PngTests, UnknownRowFilterAndShortDataAreRefused) {
    Bytes data = Rows(4, 2, 5);
    try {
        Unfilter(data, 4, 1, 2);
        FAIL();
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "PNG row filter 5");
    }
    // Rows of 5 bytes need 12 in total and there are 10. The data also has the bad filter 5, so
    // the length must be checked first.
    EXPECT_THROW(Unfilter(data, 5, 1, 2), std::out_of_range);
    ExpectRejected(PngFile().Header(4, 2, PngFile::Grey).ImageData(Rows(4, 2, 200)).End().Take(), "PNG row filter 200");
}

} // namespace
} // namespace Qor::Formats::Png
