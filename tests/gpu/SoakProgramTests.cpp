// Soak runs through the program as a developer starts them, over the synthetic campaign (level 3's
// first arena widened, WidenHall) on software Vulkan: a level soak run with its tour ends with the
// soak test's end line and repeats byte for byte, and a menu soak run presses through the screens
// without an escaping exception.

#include "runtime/io/Directory.h"
#include "runtime/io/Path.h"

#include "ProgramProcess.h"

#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace Qor {
namespace {

constexpr std::int32_t TimeLimitMs = 180000;

// The lines that begin with the prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with(prefix))
            lines.push_back(line);
    }
    return lines;
}

// Level 3's HALL as a floor of 2000 x 2000 units around its spot (5, 5) that the random presses
// cannot run off in a run, with room above it (a loose vertex 10 units up) so that the tour finds
// the spot 4 units above the floor.
void WidenHall(Tests::LevelFixture& level) {
    Authoring::GeometryFixture& hall = level.Arenas[0].Geometry;
    for (Vector3& vertex : hall.Vertices)
        vertex = {vertex.X * 200 - 1000, vertex.Y * 200 - 1000, vertex.Z};
    hall.Vertices.push_back({0, 0, 10});
}

class SoakProgramTests : public ::testing::Test {
protected:
    SoakProgramTests()
        : m_data("QOR_DATA_DIR", data.Root().c_str()), m_user("QOR_USER_DIR", (tree / "user").c_str()),
          m_beta("QOR_BETA_DIR", nullptr), m_roaming("XDG_DATA_HOME", (tree / "roaming").c_str()),
          m_local("XDG_STATE_HOME", (tree / "local").c_str()) {
        Tests::CampaignFixture campaign = Tests::Campaign();
        WidenHall(campaign.Level(3));
        data.Campaign(campaign);
        Directory::CreateDirectory(tree / "work");
    }

    Tests::ProgramResult Run(const std::vector<std::string>& arguments) {
        return Tests::RunProgramProcess(QOR_PROGRAM, arguments, tree / "work", TimeLimitMs);
    }

    Tests::TempFolder tree;
    Tests::DataFolderBuilder data;

private:
    Tests::ScopedEnvironmentVariable m_data;
    Tests::ScopedEnvironmentVariable m_user;
    Tests::ScopedEnvironmentVariable m_beta;
    Tests::ScopedEnvironmentVariable m_roaming;
    Tests::ScopedEnvironmentVariable m_local;
};

TEST_F(SoakProgramTests, ALevelSoakRunToursTheArenasEndsWithItsReportAndRepeats) {
    const std::vector<std::string> arguments = {"--level=3", "--soak=7", "--tour", "--wait=20", "--screenshot=end.bmp",
                                                "--mute"};
    const Tests::ProgramResult first = Run(arguments);
    ASSERT_TRUE(first.Ended) << first.Out << first.Error;
    EXPECT_EQ(first.Code, 0u) << first.Out << first.Error;
    const std::vector<std::string> soak = LinesStartingWith(first.Out, "Soak");
    // YARD is not solid: one spot, one teleport at the start.
    ASSERT_GE(soak.size(), 2u) << first.Out;
    EXPECT_EQ(LinesStartingWith(first.Out, "Soak t "),
              (std::vector<std::string>{"Soak t 0.0: teleport to HALL 5 5 4"}));
    // The level's clock counts its 1/60 s steps, so the 20 s wait ends after 1,200 of them.
    EXPECT_TRUE(std::regex_match(soak.back(), std::regex("Soak end t 20\\.0: arenas 1 \\(HALL\\), objects \\d+, "
                                                         "shots \\d+, hits \\d+, kills \\d+, heals \\d+, "
                                                         "Yelt at -?\\d+ -?\\d+ -?\\d+ \\w+, problems \\d+")))
        << soak.back();
    EXPECT_EQ(first.Out.find("Unhandled exception"), std::string::npos) << first.Out;

    const Tests::ProgramResult second = Run(arguments);
    ASSERT_TRUE(second.Ended) << second.Out << second.Error;
    EXPECT_EQ(second.Code, 0u) << second.Out << second.Error;
    EXPECT_EQ(LinesStartingWith(second.Out, "Soak"), soak);
}

TEST_F(SoakProgramTests, AMenuSoakRunPressesThroughTheScreensWithoutAnEscapingException) {
    const Tests::ProgramResult result = Run({"--menu", "--soak=7", "--screenshot=m.bmp", "--wait=30", "--mute"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Out.find("Unhandled exception"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Error.find("Unhandled exception"), std::string::npos) << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
}

} // namespace
} // namespace Qor
