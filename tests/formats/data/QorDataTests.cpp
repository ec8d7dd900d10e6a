/*
 * Checks how the game's data folder is found and how files in it are read. Locate tries the
 * folders that CandidateFolders lists, in order: the environment variable, the paths file, the
 * program folder with each folder above it, and last the store folders. A folder is accepted only
 * if it holds the sprite archive, in any letter case. Each search test therefore builds a
 * temporary tree and keeps a SearchScope alive while it searches, so that the settings of the
 * machine do not decide the result.
 */
#include "formats/pictures/Bni.h"
#include "formats/pictures/Font.h"
#include "formats/pictures/Fti.h"
#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"

#include "runtime/core/AppContext.h"
#include "runtime/core/Exceptions.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Qor::Formats {
namespace {

// Points the program folder at a temporary folder and clears QOR_DATA_DIR, or sets it.
struct SearchScope {
    // A null pointer stands for a cleared variable, which differs from the empty string that one
    // test passes.
    SearchScope(const std::string& programFolder, const char* dataVariable = nullptr)
        : Program({programFolder, {}, {}}), Variable("QOR_DATA_DIR", dataVariable) {}
    AppContext::ScopedOverride Program;
    Tests::ScopedEnvironmentVariable Variable;
};

void WritePathsFile(Tests::DataFolderBuilder& folder, std::string_view relative, const std::string& text) {
    folder.File(relative, Authoring::Bytes(text.begin(), text.end()));
}

TEST(QorDataTests, TheEnvironmentVariableComesFirst) {
    Tests::DataFolderBuilder folder;
    // Both folders hold an archive, so only the search order can decide between them.
    folder.Folder("bin").SpriteArchive("data/traverse/travsprt.bni").SpriteArchive("bin/TRAVERSE/TRAVSPRT.BNI");
    // The string has a name and is declared before the scope, so the pointer handed over stays
    // valid for as long as the scope lives.
    std::string variable = folder.PathOf("data");
    SearchScope scope(folder.PathOf("bin"), variable.c_str());
    auto data = QorData::Locate();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Root(), variable);
}

TEST(QorDataTests, AVariableWithoutDataFallsThroughToThePathsFile) {
    Tests::DataFolderBuilder folder;
    // The folder named by the variable exists but has no archive in it. That rejects the candidate
    // and lets the search go on to the paths file.
    folder.Folder("empty").SpriteArchive("Configured/Traverse/TravSprt.bni");
    WritePathsFile(folder, "bin/qor_paths.cfg", "[paths]\nqor = " + folder.PathOf("Configured") + "\n");
    std::string empty = folder.PathOf("empty");
    SearchScope scope(folder.PathOf("bin"), empty.c_str());
    auto data = QorData::Locate();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Root(), folder.PathOf("Configured"));
}

TEST(QorDataTests, TheProgramFolderAndEachFolderAboveIt) {
    Tests::DataFolderBuilder folder;
    folder.Folder("Games/Play/bin").SpriteArchive("Games/TRAVERSE/travsprt.BNI");
    {
        // The variable is set but empty here, which must not end the search. The archive lies two
        // levels above the program folder.
        SearchScope scope(folder.PathOf("Games/Play/bin"), "");
        auto data = QorData::Locate();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->Root(), folder.PathOf("Games"));
    }
    // With a second archive in the program folder itself, the nearer one has to win over the one
    // in Games.
    folder.SpriteArchive("Games/Play/bin/Traverse/TravSprt.bni");
    // The slash added at the end must not show up in the root that is found.
    SearchScope scope(folder.PathOf("Games/Play/bin") + "/");
    auto data = QorData::Locate();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Root(), folder.PathOf("Games/Play/bin"));
}

TEST(QorDataTests, NothingFoundGivesNothing) {
    Tests::DataFolderBuilder folder;
    // Writing a file below it makes TravSprt.bni a folder, so the name matches but the entry must
    // not count as the archive.
    folder.Folder("bin").File("bin/Traverse/TravSprt.bni/inside", {1}); // a folder, not a file
    WritePathsFile(folder, "bin/qor_paths.cfg", "[paths]\nqor = " + folder.PathOf("missing") + "\n");
    std::string missing = folder.PathOf("also-missing");
    SearchScope scope(folder.PathOf("bin"), missing.c_str());
    // The search also visits the folders above the temporary one and the store folders, so this
    // holds only on a machine without the game in any of them.
    EXPECT_EQ(QorData::Locate(), nullptr);
}

TEST(QorDataTests, CandidatesInSearchOrder) {
    Tests::DataFolderBuilder folder;
    WritePathsFile(folder, "p/bin/qor_paths.cfg", "[paths]\nqor = D:\\Configured\n");
    // Neither of these folders needs to exist: the list is built without looking for the archive,
    // and both texts are expected back with their backslashes.
    SearchScope scope(folder.PathOf("p/bin"), "E:\\From\\Variable");
    std::vector<std::string> candidates = QorData::CandidateFolders();
    // Five entries are checked from the front and three from the back, so eight is the least that
    // keeps the indices below valid.
    ASSERT_GE(candidates.size(), 8u);
    EXPECT_EQ(candidates[0], "E:\\From\\Variable");
    EXPECT_EQ(candidates[1], "D:\\Configured");
    EXPECT_EQ(candidates[2], folder.PathOf("p/bin"));
    EXPECT_EQ(candidates[3], folder.PathOf("p"));
    EXPECT_EQ(candidates[4], folder.Root());
    // How many folders lie between the temporary root and "/" depends on the machine, so the rest
    // is counted from the end.
    std::size_t stores = candidates.size() - 3;
    EXPECT_EQ(candidates[stores - 1], "/");
    EXPECT_EQ(candidates[stores], "C:/GOG Games/QOR");
    EXPECT_EQ(candidates[stores + 1], "C:/Program Files (x86)/GOG Galaxy/Games/QOR");
    EXPECT_EQ(candidates[stores + 2], "C:/Program Files (x86)/Steam/steamapps/common/QOR");
}

TEST(QorDataTests, AWindowsProgramFolderWalksUpToItsDriveRoot) {
    SearchScope scope("D:\\Games\\Play\\bin");
    std::vector<std::string> candidates = QorData::CandidateFolders();
    // The program folder comes back with forward slashes, unlike the configured folders. The walk
    // stops at the drive root, which keeps its slash. With the variable cleared and no paths file
    // there, nothing comes before it.
    std::vector<std::string> expected{"D:/Games/Play/bin", "D:/Games/Play", "D:/Games", "D:/"};
    expected.insert(expected.end(), GameFiles::StoreFolders.begin(), GameFiles::StoreFolders.end());
    EXPECT_EQ(candidates, expected);
}

TEST(QorDataTests, FromFolderTakesTheFolderOrItsFirstSubfolder) {
    Tests::DataFolderBuilder folder;
    folder.SpriteArchive("top/TRAVERSE/TRAVSPRT.BNI")
        .Folder("parent/a-empty")
        .SpriteArchive("parent/b-qor/traverse/travsprt.bni")
        .SpriteArchive("parent/c-qor/Traverse/TravSprt.bni");
    EXPECT_EQ(QorData::FromFolder(folder.PathOf("top"))->Root(), folder.PathOf("top"));
    // The folder itself has no archive, so its subfolders are tried: a-empty is passed over, and
    // b-qor is taken before c-qor.
    EXPECT_EQ(QorData::FromFolder(folder.PathOf("parent"))->Root(), folder.PathOf("parent/b-qor"));
    EXPECT_EQ(QorData::FromFolder(folder.PathOf("parent/a-empty")), nullptr);
    EXPECT_EQ(QorData::FromFolder(folder.PathOf("missing")), nullptr);
    // A path to a file is no folder to search, even if it is the archive itself.
    EXPECT_EQ(QorData::FromFolder(folder.PathOf("top/TRAVERSE/TRAVSPRT.BNI")), nullptr);
}

// Names in Latin-1, which have no UTF-8 form ("\xE9" alone is no UTF-8 character).
void AddLatin1Names(const std::string& folder, int files) {
    for (int i = 0; i < files; ++i) {
        // A hex escape takes in every hex digit that follows it, so the character after \xE9 must
        // not be one; the hyphen ends it. The stream is a temporary and closes the file at the end
        // of the statement.
        std::ofstream(folder + "/caf\xE9-" + std::to_string(i) + ".txt") << "x";
    }
}

TEST(QorDataTests, NamesWithoutUtf8AreSkippedWhereverTheSearchLooks) {
    Tests::DataFolderBuilder folder;
    folder.Folder("Games/Play/bin").SpriteArchive("Games/TRAVERSE/travsprt.BNI");
    // A folder is listed in no fixed order, so with twenty such names the search is likely to meet
    // some before the entry it wants. They lie in each folder on the way up from the program
    // folder to Games.
    AddLatin1Names(folder.PathOf("Games/Play/bin"), 20);
    AddLatin1Names(folder.PathOf("Games/Play"), 20);
    AddLatin1Names(folder.PathOf("Games"), 20);
    AddLatin1Names(folder.PathOf("Games/TRAVERSE"), 3);
    std::filesystem::create_directory(folder.PathOf("Games") + "/Spiel\xE4");
    // The variable itself names an existing folder whose path is not UTF-8. It has to be passed
    // over without an exception, so that the walk upwards can still find Games.
    const std::string notUtf8 = folder.PathOf("D\xE4ten");
    std::filesystem::create_directory(notUtf8);
    SearchScope scope(folder.PathOf("Games/Play/bin"), notUtf8.c_str());
    auto data = QorData::Locate();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Root(), folder.PathOf("Games"));
    // Resolving a name lists the folders again, so the three odd names beside the archive must not
    // disturb this step either.
    EXPECT_EQ(data->GetPath("TRAVERSE/TRAVSPRT.BNI"), folder.PathOf("Games/TRAVERSE/travsprt.BNI"));
}

TEST(QorDataTests, FromFolderPassesOverSubfoldersWithoutUtf8Names) {
    Tests::DataFolderBuilder folder;
    folder.SpriteArchive("parent/qor/Traverse/TravSprt.bni");
    std::filesystem::create_directory(folder.PathOf("parent") + "/a-Spiel\xE4");
    std::filesystem::create_directory(folder.PathOf("parent") + "/\xE4-first");
    AddLatin1Names(folder.PathOf("parent"), 20);
    auto data = QorData::FromFolder(folder.PathOf("parent"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Root(), folder.PathOf("parent/qor"));
    // Such a folder gives nothing when it is passed in directly, just as when it is met as a
    // subfolder.
    EXPECT_EQ(QorData::FromFolder(folder.PathOf("parent") + "/a-Spiel\xE4"), nullptr);
}

TEST(QorDataTests, GameFilesAreReadUnderAnyCase) {
    Tests::DataFolderBuilder folder;
    folder.SpriteArchive().FontArchive();
    QorData data(folder.Root());
    EXPECT_EQ(data.GetPath("TRAVERSE/TRAVSPRT.BNI"), folder.Root() + "/Traverse/TravSprt.bni");
    EXPECT_EQ(data.ReadAllBytes("MISC/QORFONT.FTI"), Tests::DataFolderBuilder::FontArchiveBytes());
    // No WithGameFile surrounds this call, so the exception arrives in its own type and not as a
    // GameFileException.
    EXPECT_THROW(data.ReadAllBytes("MISC/NOFILE.BNI"), FileNotFoundException);

    auto sprites = Bni::Load(data.GetPath(GameFiles::SpriteArchive));
    const SpriteFrame& frame = sprites->GetSpriteAnimation("YELT")->GetFrame(0);
    EXPECT_EQ(frame.Texture->Pixels, (ByteVector{1, 2, 3, 4, 4, 4}));
    EXPECT_EQ(frame.OffsetX, -1);
    EXPECT_EQ(sprites->GetTexture("ICON")->Pixels, (ByteVector{7, 8}));

    auto fonts = Fti::Load(data.GetPath(GameFiles::FontArchive));
    // The font is read in two steps: the archive hands out the bytes of one entry, and Font::Read
    // parses them with the default advance that belongs to that font.
    auto big = Font::Read(fonts->GetBytes(GameFiles::BigFontEntry), GameFiles::BigFontDefaultAdvance);
    EXPECT_EQ(Font::BuildAtlas(*big, "FONTBIG")->Width, 11);
    EXPECT_EQ(fonts->GetBytes(GameFiles::SystemPaletteEntry).size(), 768u);
    EXPECT_THROW(Bni::Load(data.GetPath("TRAVERSE/NONE.BNI")), FileNotFoundException);
}

} // namespace
} // namespace Qor::Formats
