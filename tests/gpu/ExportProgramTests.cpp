// The asset export run as a new user runs it: the program with --export-assets and a folder
// relative to the working folder, over the synthetic campaign. The files are checked with the
// independent tools: pngcheck for every PNG, the Khronos validator for every GLB.

#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "ProgramProcess.h"
#include "../game/mods/GltfFixtures.h"

#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace Qor {
namespace {

// Runs the real program as a separate process on a synthetic campaign and judges it by its exit
// code, its printed lines and the files it leaves. The fixture points the program's data and user
// folders at temporary ones through environment variables, then Export starts it in a working
// folder of its own. One test checks a full export and repeats it over its own output; the other
// removes a script file and checks how far the export gets.
constexpr std::int32_t TimeLimitMs = 60000;

class ExportProgramTests : public ::testing::Test {
protected:
    // The user, roaming and local folders lie inside the tree that Files() lists, so anything the
    // program writes there shows up in the layout check. The working folder has to exist before a
    // process can start in it.
    ExportProgramTests()
        : m_data("QOR_DATA_DIR", data.Root().c_str()), m_user("QOR_USER_DIR", (tree / "user").c_str()),
          m_roaming("XDG_DATA_HOME", (tree / "roaming").c_str()), m_local("XDG_STATE_HOME", (tree / "local").c_str()) {
        data.Campaign(Tests::Campaign());
        Directory::CreateDirectory(tree / "work");
    }

    // The relative name resolves against the working folder, so the output lands in work/out of
    // the tree. A program that hangs is cut off by the time limit, which the tests see in Ended.
    Tests::ProgramResult Export() {
        return Tests::RunProgramProcess(QOR_PROGRAM, {"--export-assets=out"}, tree / "work", TimeLimitMs);
    }

    std::string Out(std::string_view relative = {}) const { return Path::Combine(tree / "work/out", relative); }

    // Every file of the test's tree with its bytes, by its path relative to the tree.
    std::map<std::string, Formats::ByteVector> Files() const {
        std::map<std::string, Formats::ByteVector> files;
        for (const std::string& file : Directory::GetFiles(tree.Path(), "*", true)) {
            // Forward slashes in the keys let the layout pattern and the expected names be written
            // one way. Folders aren't listed, so an empty one goes unnoticed here.
            files[std::filesystem::relative(file, tree.Path()).generic_string()] = File::ReadAllBytes(file);
        }
        return files;
    }

    // The tree and data folders are declared before the variables because members are built in
    // this order: the variables take their paths from them, and go first on destruction.
    Tests::TempFolder tree;
    Tests::DataFolderBuilder data;

private:
    Tests::ScopedEnvironmentVariable m_data;
    Tests::ScopedEnvironmentVariable m_user;
    Tests::ScopedEnvironmentVariable m_roaming;
    Tests::ScopedEnvironmentVariable m_local;
};

TEST_F(ExportProgramTests, ExportsEveryLevelWithRisingTotalsIntoTheLayoutModsUseAndAgainTheSame) {
    const Tests::ProgramResult result = Export();
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 0u) << result.Error;
    EXPECT_EQ(result.Error, "");

    const std::vector<std::string> lines = Qor::File::SplitLines(result.Out);
    // Six levels with a line each, then the summary.
    ASSERT_EQ(lines.size(), 7u) << result.Out;
    const std::regex progress(R"(LEVEL(\d): (\d+) textures, (\d+) images, (\d+) models so far)");
    std::array<int, 3> last{};
    for (std::size_t i = 0; i < 6; ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, progress)) << lines[i];
        EXPECT_EQ(std::stoi(match[1]), Tests::CampaignLevels[i]);
        for (std::size_t k = 0; k < 3; ++k) {
            // Group 1 is the level number, so the three totals are groups 2 to 4.
            const int total = std::stoi(match[k + 2]);
            // Equal totals are allowed, since a level may add nothing of a kind.
            EXPECT_GE(total, last[k]) << lines[i];
            last[k] = total;
        }
    }
    std::smatch summary;
    ASSERT_TRUE(std::regex_match(lines[6], summary, std::regex(R"(Exported to out: (\d+) textures, (\d+) images, (\d+) models)")))
        << lines[6];
    EXPECT_EQ(std::stoi(summary[1]), last[0]);
    EXPECT_GT(std::stoi(summary[2]), last[1]); // the images outside the levels come last
    EXPECT_EQ(std::stoi(summary[3]), last[2]);

    // Nothing outside the export folder; every level in each kind's folder.
    std::vector<std::string> pngs;
    std::vector<std::string> glbs;
    const std::map<std::string, Formats::ByteVector> files = Files();
    // Images may also lie directly in their folder, for those that belong to no level; textures
    // and models must be under a level.
    const std::regex layout(R"(work/out/(textures/LEVEL[3-8]/[^/]+\.png|images/(LEVEL[3-8]/)?[^/]+\.png|models/LEVEL[3-8]/[^/]+\.glb))");
    for (const auto& [file, bytes] : files) {
        // What isn't a PNG goes to the GLB list, which holds because this pattern admits no other
        // ending.
        EXPECT_TRUE(std::regex_match(file, layout)) << file;
        (file.ends_with(".png") ? pngs : glbs).push_back(tree / file);
    }
    for (const std::string kind : {"textures", "images", "models"}) {
        for (const std::int32_t level : Tests::CampaignLevels) {
            // A level's folder must exist even when it is empty: there are six model folders but
            // three GLB files below.
            EXPECT_TRUE(Directory::Exists(Out(kind + "/LEVEL" + std::to_string(level)))) << kind << level;
        }
    }
    EXPECT_TRUE(File::Exists(Out("textures/LEVEL3/K_SURF_3.png")));
    EXPECT_TRUE(File::Exists(Out("models/LEVEL3/GUARD.glb")));

    std::vector<std::string> check = {"pngcheck", "-q"};
    check.insert(check.end(), pngs.begin(), pngs.end());
    const Tests::ToolRun pngcheck = Tests::RunTool(check);
    EXPECT_EQ(pngcheck.ExitCode, 0) << pngcheck.Output;
    ASSERT_EQ(glbs.size(), 3u);
    const Tests::ToolRun validator = Tests::ValidateGlb(glbs);
    EXPECT_EQ(validator.ExitCode, 0) << validator.Output;

    // Again into the same folder: the same bytes, the same lines, and a file of the user's kept.
    File::WriteAllText(Out("textures/LEVEL3/mine.png"), "mine");
    const Tests::ProgramResult again = Export();
    EXPECT_EQ(again.Code, 0u) << again.Error;
    EXPECT_EQ(again.Out, result.Out);
    std::map<std::string, Formats::ByteVector> expected = files;
    expected["work/out/textures/LEVEL3/mine.png"] = {'m', 'i', 'n', 'e'};
    // The expected map is the first run's files plus the user's one, so a changed, missing or
    // extra file fails. Comparing inside EXPECT_TRUE keeps the files' bytes out of the failure
    // message.
    EXPECT_TRUE(Files() == expected);
}

TEST_F(ExportProgramTests, AMissingScriptFileEndsTheExportWithOneLineAndKeepsTheFilesWritten) {
    // Level 6 sits in the middle of the campaign, so there are finished levels before it to keep.
    std::filesystem::remove(data.PathOf(Tests::DataFolderBuilder::LevelFileName(6, ".cmi")));
    const Tests::ProgramResult result = Export();
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 1u);
    // The path is built the way the game data class resolves it, so that the message can be
    // compared as a whole.
    const std::string missing = Formats::QorData(data.Root())
                                    .GetPath(Formats::GameFiles::LevelFile(6, Formats::GameFiles::LevelScriptsSuffix));
    EXPECT_EQ(result.Error, "Could not find file '" + missing + "'.\n");
    const std::vector<std::string> lines = Qor::File::SplitLines(result.Out);
    // Levels 3, 4 and 5 have reported; there is neither a line for level 6 nor a summary.
    ASSERT_EQ(lines.size(), 3u) << result.Out;
    EXPECT_TRUE(lines[2].starts_with("LEVEL5: "));
    for (const std::string level : {"LEVEL3", "LEVEL4", "LEVEL5"}) {
        EXPECT_FALSE(Directory::GetFiles(Out("textures/" + level)).empty()) << level;
        EXPECT_FALSE(Directory::GetFiles(Out("images/" + level)).empty()) << level;
    }
    // The missing file must be noticed before any texture of its level is written, so no
    // half-exported level is left in the textures folder.
    EXPECT_FALSE(Directory::Exists(Out("textures/LEVEL6")));
}

} // namespace
} // namespace Qor
