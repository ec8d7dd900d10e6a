/*
 * Checks the BMP encoder byte by byte against a hand-built file, then for bad sizes, and last by
 * letting PIL read a written file.
 */
#include "engine/render/Bmp.h"

#include "tools/authoring/io/ByteWriter.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Qor::Engine::Render {
namespace {

TEST(BmpTests, TwoByOneFileHasTheHeaderFieldsAndBgraPixels) {
    const std::vector<std::uint8_t> rgba{10, 20, 30, 40, 50, 60, 70, 80};
    Formats::ByteVector file = EncodeBmp(2, 1, rgba);
    Authoring::ByteWriter expected;
    expected.Text("BM");
    // The file size is 54 header bytes plus 2 pixels of 4 bytes. The height is negative because
    // the rows are stored from the top down.
    expected.U32(62).U32(0).U32(54).U32(40).I32(2).I32(-1).U16(1).U16(32);
    expected.Zeros(24);
    expected.Append({30, 20, 10, 40, 70, 60, 50, 80});
    EXPECT_EQ(file, expected.Data());
}

TEST(BmpTests, RejectsShortPixelsAndNegativeSides) {
    // One byte less than the 2 * 2 * 4 = 16 needed.
    const std::vector<std::uint8_t> rgba(15);
    EXPECT_THROW(EncodeBmp(2, 2, rgba), std::out_of_range);
    EXPECT_THROW(EncodeBmp(-1, 2, rgba), std::out_of_range);
    // The pixel count is 2^32, which would wrap to 0 in 32 bits and make the short buffer look
    // long enough.
    EXPECT_THROW(EncodeBmp(65536, 65536, rgba), std::out_of_range);
    EXPECT_EQ(EncodeBmp(0, 0, {}).size(), 54u);
}

TEST(BmpTests, PilReadsTheWrittenFileTopDown) {
    Tests::TempFolder folder;
    const int w = 3;
    const int h = 2;
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < w * h; ++i) {
        // Red and green differ for each pixel, so swapped rows, columns or channels would show.
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(200 - i), 7, 255});
    }
    std::string path = Path::Combine(folder.Path(), "shot.bmp");
    WriteBmp(path, w, h, rgba);
    Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    EXPECT_EQ(image.Format, "BMP");
    EXPECT_EQ(image.Width, w);
    EXPECT_EQ(image.Height, h);
    for (int i = 0; i < w * h; ++i) {
        // Alpha isn't compared.
        EXPECT_EQ(image.At(i % w, i / w), (std::vector<std::uint8_t>{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]}));
    }
}

} // namespace
} // namespace Qor::Engine::Render
