/*
 * Checks that the menu's font archive is found in a data folder and that its two fonts reach the
 * render target. Ui opens the archive through QorData, while Fonts takes an archive already read
 * and uploads FONTBIG and FONTSML, each with a palette. That palette is the archive's SYS_PAL
 * unless the caller passes one. A missing archive or entry is reported by an exception from the
 * constructor.
 */
#include "game/hud/Fonts.h"
#include "game/menu/Ui.h"

#include "formats/data/QorData.h"
#include "formats/pictures/Palette.h"
#include "runtime/core/Exceptions.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/Expect.h"
#include "tools/authoring/pictures/FontWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/RecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <memory>

namespace Qor::Game::Menu {
namespace {

std::shared_ptr<const Formats::QorData> DataIn(const Tests::DataFolderBuilder& folder) {
    return std::make_shared<const Formats::QorData>(folder.Root());
}

TEST(UiTests, TheMenuArchiveIsReadFromTheDataFolder) {
    Tests::DataFolderBuilder folder;
    folder.FontArchive(); // "misc/QorFont.FTI": found without regard to case
    const Ui ui(DataIn(folder));
    ASSERT_NE(ui.MenuArchive, nullptr);
    EXPECT_TRUE(ui.MenuArchive->Contains("FONTBIG"));
    EXPECT_EQ(ui.Data->Root(), folder.Root());

    Tests::DataFolderBuilder empty;
    // The braces matter: with parentheses the statement would declare a variable named DataIn
    // instead of building a Ui from the empty folder.
    EXPECT_THROW(Ui{DataIn(empty)}, Qor::FileNotFoundException);
}

// Upload order is part of the check, as the big font is expected first and the small one second.
TEST(FontsTests, BothFontsAreUploadedUnderTheirNamesWithTheSystemPalette) {
    const auto archive = Formats::Fti::FromBytes(
        std::make_shared<const Formats::ByteVector>(Tests::DataFolderBuilder::FontArchiveBytes()));
    Tests::RecordingRenderTarget target;
    const Fonts fonts(target, *archive, nullptr, nullptr);
    ASSERT_EQ(target.NamedUploads.size(), 2u);
    EXPECT_EQ(target.NamedUploads[0].Name, "FONTBIG");
    EXPECT_EQ(target.NamedUploads[1].Name, "FONTSML");
    EXPECT_EQ(fonts.Big->AtlasTexture, target.NamedUploads[0].Id);
    EXPECT_EQ(fonts.Small->AtlasTexture, target.NamedUploads[1].Id);
    const auto system = Formats::Palette::FromRgb(Authoring::GradientRgb(256));
    // Each font brings its own palette upload, so there are two even though both use the same
    // colours.
    ASSERT_EQ(target.PaletteTextures.size(), 2u);
    EXPECT_EQ(target.PaletteTextures[0], Formats::ByteVector(system->Colours.begin(), system->Colours.end()));
    // Bytes without a glyph advance by 6 in the big font and 4 in the small one.
    EXPECT_EQ(fonts.Big->MeasureText("A?"), 5 + 6);
    EXPECT_EQ(fonts.Small->MeasureText("a?"), 3 + 4);

    // A palette given instead of the system one.
    Tests::RecordingRenderTarget other;
    // 256 entries of three bytes, all 128, which cannot be mistaken for the gradient stored as
    // SYS_PAL.
    const auto grey = Formats::Palette::FromRgb(Formats::ByteVector(768, 128));
    const Fonts tinted(other, *archive, grey, nullptr);
    EXPECT_EQ(other.PaletteTextures[0], Formats::ByteVector(grey->Colours.begin(), grey->Colours.end()));
}

// Removes one of the three entries at a time, so each is shown to be required by itself, with the
// other two present.
TEST(FontsTests, AMissingEntryThrows) {
    for (const char* missing : {"SYS_PAL", "FONTBIG", "FONTSML"}) {
        std::vector<Authoring::ArchiveEntry> entries = {
            {"SYS_PAL", Authoring::GradientRgb(256)},
            {"FONTBIG", Authoring::FontEntry({Authoring::PatternGlyph('A', 7, 0, 5, 1)})},
            {"FONTSML", Authoring::FontEntry({Authoring::PatternGlyph('a', 3, 1, 3, 20)})},
        };
        std::erase_if(entries, [&](const Authoring::ArchiveEntry& e) { return e.Name == missing; });
        // Reading the archive stays outside the expectation: a file lacking an entry is still a
        // valid archive, and the error has to come from Fonts looking the entry up.
        const auto archive =
            Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::FtiFile(entries)));
        Tests::RecordingRenderTarget target;
        Tests::ExpectOutOfRange([&] { Fonts(target, *archive, nullptr, nullptr); }, Qor::Messages::KeyNotFound);
    }
}

} // namespace
} // namespace Qor::Game::Menu
