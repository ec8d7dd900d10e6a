// The program on the demo campaign, as a newcomer plays it: its main menu and its options page
// show readable text (golden frames), every level's first frames show the level and the HUD (for
// levels 3 and 7 golden frames), a level's frame capture and each fall draw a whole picture, a
// save made in a level loads at the same place, and a run driven by scripted presses goes from
// the title through New Game, the briefing and the free fall into the campaign's first level,
// walks, opens and leaves the pause menu and ends well. Every folder the program touches is in
// the test's tree; the demo itself is shared and only read.

#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Palette.h"
#include "game/run/LevelOrder.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include "demo/DemoData.h"
#include "demogpu/DemoProgramTree.h"
#include "gpu/GoldenPicture.h"
#include "gpu/ProgramProcess.h"

#include "fixtures/PilImage.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Qor {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

class DemoProgramTests : public Tests::DemoProgramTree {};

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

// A frame whose meaning is that something was drawn: at least a fifth of its pixels differ from
// the clear colour (black) and it has at least 50 colours.
void ExpectDrawn(const Tests::PilImage& image) {
    ASSERT_TRUE(image.Ok) << image.Output;
    std::set<Rgb> colours;
    std::size_t drawn = 0;
    for (std::size_t i = 0; i + 2 < image.Rgb.size(); i += 3) {
        colours.insert({image.Rgb[i], image.Rgb[i + 1], image.Rgb[i + 2]});
        drawn += image.Rgb[i] != 0 || image.Rgb[i + 1] != 0 || image.Rgb[i + 2] != 0 ? 1 : 0;
    }
    const std::size_t pixels = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
    EXPECT_GE(drawn * 5, pixels) << drawn << " of " << pixels << " pixels drawn";
    EXPECT_GE(colours.size(), 50u);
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

TEST_F(DemoProgramTests, OptionsPageShowsItsRowsInReadableText) {
    // The page a new user asks for, past the intro splash (10 s) to the title picture.
    const Tests::ProgramResult result =
        Run({"--options", "--size=640x480", "--fps=10", "--screenshot=options.bmp", "--wait=12"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Out.find("\nMenu: Display | Graphics | 3D Stereo | Audio | "), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("\nLevel "), std::string::npos) << "no level was loaded:\n" << result.Out;
    const Tests::PilImage image = Picture("options.bmp");
    ASSERT_TRUE(image.Ok) << image.Output;
    Tests::ExpectGoldenPicture(image, "demo_options", 8, image.Width * image.Height / 200);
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
    // The first frame of the campaign's first level and of level 3, each with its HUD.
    if (level == 3 || level == 7) {
        const Tests::PilImage first = Picture("out/frame000.bmp");
        Tests::ExpectGoldenPicture(first, fmt::format("demo_level{}_first_frame", level), 8,
                                   first.Width * first.Height / 200);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, DemoLevelFrameTests, ::testing::Values(3, 4, 5, 6, 7, 8));

TEST_F(DemoProgramTests, LevelCaptureWritesItsFramesAndEnds) {
    const Tests::ProgramResult result = Run({"--level=3", "--frames=out,2,1", "--size=320x240"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    for (const std::string name : {"out/frame000.bmp", "out/frame001.bmp"}) {
        SCOPED_TRACE(name);
        ExpectDrawn(Picture(name));
    }
    EXPECT_FALSE(File::Exists(tree / "work/out/frame002.bmp"));
}

class DemoFallProgramTests : public DemoProgramTests, public ::testing::WithParamInterface<std::int32_t> {};

// The fall before each of the first five levels of the play order, as a run through the menus
// and a briefing reaches it: each finds its files, plays past its intro and writes its picture.
TEST_P(DemoFallProgramTests, TheFallPlaysAndTheRunEndsWithItsPicture) {
    const std::int32_t index = GetParam();
    const std::int32_t level = Game::Flow::LevelOrder::Levels[static_cast<std::size_t>(index)];
    // Ten frames a second for eight seconds take the fall past its five-second intro, after which
    // --profile traces it.
    const Tests::ProgramResult result = Run({fmt::format("--fall={}", level), "--screenshot=fall.bmp", "--wait=8",
                                             "--fps=10", "--size=320x240", "--profile"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_EQ(result.Error, "");
    EXPECT_NE(result.Out.find(fmt::format("\nFall: index {} difficulty ", index)), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("\nFall t "), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("\nSaved fall.bmp\n"), std::string::npos) << result.Out;
    const Tests::PilImage image = Picture("fall.bmp");
    EXPECT_EQ(image.Width, 320);
    // The level picture, the speed lines, the player and the HUD.
    ExpectDrawn(image);
}

INSTANTIATE_TEST_SUITE_P(FirstFiveLevels, DemoFallProgramTests, ::testing::Values(0, 1, 2, 3, 4));

// The player's position that the status line after a capture names ("Yelt at X Y Z yaw ...").
std::array<float, 3> StatusPosition(const std::string& out) {
    const std::string label = "\nYelt at ";
    const std::size_t at = out.rfind(label);
    EXPECT_NE(at, std::string::npos) << out;
    if (at == std::string::npos) {
        return {};
    }
    const std::vector<std::string> words = String::Split(out.substr(at + label.size(), 64), ' ');
    EXPECT_GE(words.size(), 3u) << out;
    std::array<float, 3> position{};
    for (std::size_t i = 0; i < 3 && i < words.size(); ++i) {
        position[i] = Single::Parse(words[i]);
    }
    return position;
}

TEST_F(DemoProgramTests, ASaveInALevelLoadsAtThePlaceItWasMade) {
    // The campaign's first level: two seconds' walk from its start, then the quick-save key; the
    // save-name prompt opens on the name entry with the level's position in the order, which
    // Accept saves. The player stands still from then on.
    const std::int32_t level = Game::Flow::LevelOrder::Levels.front();
    const Tests::ProgramResult saved =
        Run({fmt::format("--level={}", level), "--size=320x240", "--fps=10", "--walk=2",
             "--press=QuickSave@4,Menu.Accept@5", "--screenshot=saved.bmp", "--wait=7"});
    ASSERT_TRUE(saved.Ended) << saved.Out << saved.Error;
    ASSERT_EQ(saved.Code, 0u) << saved.Out << saved.Error;
    ASSERT_NE(saved.Out.find(fmt::format("\nSaved game 1: level {}\n", level)), std::string::npos) << saved.Out;
    const std::string file = tree / "user/saves/1.sav";
    ASSERT_TRUE(File::Exists(file));
    const nlohmann::json save = nlohmann::json::parse(File::ReadAllText(file));
    EXPECT_EQ(save.at("type"), 1003);
    EXPECT_EQ(save.at("level"), level);
    const nlohmann::json& place = save.at("snapshot").at("yelt").at("position");
    ASSERT_EQ(place.size(), 3u) << place;
    const std::array<float, 3> atSave = {place[0].get<float>(), place[1].get<float>(), place[2].get<float>()};
    const std::array<float, 3> afterSave = StatusPosition(saved.Out);
    // The walk took the player well away from the level's start, so a load at the start is seen.
    const auto description =
        Formats::Dti::Read(Tests::DemoFile(fmt::format("TRAVERSE/LEVEL{}/LEVEL{}.DTI", level, level)));
    const Vector3 start = description->StartPosition;
    EXPECT_GT(std::hypot(atSave[0] - start.X, atSave[1] - start.Y), 5.0f) << place;

    const Tests::ProgramResult loaded =
        Run({"--load=1", "--size=320x240", "--fps=10", "--screenshot=loaded.bmp", "--wait=1"});
    ASSERT_TRUE(loaded.Ended) << loaded.Out << loaded.Error;
    EXPECT_EQ(loaded.Code, 0u) << loaded.Out << loaded.Error;
    EXPECT_NE(loaded.Out.find(fmt::format("\nLoaded game 1: level {}\n", level)), std::string::npos) << loaded.Out;
    const std::array<float, 3> atLoad = StatusPosition(loaded.Out);
    for (std::size_t i = 0; i < 3; ++i) {
        // The status line has two decimals.
        EXPECT_NEAR(atLoad[i], atSave[i], 0.01f) << "coordinate " << i << ":\n" << loaded.Out;
        EXPECT_NEAR(afterSave[i], atSave[i], 0.01f) << "the player stood still after the save:\n" << saved.Out;
    }
    // The frame after the load shows what the frame after the save showed, but for the HUD's
    // message.
    const Tests::PilImage before = Picture("saved.bmp");
    const Tests::PilImage after = Picture("loaded.bmp");
    ASSERT_TRUE(before.Ok && after.Ok) << before.Output << after.Output;
    ASSERT_EQ(before.Rgb.size(), after.Rgb.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 2 < before.Rgb.size(); i += 3) {
        bool differs = false;
        for (std::size_t c = 0; c < 3; ++c) {
            differs = differs || std::abs(before.Rgb[i + c] - after.Rgb[i + c]) > 8;
        }
        differing += differs ? 1 : 0;
    }
    EXPECT_LE(differing * 50, before.Rgb.size() / 3) << differing << " pixels differ";
}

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
