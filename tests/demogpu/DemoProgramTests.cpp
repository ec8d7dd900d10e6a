// The program on the demo campaign, as a newcomer plays it: its main menu shows readable text
// (a golden frame), every level's first frames show the level and the HUD, and a run driven by
// scripted presses goes from the title through New Game, the briefing and the free fall into the
// campaign's first level, walks, opens and leaves the pause menu and ends well. Every folder the
// program touches is in the test's tree; the demo itself is shared and only read.

#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Palette.h"
#include "game/run/LevelOrder.h"
#include "runtime/io/Directory.h"

#include "demo/DemoData.h"
#include "gpu/GoldenPicture.h"
#include "gpu/ProgramProcess.h"

#include "fixtures/PilImage.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace Qor {
namespace {

constexpr std::int32_t TimeLimitMs = 280000;
using Rgb = std::array<std::uint8_t, 3>;

class DemoProgramTests : public ::testing::Test {
protected:
    DemoProgramTests()
        : m_data("QOR_DATA_DIR", Tests::DemoDataFolder().c_str()), m_user("QOR_USER_DIR", (tree / "user").c_str()),
          m_roaming("XDG_DATA_HOME", (tree / "roaming").c_str()), m_local("XDG_STATE_HOME", (tree / "local").c_str()),
          m_temp("TMPDIR", (tree / "tmp").c_str()) {
        Directory::CreateDirectory(tree / "work/out");
        Directory::CreateDirectory(tree / "tmp");
    }

    Tests::ProgramResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--hidden", "--mute"});
        return Tests::RunProgramProcess(QOR_PROGRAM, arguments, tree / "work", TimeLimitMs);
    }

    Tests::PilImage Picture(const std::string& name) const { return Tests::ReadWithPil(tree / ("work/" + name)); }

    Tests::TempFolder tree;

private:
    Tests::ScopedEnvironmentVariable m_data;
    Tests::ScopedEnvironmentVariable m_user;
    Tests::ScopedEnvironmentVariable m_roaming;
    Tests::ScopedEnvironmentVariable m_local;
    Tests::ScopedEnvironmentVariable m_temp;
};

bool Near(const Rgb& a, const std::uint8_t* b, int tolerance) {
    for (std::size_t c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > tolerance) {
            return false;
        }
    }
    return true;
}

bool NearAny(const std::set<Rgb>& colours, const std::uint8_t* pixel, int tolerance) {
    return std::any_of(colours.begin(), colours.end(), [&](const Rgb& c) { return Near(c, pixel, tolerance); });
}

// The colours of the palette entries a picture's indices name.
std::set<Rgb> ColoursOf(const Formats::ByteVector& indices, const Formats::Palette& palette) {
    std::set<Rgb> colours;
    for (const std::uint8_t i : std::set<std::uint8_t>(indices.begin(), indices.end())) {
        colours.insert({palette.Colours[i * 4u], palette.Colours[i * 4u + 1], palette.Colours[i * 4u + 2]});
    }
    return colours;
}

struct FrameFacts {
    std::size_t Colours = 0;
    double LevelShare = 0; // of the pixels neither black nor of the sky
    std::size_t HudPixels = 0; // of the status ring's colours in the bottom-right quarter
};

FrameFacts Facts(const Tests::PilImage& image, const std::set<Rgb>& sky, const std::set<Rgb>& ring) {
    FrameFacts facts;
    std::set<Rgb> colours;
    std::size_t level = 0;
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const std::uint8_t* p = &image.Rgb[static_cast<std::size_t>((y * image.Width + x) * 3)];
            colours.insert({p[0], p[1], p[2]});
            const bool black = p[0] < 8 && p[1] < 8 && p[2] < 8;
            if (!black && !NearAny(sky, p, 6)) {
                ++level;
            }
            if (x >= image.Width / 2 && y >= image.Height / 2 && NearAny(ring, p, 3)) {
                ++facts.HudPixels;
            }
        }
    }
    facts.Colours = colours.size();
    facts.LevelShare = static_cast<double>(level) / static_cast<double>(image.Width * image.Height);
    return facts;
}

TEST_F(DemoProgramTests, MainMenuShowsItsItemsInReadableText) {
    // Ten steps a second: the title movie has ended on the title picture after five seconds.
    const Tests::ProgramResult result =
        Run({"--menu", "--size=640x480", "--fps=10", "--screenshot=menu.bmp", "--wait=5"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    const Tests::PilImage image = Picture("menu.bmp");
    ASSERT_TRUE(image.Ok) << image.Output;
    // A small tolerance: the text's edges may fall on other pixels on another driver.
    Tests::ExpectGoldenPicture(image, "demo_main_menu", 8, image.Width * image.Height / 200);
}

TEST_F(DemoProgramTests, BriefingShowsItsTextOverTheMapOfTheFirstLevel) {
    // Back shows the typed text whole at once.
    const Tests::ProgramResult result = Run(
        {"--briefing=7", "--size=640x480", "--fps=10", "--press=Menu.Back@1", "--screenshot=briefing.bmp", "--wait=2"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    const Tests::PilImage image = Picture("briefing.bmp");
    ASSERT_TRUE(image.Ok) << image.Output;
    Tests::ExpectGoldenPicture(image, "demo_briefing", 8, image.Width * image.Height / 200);
}

class DemoLevelFrameTests : public DemoProgramTests, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(DemoLevelFrameTests, FirstFramesShowTheLevelAndTheHud) {
    const std::int32_t level = GetParam();
    const Tests::ProgramResult result =
        Run({fmt::format("--level={}", level), "--frames=out,3,30", "--size=640x480"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    ASSERT_EQ(result.Code, 0u) << result.Out << result.Error;
    // The sky: every colour of the level's panorama and the colours above and below it.
    const auto description =
        Formats::Dti::Read(Tests::DemoFile(fmt::format("TRAVERSE/LEVEL{}/LEVEL{}.DTI", level, level)));
    const auto system = Formats::Fti::Load(Tests::DemoFile("MISC/QORFONT.FTI"))->GetBytes("SYS_PAL");
    const auto palette = Formats::Palette::WithLowColours(description->Palette->Colours, system);
    Formats::ByteVector skyIndices = description->Sky->Pixels;
    skyIndices.push_back(static_cast<std::uint8_t>(description->TopColour));
    skyIndices.push_back(static_cast<std::uint8_t>(description->BottomColour));
    const std::set<Rgb> sky = ColoursOf(skyIndices, *palette);
    const auto sprites = Formats::Bni::Load(Tests::DemoFile("TRAVERSE/TRAVSPRT.BNI"));
    Formats::ByteVector ringIndices = sprites->GetTexture("SC_STAT")->Pixels;
    ringIndices.erase(std::remove(ringIndices.begin(), ringIndices.end(), 0), ringIndices.end());
    const std::set<Rgb> ring = ColoursOf(ringIndices, *palette);
    for (const std::string name : {"out/frame000.bmp", "out/frame002.bmp"}) {
        SCOPED_TRACE(name);
        const Tests::PilImage image = Picture(name);
        ASSERT_TRUE(image.Ok) << image.Output;
        const FrameFacts facts = Facts(image, sky, ring);
        EXPECT_GE(facts.Colours, 50u);
        EXPECT_GE(facts.LevelShare, 0.4);
        EXPECT_GE(facts.HudPixels, 100u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, DemoLevelFrameTests, ::testing::Values(3, 4, 5, 6, 7, 8));

TEST_F(DemoProgramTests, NewGameGoesThroughTheBriefingAndTheFallIntoTheFirstLevelAndItsPauseMenu) {
    // Ten steps a second of game time whatever the machine: New Game; the briefing's text shown
    // whole (Back) and the page left; the fall's 33 seconds; the level, ten seconds' walk forward
    // from its start; the pause menu opened and left again.
    const Tests::ProgramResult result = Run({"--menu", "--size=320x240", "--fps=10", "--walk=10",
                                             "--press=Menu.Accept@1,Menu.Back@3,Menu.Accept@4,Menu.Back@58,"
                                             "Menu.Back@60",
                                             "--screenshot=end.bmp", "--wait=62"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_EQ(result.Error, "");
    const std::vector<std::string> steps = {"\nStatistics: Briefing\n", "\nFall: index 0 ", "\nFall ended t 33.0 ",
                                            "\nLevel starts with the fall's health ", "\nMenu: Resume | "};
    std::size_t at = 0;
    for (const std::string& step : steps) {
        const std::size_t found = result.Out.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " after " << at << ":\n" << result.Out;
        at = found;
    }
    const std::int32_t first = Game::Flow::LevelOrder::Levels.front();
    EXPECT_NE(result.Out.find(fmt::format("\nLevel {}: 1 arenas, ", first)), std::string::npos) << result.Out;
    const Tests::PilImage image = Picture("end.bmp");
    ASSERT_TRUE(image.Ok) << image.Output;
    std::set<Rgb> colours;
    for (std::size_t i = 0; i + 2 < image.Rgb.size(); i += 3) {
        colours.insert({image.Rgb[i], image.Rgb[i + 1], image.Rgb[i + 2]});
    }
    EXPECT_GE(colours.size(), 50u) << "the level again, without the pause menu";
}

} // namespace
} // namespace Qor
