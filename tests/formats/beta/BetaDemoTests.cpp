/*
 * Checks how the beta demo's folder is found and how files in it are read. The first tests compare
 * the list of candidate folders, with the program folder and QOR_BETA_DIR set through SearchScope,
 * and then see Locate pass over candidates that lack the level one set file. The later tests read
 * a built folder by names that differ in case, leave the folder or match nothing. A failed read is
 * expected to give an empty result and no exception.
 */
#include "formats/beta/BetaDemo.h"
#include "formats/data/QorData.h"

#include "runtime/core/AppContext.h"
#include "runtime/io/Path.h"

#include "fixtures/BetaFolderBuilder.h"
#include "fixtures/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Qor::Formats {
namespace {

// Points the program folder at a folder and sets or clears QOR_BETA_DIR.
struct SearchScope {
    // A null betaVariable stands for an unset variable, so a value in the tester's own environment
    // cannot add a candidate. An empty string is a different case, a variable that is set but must
    // be ignored.
    explicit SearchScope(const std::string& programFolder, const char* betaVariable = nullptr)
        : Program({programFolder, {}, {}}), Variable("QOR_BETA_DIR", betaVariable) {}
    AppContext::ScopedOverride Program;
    Tests::ScopedEnvironmentVariable Variable;
};

std::shared_ptr<const QorData> DataAt(const std::string& root) {
    return std::make_shared<const QorData>(root);
}

// The order is by starting folder, then by fixed name, then the folder itself before its parent.
// The folder keeps the spelling it was given, while the parent is expected as a full path.
TEST(BetaDemoTests, CandidatesBesideAndAboveTheDataFolderThenTheProgramFolder) {
    Tests::BetaFolderBuilder beta("unused");
    const std::string data = beta.Base() + "/games/qor";
    const std::string program = beta.Base() + "/bin";
    SearchScope scope(program);
    const std::string up = Path::GetFullPath(beta.Base() + "/games");
    const std::string binUp = Path::GetFullPath(beta.Base());
    const std::vector<std::string> expected = {
        data + "/BETA96",
        up + "/BETA96",
        data + "/QOR (1996-08-06) (beta demo)",
        up + "/QOR (1996-08-06) (beta demo)",
        program + "/BETA96",
        binUp + "/BETA96",
        program + "/QOR (1996-08-06) (beta demo)",
        binUp + "/QOR (1996-08-06) (beta demo)",
    };
    EXPECT_EQ(BetaDemo::CandidateFolders(DataAt(data)), expected);

    // Without a data folder only the program folder's four remain.
    EXPECT_EQ(BetaDemo::CandidateFolders(nullptr), std::vector<std::string>(expected.begin() + 4, expected.end()));
}

// The fixed names under the program folder and its parent give four candidates. The variable and
// the paths file add one each, hence six, and five once the variable is empty. The listed paths
// need not exist, as it is Locate that looks into them.
TEST(BetaDemoTests, TheVariableAndThePathsFileComeFirstAndEmptyOnesAreIgnored) {
    Tests::BetaFolderBuilder beta("bin");
    // The paths file is read from the program folder, which is why both scopes point the program
    // folder at this root.
    beta.Text("qor_paths.cfg", "[paths]\nbeta = /configured/beta\n");
    {
        SearchScope scope(beta.Root(), "/from/variable");
        auto candidates = BetaDemo::CandidateFolders(nullptr);
        ASSERT_EQ(candidates.size(), 6u);
        EXPECT_EQ(candidates[0], "/from/variable");
        EXPECT_EQ(candidates[1], "/configured/beta");
        EXPECT_EQ(candidates[2], beta.Root() + "/BETA96");
    }
    {
        SearchScope scope(beta.Root(), "");
        auto candidates = BetaDemo::CandidateFolders(nullptr);
        ASSERT_EQ(candidates.size(), 5u);
        EXPECT_EQ(candidates[0], "/configured/beta");
    }
}

TEST(BetaDemoTests, LocateTakesTheFirstFolderThatHoldsTheLevelOneSetFile) {
    // A folder named after the first fixed name but without the set file, and a lower-case copy
    // of the second name beside the data folder's parent that has it.
    Tests::BetaFolderBuilder beta("qor (1996-08-06) (BETA demo)");
    beta.MinimalLevel(1);
    Tests::BetaFolderBuilder other("BETA96");
    other.Text("TRAVERSE/LEVEL1/readme.txt", "no set file");
    const std::string data = beta.Base() + "/qor";
    std::filesystem::create_directories(data);
    {
        // The parent of this program folder holds the other fixture's BETA96, so Locate(nullptr)
        // meets a folder with a right name and must reject it for its missing set file.
        SearchScope scope(other.Base() + "/bin");
        auto found = BetaDemo::Locate(DataAt(data));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Root(), Path::GetFullPath(beta.Root()));
        EXPECT_FALSE(BetaDemo::Locate(nullptr)) << "the program folder has no beta folder";
    }
    {
        // The variable comes first in the list, but a first candidate without the set file does
        // not end the search.
        SearchScope scope(other.Base() + "/bin", other.Root().c_str());
        auto found = BetaDemo::Locate(DataAt(data));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Root(), Path::GetFullPath(beta.Root())) << "a variable without the set file is passed over";
    }
    {
        SearchScope scope(other.Base() + "/bin", beta.Root().c_str());
        auto found = BetaDemo::Locate(nullptr);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Root(), beta.Root()) << "spelled as the variable gives it";
    }
}

// The file on disk has a mixed-case path, and GetPath answers with that spelling, not the one
// asked for. ReadText also accepts backslashes and turns each byte above 127 into one question
// mark, so the text keeps the length of the file.
TEST(BetaDemoTests, FilesAreFoundWithoutRegardToCaseAndMissingOnesReadEmpty) {
    Tests::BetaFolderBuilder beta;
    beta.File("Traverse/Level1/arenas/Room1.hot", {'a', 0x80, 0xFF, 'b'});
    EXPECT_EQ(BetaDemo::GetPath(beta.Root(), "TRAVERSE/LEVEL1/ARENAS/ROOM1.HOT"),
              beta.Root() + "/Traverse/Level1/arenas/Room1.hot");
    EXPECT_EQ(BetaDemo::ReadBytes(beta.Root(), "TRAVERSE/LEVEL1/ARENAS/ROOM1.HOT"), (ByteVector{'a', 0x80, 0xFF, 'b'}));
    EXPECT_EQ(BetaDemo::ReadText(beta.Root(), "traverse\\level1\\arenas\\room1.HOT"), "a??b");

    EXPECT_TRUE(BetaDemo::ReadBytes(beta.Root(), "TRAVERSE/LEVEL1/ARENAS/HALL.HOT").empty());
    EXPECT_EQ(BetaDemo::ReadText(beta.Root(), "NOWHERE/AT/ALL.TXT"), "");
    EXPECT_TRUE(BetaDemo::ReadBytes(beta.Root(), "TRAVERSE/LEVEL1").empty()) << "a folder is not a file";
    EXPECT_TRUE(BetaDemo::ReadTeleports(beta.Root()).empty());
    EXPECT_TRUE(BetaDemo::ReadScreen(beta.Root(), 1).empty());
}

TEST(BetaDemoTests, NamesThatLeaveTheFolderReadAsMissing) {
    // The root lies two folders deep, so that one step up still ends inside the fixture's own
    // folder.
    Tests::BetaFolderBuilder beta("demo/beta");
    beta.Text("traverse/level1/arenas/room.hot", "inside");
    // A file beside the beta folder, reachable only by climbing out of it.
    beta.File("../secret.hot", {'x'});
    const std::string secret = Path::GetFullPath(beta.Root() + "/../secret.hot");

    struct Case {
        std::string Name;
        bool Inside;
    };
    // A step up is refused wherever it leads: three folders down and three up would end in the
    // beta folder itself, yet the name counts as outside. A single dot is harmless. Absolute names
    // and a drive-like colon are refused as well.
    const std::vector<Case> cases = {
        {"TRAVERSE/LEVEL1/ARENAS/ROOM.HOT", true},
        {"TRAVERSE/./LEVEL1/ARENAS/ROOM.HOT", true},
        {"TRAVERSE/LEVEL1/ARENAS/../../../SECRET.HOT", false},
        {"..\\secret.hot", false},
        {"../secret.hot", false},
        {secret, false},
        {"TRAVERSE/LEVEL1/ARENAS/C:.HOT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rule is tested by itself and then through ReadBytes, which has to apply it before
        // opening a file.
        EXPECT_EQ(BetaDemo::StaysInsideFolder(c.Name), c.Inside);
        EXPECT_EQ(BetaDemo::ReadBytes(beta.Root(), c.Name).empty(), !c.Inside);
    }
}

TEST(BetaDemoTests, LevelFoldersAndLoadingPictures) {
    EXPECT_EQ(BetaDemo::LevelFolder(3), "TRAVERSE/LEVEL3/");
    // Only levels 1, 3 and 6 have a picture number of their own, and 0 answers for the other
    // levels, including numbers outside the game's range.
    const std::vector<std::pair<std::int32_t, std::int32_t>> screens = {{1, 1}, {3, 2}, {6, 3}, {2, 0}, {0, 0}, {7, 0}};
    for (auto [level, screen] : screens) {
        EXPECT_EQ(BetaDemo::ScreenNumber(level), screen) << "level " << level;
    }
    Tests::BetaFolderBuilder beta;
    beta.File("Demo/Screen3.LBB", {3, 3}).File("Demo/screen0.lbb", {0});
    EXPECT_EQ(BetaDemo::ReadScreen(beta.Root(), 6), (ByteVector{3, 3}));
    EXPECT_EQ(BetaDemo::ReadScreen(beta.Root(), 2), (ByteVector{0})) << "any other level asks for picture 0";
    // Level 1 asks for picture 1, which was not written. The result is empty and does not fall
    // back to picture 0, though that file exists.
    EXPECT_TRUE(BetaDemo::ReadScreen(beta.Root(), 1).empty());
}

} // namespace
} // namespace Qor::Formats
