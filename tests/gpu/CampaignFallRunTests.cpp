// The program on the synthetic campaign, started on the fall before each of the first five levels
// of the play order, as a run through the menus and a briefing reaches it: each of the fall
// indices 0 to 4 finds its files, plays past its intro and writes its picture, and the run ends
// without an error. Every folder is in the test's tree.

#include "runtime/io/Directory.h"

#include "ProgramProcess.h"

#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PilImage.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <set>
#include <string>
#include <utility>

namespace Qor {
namespace {

constexpr std::int32_t TimeLimitMs = 60000;

TEST(CampaignFallRunTests, EachFallIndexPlaysOnTheCampaignAndTheRunEndsWithItsPicture) {
    Tests::TempFolder tree;
    Tests::DataFolderBuilder data;
    data.Campaign(Tests::Campaign());
    const Tests::ScopedEnvironmentVariable dataFolder("QOR_DATA_DIR", data.Root().c_str());
    const Tests::ScopedEnvironmentVariable user("QOR_USER_DIR", (tree / "user").c_str());
    const Tests::ScopedEnvironmentVariable roaming("XDG_DATA_HOME", (tree / "roaming").c_str());
    const Tests::ScopedEnvironmentVariable local("XDG_STATE_HOME", (tree / "local").c_str());
    Directory::CreateDirectory(tree / "work");

    // The play order 7, 6, 3, 4, 8: the falls of index 0 to 4. Ten frames a second for six
    // seconds take each fall past its five-second intro, after which --profile traces it.
    const std::array<std::pair<int, int>, 5> falls = {{{7, 0}, {6, 1}, {3, 2}, {4, 3}, {8, 4}}};
    for (const auto& [level, index] : falls) {
        SCOPED_TRACE(level);
        const std::string picture = fmt::format("fall{}.bmp", index);
        const Tests::ProgramResult result = Tests::RunProgramProcess(
            QOR_PROGRAM,
            {fmt::format("--fall={}", level), "--screenshot=" + picture, "--wait=6", "--fps=10", "--hidden",
             "--size=320x240", "--profile", "--mute"},
            tree / "work", TimeLimitMs);
        ASSERT_TRUE(result.Ended) << result.Out << result.Error;
        EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
        EXPECT_EQ(result.Error, "");
        EXPECT_NE(result.Out.find(fmt::format("\nFall: index {} difficulty ", index)), std::string::npos)
            << result.Out;
        EXPECT_NE(result.Out.find("\nFall t "), std::string::npos) << result.Out;
        EXPECT_NE(result.Out.find("\nSaved " + picture + "\n"), std::string::npos) << result.Out;
        const Tests::PilImage image = Tests::ReadWithPil(tree / ("work/" + picture));
        ASSERT_TRUE(image.Ok) << image.Output;
        EXPECT_EQ(image.Width, 320);
        // The fall drew its level picture, speed lines and HUD, not only its clear colour.
        std::set<std::array<std::uint8_t, 3>> colours;
        for (std::size_t i = 0; i + 2 < image.Rgb.size(); i += 3) {
            colours.insert({image.Rgb[i], image.Rgb[i + 1], image.Rgb[i + 2]});
        }
        EXPECT_GE(colours.size(), 16u);
    }
}

} // namespace
} // namespace Qor
