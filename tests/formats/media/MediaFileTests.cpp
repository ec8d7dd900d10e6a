// The picture and movie readers open files by path: the whole file is read, a missing one is
// FileNotFoundException, and a file of another kind opens as an empty pointer.

#include "formats/media/Flc.h"
#include "formats/media/Gif.h"
#include "formats/media/Mve.h"

#include "tools/authoring/media/FlcWriter.h"
#include "tools/authoring/media/GifWriter.h"
#include "tools/authoring/media/MveWriter.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/File.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes one minimal file of each kind into a temporary folder and opens it through the matching
// reader. One value or frame is checked for each, enough to show that the contents arrived from
// disk.
TEST(MediaFileTests, OpenByPath) {
    Tests::TempFolder folder;
    Authoring::GifImage image;
    image.Width = 2;
    image.Height = 1;
    image.Indices = {1, 2};
    File::WriteAllBytes(folder / "SLIDE1.GIF", Authoring::GifWriter(2, 1, {}).Image(image).Take());
    File::WriteAllBytes(folder / "INTRO.FLC", Authoring::FlcWriter(1, 2, 2).Frame({{16, Bytes{1, 2, 3, 4}}}).Take());
    File::WriteAllBytes(folder / "QORBZK.MVE",
                        Authoring::MveWriter().Chunk({Authoring::MveOps::VideoSetUp(1, 1), Authoring::MveOps::Show()}).Take());
    // At 300 bytes this is longer than the 13-byte GIF header and the 26-byte MVE header, so those
    // readers must refuse it for its content and not for its length.
    File::WriteAllBytes(folder / "OTHER", Bytes(300, 0));

    auto gif = Gif::Open(folder / "SLIDE1.GIF");
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->Pixels()[1], 2);
    auto flc = Flc::Open(folder / "INTRO.FLC");
    ASSERT_NE(flc, nullptr);
    // Unlike the GIF, whose pixels are there after opening, the movie has to be advanced before
    // its first frame is read. Index 3 is the last of the four bytes written.
    ASSERT_TRUE(flc->NextFrame());
    EXPECT_EQ(flc->Frame()[3], 4);
    auto mve = Mve::Open(folder / "QORBZK.MVE");
    ASSERT_NE(mve, nullptr);
    EXPECT_TRUE(mve->NextFrame());

    EXPECT_EQ(Gif::Open(folder / "OTHER"), nullptr);
    EXPECT_EQ(Flc::Open(folder / "OTHER"), nullptr);
    EXPECT_EQ(Mve::Open(folder / "OTHER"), nullptr);
    EXPECT_THROW(Gif::Open(folder / "MISSING"), FileNotFoundException);
    EXPECT_THROW(Flc::Open(folder / "MISSING"), FileNotFoundException);
    EXPECT_THROW(Mve::Open(folder / "MISSING"), FileNotFoundException);
}

} // namespace
} // namespace Qor::Formats
