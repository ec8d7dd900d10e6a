// Paletted images over the recording double of the views' renderer interface: the uploads of a
// game texture with its palette, and a mod image of the texture's name in its place.

#include "formats/pictures/Texture.h"
#include "game/menu/PalettedImage.h"

#include "fixtures/RecordingRenderTarget.h"
#include "fixtures/ReplacementImagesDouble.h"
#include "fixtures/TempFolder.h"
#include "game/mods/ModFixtures.h"

#include "game/mods/ModImages.h"
#include "game/mods/ZipFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace Qor::Tests {
namespace {

using Qor::Game::Menu::PalettedImage;

// The six pixel values all differ, so a swapped row or column would show in the upload. The name
// is what a replacement image is looked up by.
Formats::Texture Picture() {
    Formats::Texture texture;
    texture.Name = "LOAD_3";
    texture.Width = 3;
    texture.Height = 2;
    texture.Pixels = {1, 2, 3, 4, 5, 6};
    return texture;
}

Formats::ByteVector Rgb() {
    Formats::ByteVector rgb(768, 0);
    // Entry 3 starts at byte 9 here, with 3 bytes an entry, and at byte 12 once the palette is
    // expanded to RGBA.
    rgb[3 * 3] = 200; // entry 3 red
    return rgb;
}

TEST(PalettedImageTests, UploadsThePixelsAndThePaletteAsRgba) {
    RecordingRenderTarget target;
    // With no source of mod images there is nothing to look up, hence the empty list of RGBA
    // uploads at the end.
    const auto image = PalettedImage::FromImage(target, Picture(), Rgb(), nullptr);
    ASSERT_EQ(target.IndexTextures.size(), 1u);
    EXPECT_EQ(target.IndexTextures[0].Width, 3);
    EXPECT_EQ(target.IndexTextures[0].Height, 2);
    EXPECT_EQ(target.IndexTextures[0].Indices, (Formats::ByteVector{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(target.PaletteTextures.size(), 1u);
    ASSERT_EQ(target.PaletteTextures[0].size(), 1024u);
    EXPECT_EQ(target.PaletteTextures[0][12], 200);
    EXPECT_EQ(target.PaletteTextures[0][15], 255);
    EXPECT_EQ(image->Width(), 3);
    EXPECT_EQ(image->Height(), 2);
    EXPECT_TRUE(target.RgbaImages.empty());
}

// The double records each request and returns the prepared answer, so this covers the request and
// the upload without any mod files.
TEST(PalettedImageTests, AModImageOfTheTexturesNameTakesItsPlace) {
    RecordingRenderTarget target;
    auto mods = std::make_shared<ReplacementImagesDouble>();
    mods->Answer = Engine::Render::ReplacementImage{6, 4, Formats::ByteVector(6 * 4 * 4, 9)};
    const auto image = PalettedImage::FromImage(target, Picture(), Rgb(), mods);
    ASSERT_EQ(mods->Requests.size(), 1u);
    EXPECT_EQ(mods->Requests[0].Name, "LOAD_3");
    ASSERT_EQ(target.RgbaImages.size(), 1u);
    // The replacement is registered for the pair of index and palette texture, so the ids the
    // image hands out stay the ones to draw with.
    EXPECT_EQ(target.RgbaImages[0].Texture, image->IndexTexture());
    EXPECT_EQ(target.RgbaImages[0].Palette, image->PaletteTexture());
}

// Follows the same path with the real zip reader and image loader in place of the double.
TEST(PalettedImageTests, AZipModsImageOfTheTexturesNameIsUploadedInItsPlace) {
    TempFolder folder;
    MakePngs({folder / "LOAD_3.png=6x4:102030ff"});
    const auto zip = Game::Mods::ZipFiles::Open(
        MakeModZip(folder / "menus.zip", {"images/LOAD_3.png=@" + (folder / "LOAD_3.png")}));
    // Stops here on a failed open, so that no null archive goes into the loader below.
    ASSERT_TRUE(zip);
    RecordingRenderTarget target;
    const auto image =
        PalettedImage::FromImage(target, Picture(), Rgb(), Game::Mods::ModImages::Load({zip}, std::nullopt));
    ASSERT_EQ(target.RgbaImages.size(), 1u);
    EXPECT_EQ(target.RgbaImages[0].Texture, image->IndexTexture());
    // The replacement keeps its own size, twice the 3 x 2 of the game's picture in each direction,
    // and is not scaled down.
    EXPECT_EQ(target.RgbaImages[0].Width, 6);
    EXPECT_EQ(target.RgbaImages[0].Height, 4);
    Formats::ByteVector pixels;
    // 6 x 4 pixels, each the colour 102030 with alpha ff from the picture made above.
    for (int i = 0; i < 24; ++i) {
        pixels.insert(pixels.end(), {0x10, 0x20, 0x30, 0xFF});
    }
    EXPECT_EQ(target.RgbaImages[0].Rgba, pixels);
}

// Each setter sends one update to an existing texture, so the ids stay valid for whoever already
// holds them.
TEST(PalettedImageTests, NewPixelsAndPalettesReuploadOnlyTheirOwnTexture) {
    RecordingRenderTarget target;
    PalettedImage image(target, 3, 2, Picture().Pixels, Rgb());
    const Formats::ByteVector pixels = {6, 5, 4, 3, 2, 1};
    image.SetPixels(pixels);
    Formats::ByteVector palette(768, 0);
    // Green of entry 7 is byte 22 in RGB and byte 29 in the RGBA upload checked below.
    palette[3 * 7 + 1] = 90; // entry 7 green
    image.SetPalette(palette);
    // The updates are recorded in call order: pixels first, then the palette.
    ASSERT_EQ(target.IndexUpdates.size(), 2u);
    EXPECT_EQ(target.IndexUpdates[0].Id, image.IndexTexture());
    EXPECT_EQ(target.IndexUpdates[0].Width, 3);
    EXPECT_EQ(target.IndexUpdates[0].Height, 2);
    EXPECT_EQ(target.IndexUpdates[0].Indices, pixels);
    // The palette as a 256 x 1 picture of 1,024 RGBA bytes, alpha 255.
    EXPECT_EQ(target.IndexUpdates[1].Id, image.PaletteTexture());
    EXPECT_EQ(target.IndexUpdates[1].Width, 256);
    EXPECT_EQ(target.IndexUpdates[1].Height, 1);
    ASSERT_EQ(target.IndexUpdates[1].Indices.size(), 1024u);
    EXPECT_EQ(target.IndexUpdates[1].Indices[4 * 7 + 1], 90);
    EXPECT_EQ(target.IndexUpdates[1].Indices[4 * 7 + 3], 255);
    EXPECT_EQ(target.IndexTextures.size(), 1u) << "no new textures";
    EXPECT_EQ(target.PaletteTextures.size(), 1u);
}

} // namespace
} // namespace Qor::Tests
