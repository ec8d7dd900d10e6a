// The HD textures mode run as a user runs it: the program with --upscale-textures over the
// synthetic campaign, the upscaler's address and digest in settings.cfg of the user folder, and
// the stand-in upscaler served from a loopback server.

#include "game/mods/ModInfo.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "ProgramProcess.h"
#include "../game/hdtextures/HdFixture.h"

#include "fixtures/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace Qor {
namespace {

using Game::HdTextures::Tests::HdCampaignFolder;
using Game::HdTextures::Tests::ToolServer;

// Runs the built program as a child process and judges it by its exit code, its output and the
// files it leaves. The fixture points the program at the campaign folder and at folders in a
// temporary tree through environment variables. WriteSettings puts the served tool's address and
// digest into the user folder, and Upscale then runs the program; a run that is meant to reach the
// upscaler needs them in that order.
constexpr std::int32_t TimeLimitMs = 120000;

class UpscaleProgramTests : public ::testing::Test {
protected:
    // The folder tree is declared before the variables, so it exists when their values are built
    // from it and is destroyed after them. The work folder is made here because each run is given
    // it.
    UpscaleProgramTests()
        : m_data("QOR_DATA_DIR", HdCampaignFolder().Root().c_str()), m_user("QOR_USER_DIR", User().c_str()),
          m_roaming("XDG_DATA_HOME", (tree / "roaming").c_str()), m_local("XDG_STATE_HOME", (tree / "local").c_str()) {
        Directory::CreateDirectory(tree / "work");
    }

    std::string User() const { return tree / "user"; }

    void WriteSettings() const {
        const Engine::Upscale::UpscalerSource source = ToolServer::Instance().Source();
        Directory::CreateDirectory(User());
        File::WriteAllText(Path::Combine(User(), "settings.cfg"),
                           "upscaler_url=" + source.url + "\nupscaler_sha256=" + source.sha256 + "\n");
    }

    Tests::ProgramResult Upscale(std::vector<std::string> arguments = {}) const {
        // Put in front, so options given by a test follow the mode switch.
        arguments.insert(arguments.begin(), "--upscale-textures");
        return Tests::RunProgramProcess(QOR_PROGRAM, arguments, tree / "work", TimeLimitMs);
    }

    Tests::TempFolder tree;

private:
    Tests::ScopedEnvironmentVariable m_data;
    Tests::ScopedEnvironmentVariable m_user;
    Tests::ScopedEnvironmentVariable m_roaming;
    Tests::ScopedEnvironmentVariable m_local;
};

TEST_F(UpscaleProgramTests, MakesTheModReportingEveryLevelInOrderThenTheSummary) {
    WriteSettings();
    const Tests::ProgramResult result = Upscale();
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 0u) << result.Error;
    EXPECT_EQ(result.Error, "");

    // Progress lines may come between, once a second when the text changed.
    const std::vector<std::string> lines = Qor::File::SplitLines(result.Out);
    ASSERT_FALSE(lines.empty());
    const std::regex levelLine(R"(LEVEL(\d): (\d+) textures, colour textures (\d+) MB, HD (\d+) MB)");
    std::vector<int> levels;
    for (const std::string& line : lines) {
        std::smatch match;
        // The whole line has to match, so progress lines in between are skipped and the level
        // numbers are kept in the order they were printed.
        if (std::regex_match(line, match, levelLine)) {
            levels.push_back(std::stoi(match[1]));
        }
    }
    EXPECT_EQ(levels, (std::vector<int>{3, 4, 5, 6, 7, 8})) << result.Out;
    std::smatch summary;
    ASSERT_TRUE(std::regex_match(lines.back(), summary,
                                 std::regex(R"(HD textures: (\d+) textures made, (\d+) in the mod, (\d+) MB on disk, (\d+) s)")))
        << lines.back();
    EXPECT_GT(std::stoi(summary[1]), 0);
    // The mod starts out empty, so the number made is also the number it holds.
    EXPECT_EQ(summary[1], summary[2]);

    const std::string modFolder = Path::Combine(User(), "mods/hd-textures");
    const Game::Mods::ModInfo info =
        Game::Mods::ModInfo::Parse("hd-textures", File::ReadAllText(Path::Combine(modFolder, "mod.txt")));
    EXPECT_EQ(info.Name, "HD textures (Real-ESRGAN)");
    EXPECT_EQ(info.Description, "realesrgan-x4plus, 2x");
    EXPECT_EQ(info.Priority, -100);
    EXPECT_FALSE(Directory::Exists(Path::Combine(modFolder, "work")));
}

TEST_F(UpscaleProgramTests, ScaleThreeEndsWithTheFrontsMessageAndLeavesTheUserFolderAlone) {
    const Tests::ProgramResult result = Upscale({"--hd-scale=3"});
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 1u);
    EXPECT_EQ(result.Error, "--hd-scale: 2 or 4\n");
    // WriteSettings was not called, so a user folder found here could only come from the program.
    EXPECT_FALSE(Directory::Exists(User()));
}

} // namespace
} // namespace Qor
