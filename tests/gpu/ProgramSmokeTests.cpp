// The program itself on synthetic data: a copy of it is started in the test's tree (so that its
// program folder is there too) under this test's X server on software Vulkan, with the user
// folder, the application-data folders and the temporary folder in the tree as well.

#include "formats/data/QorData.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include "ProgramProcess.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PlayerAnimations.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace Qor {
namespace {

constexpr std::int32_t TimeLimitMs = 20000;

using Tests::ProgramResult;

class ProgramSmokeTests : public ::testing::Test {
protected:
    ProgramSmokeTests()
        : m_data("QOR_DATA_DIR", data.Root().c_str()), m_user("QOR_USER_DIR", (tree / "user").c_str()),
          m_beta("QOR_BETA_DIR", nullptr), m_roaming("XDG_DATA_HOME", (tree / "roaming").c_str()),
          m_local("XDG_STATE_HOME", (tree / "local").c_str()), m_temp("TMPDIR", (tree / "tmp").c_str()) {
        {
            // The level screen draws the player, so the level carries his animations.
            Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
            for (auto& entry : Tests::PlayerAnimations())
                level.Sprites.push_back(std::move(entry));
            data.Level(level);
        }
        // The main menu's archives, and the statistics archive of the briefing it leads to.
        data.MenuArchives();
        Directory::CreateDirectory(tree / "program");
        Directory::CreateDirectory(tree / "work");
        Directory::CreateDirectory(tree / "tmp");
        File::Copy(QOR_PROGRAM, program, false);
        ::chmod(program.c_str(), 0755);
    }

    // Runs the program copy to its end (killed after the time limit) in the work folder.
    ProgramResult Run(const std::vector<std::string>& arguments) {
        return Tests::RunProgramProcess(program, arguments, tree / "work", TimeLimitMs);
    }

    std::string User(std::string_view name) const { return Path::Combine(tree / "user", name); }

    Tests::TempFolder tree;
    Tests::DataFolderBuilder data;
    std::string program = tree / "program/qor";

private:
    Tests::ScopedEnvironmentVariable m_data;
    Tests::ScopedEnvironmentVariable m_user;
    Tests::ScopedEnvironmentVariable m_beta;
    Tests::ScopedEnvironmentVariable m_roaming;
    Tests::ScopedEnvironmentVariable m_local;
    Tests::ScopedEnvironmentVariable m_temp;
};

TEST_F(ProgramSmokeTests, MenuRunEndsOnBackAndYesWithItsLogAndWithoutTheAutosave) {
    Directory::CreateDirectory(User("saves"));
    File::WriteAllText(User("saves/LASTGAME.sav"), "{}");
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result = Run({"--menu", "--press=Menu.Back@1,Menu.Accept@2"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    ASSERT_TRUE(File::Exists(User("qor.log")));
    const std::string log = File::ReadAllText(User("qor.log"));
    EXPECT_EQ(log.rfind("QOR SDL ", 0), 0u) << log;
    EXPECT_NE(log.find("\nGPU: "), std::string::npos) << log;
    // The start-up report in its order, then the display state with the first frame.
    const std::size_t gpu = log.find("\nGPU: ");
    const std::size_t look = log.find("\nLook: Original, mods: none\n");
    const std::size_t display = log.find("\nDisplay: ");
    const std::size_t layout = log.find("\nLayout: ");
    EXPECT_NE(look, std::string::npos) << log;
    EXPECT_LT(gpu, look) << log;
    EXPECT_LT(look, display) << log;
    EXPECT_NE(layout, std::string::npos) << log;
    EXPECT_EQ(layout, log.find('\n', display + 1)) << "the layout line follows the display line: " << log;
    EXPECT_FALSE(File::Exists(User("saves/LASTGAME.sav")));
    EXPECT_FALSE(File::Exists(User("settings.cfg")));
    // Nothing beside the program: the user folder was named.
    EXPECT_EQ(Directory::GetFiles(tree / "program"), std::vector<std::string>{program});
}

TEST_F(ProgramSmokeTests, UnknownGpuBackendIsReportedAndTheSettingsBackendStarts) {
    const ProgramResult result = Run({"--gpu=opengl", "--menu", "--press=Menu.Back@0.2,Menu.Accept@0.4"});
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Error.find("--gpu=opengl: d3d12, vulkan, metal or auto; using the settings'\n"),
              std::string::npos)
        << result.Error;
    EXPECT_NE(result.Out.find("\nGPU: "), std::string::npos) << result.Out;
}

TEST_F(ProgramSmokeTests, ScreenshotThatCannotBeWrittenIsReportedAndTheRunEnds) {
    // A folder that is a regular file: the write fails even for root.
    File::WriteAllText(tree / "work/f", "x");
    const ProgramResult result = Run({"--menu", "--screenshot=f/s.bmp", "--wait=1"});
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Out.find("Not saved f/s.bmp: "), std::string::npos) << result.Out;
    // The main menu's "Saved Game" row is logged with its page; no picture is.
    EXPECT_EQ(result.Out.find("Saved f/s.bmp"), std::string::npos) << result.Out;
}

TEST_F(ProgramSmokeTests, ModFilterRunsTheLevelWithOnlyTheNamedModsAndKeepsTheSettingsFile) {
    Directory::CreateDirectory(User("mods/castle"));
    Directory::CreateDirectory(User("mods/other"));
    Directory::CreateDirectory(tree / "work/out");
    // Without the filter only "other" would be on.
    const std::string settings = "mod.castle=Off\nmod.other=On\n";
    File::WriteAllText(User("settings.cfg"), settings);
    const ProgramResult result = Run({"--enhanced", "--mod=castle,nosuch", "--level=3", "--frames=out,1,1", "--mute"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Error.find("No mod nosuch in " + User("mods") + "\n"), std::string::npos) << result.Error;
    EXPECT_NE(result.Out.find("\nLook: Enhanced, mods: castle\n"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("\nMods: mods 1: 0 images, 0 models; textures "), std::string::npos) << result.Out;
    EXPECT_EQ(File::ReadAllText(User("settings.cfg")), settings);
}

TEST_F(ProgramSmokeTests, DeviceFailureEndsTheProcessThroughTheTerminateHandlerIntoTheLog) {
    // No X server to open the window on.
    Tests::ScopedEnvironmentVariable display("DISPLAY", nullptr);
    Tests::ScopedEnvironmentVariable driver("SDL_VIDEO_DRIVER", "x11");
    const ProgramResult result = Run({"--menu"});
    ASSERT_TRUE(result.Ended);
    EXPECT_NE(result.Code, 0u);
    // The line names what failed: the window's video driver.
    EXPECT_NE(result.Error.find("Unhandled exception: SDL_Init: "), std::string::npos) << result.Error;
    EXPECT_NE(File::ReadAllText(User("qor.log")).find("Unhandled exception: SDL_Init: "), std::string::npos);
}

// Command lines that a new user typed, each with the first screen it must open (a line of the
// log) and whether a level may be loaded: a wait ends the run after its time whatever else is
// given, and a page of the menu opens the menu, also for a picture of it.
struct CommandLineCase {
    const char* Label;
    std::vector<std::string> Arguments;
    std::string Shows;
    bool Level;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.Label; }

class ProgramCommandLineTests : public ProgramSmokeTests, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(ProgramCommandLineTests, TheRunOpensItsScreenAndEndsAfterItsWait) {
    const CommandLineCase& c = GetParam();
    std::vector<std::string> arguments = c.Arguments;
    arguments.insert(arguments.end(), {"--hidden", "--mute"});
    const ProgramResult result = Run(arguments);
    ASSERT_TRUE(result.Ended) << "the run did not end:\n" << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Out.find(c.Shows), std::string::npos) << result.Out << result.Error;
    EXPECT_EQ(result.Out.find("\nLevel ") != std::string::npos, c.Level) << result.Out;
    EXPECT_EQ(result.Error.find("Unhandled exception"), std::string::npos) << result.Error;
}

INSTANTIATE_TEST_SUITE_P(
    NewUser, ProgramCommandLineTests,
    ::testing::Values(
        CommandLineCase{"MenuWithAWait", {"--menu", "--wait=1"}, "\nMenu: New Game | ", false},
        CommandLineCase{"MenuWithAWaitAndPresses", {"--menu", "--wait=1", "--press=Menu.Down@0.5"}, "\nMenu: ", false},
        CommandLineCase{"OptionsWithAWait", {"--options", "--wait=1"}, "\nMenu: Display | Graphics | ", false},
        CommandLineCase{"OptionsPicture", {"--options", "--screenshot=o.bmp", "--wait=1"}, "\nSaved o.bmp\n", false},
        CommandLineCase{"OptionsPageShown", {"--options", "--screenshot=o.bmp", "--wait=1"},
                        "\nMenu: Display | Graphics | ", false},
        CommandLineCase{"ControlsPicture", {"--controls", "--screenshot=c.bmp", "--wait=1"}, "\nSaved c.bmp\n", false},
        CommandLineCase{"GamepadPicture", {"--gamepad", "--screenshot=g.bmp", "--wait=1"}, "\nSaved g.bmp\n", false},
        CommandLineCase{"LevelWithAWait", {"--level=3", "--wait=1"}, "\nLevel 3: ", true},
        CommandLineCase{"LevelPictureWithoutTheMenu", {"--screenshot=l.bmp", "--level=3", "--wait=1"},
                        "\nSaved l.bmp\n", true},
        CommandLineCase{"LevelPictureWithThePauseMenuOpen",
                        {"--level=3", "--press=Menu.Back@1", "--screenshot=p.bmp", "--wait=2"}, "\nSaved p.bmp\n",
                        true}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.Label); });

std::int64_t NumberAfter(const std::string& text, std::string_view label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + label.size()));
}

TEST_F(ProgramSmokeTests, PerfRunReportsItsMeasurementAtExit) {
    const ProgramResult result = Run({"--level=3", "--perf=0.5", "--screenshot=s.bmp", "--wait=3", "--mute"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    std::vector<std::string> perf;
    for (std::size_t at = result.Out.find("Perf: "); at != std::string::npos; at = result.Out.find("Perf: ", at + 1)) {
        perf.push_back(result.Out.substr(at, result.Out.find('\n', at) - at));
    }
    ASSERT_EQ(perf.size(), 3u) << result.Out;
    EXPECT_GT(NumberAfter(perf[0], "Perf: "), 0) << perf[0];
    EXPECT_GT(NumberAfter(perf[1], "draw calls "), 0) << perf[1];
    EXPECT_GT(NumberAfter(perf[2], "Perf: load "), 0) << perf[2];
}

TEST_F(ProgramSmokeTests, PerfWithoutANumberStopsAtTheOptions) {
    const ProgramResult result = Run({"--perf=x"});
    ASSERT_TRUE(result.Ended);
    EXPECT_NE((result.Out + result.Error).find("Not a number: 'x'"), std::string::npos) << result.Out << result.Error;
}

TEST_F(ProgramSmokeTests, MissingSavedGameIsReportedAndTheRunEndsWithZero) {
    const ProgramResult result = Run({"--load=missing"});
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Error.find("No saved game missing\n"), std::string::npos) << result.Error;
}

// The place the first of the four lines after the echo of "pos" names: level, arena and x y z.
struct ReportedPlace {
    std::string Level;
    std::string Arena;
    std::array<float, 3> Position{};
};

// The four lines that follow the echo in the log, or none.
std::vector<std::string> PositionLines(const std::string& log, const std::string& echo) {
    const std::size_t at = log.find(echo + "\n");
    if (at == std::string::npos) {
        return {};
    }
    std::vector<std::string> lines = String::Split(log.substr(at + echo.size() + 1), '\n');
    lines.resize(std::min<std::size_t>(lines.size(), 4));
    return lines;
}

ReportedPlace PlaceOf(const std::string& line) {
    // "level {} arena {} at {} {} {} yaw {}"
    const std::vector<std::string> words = String::Split(line, ' ');
    EXPECT_EQ(words.size(), 10u) << line;
    ReportedPlace place;
    if (words.size() == 10) {
        place.Level = words[1];
        place.Arena = words[3];
        for (std::size_t i = 0; i < 3; ++i) {
            place.Position[i] = Single::Parse(words[5 + i]);
        }
    }
    return place;
}

TEST_F(ProgramSmokeTests, ConsoleLinePrintsThePositionAndItsCommandLineStartsThere) {
    // The line waits a second of level time, so that the player has landed whatever the frame times.
    const ProgramResult first = Run({"--level=3", "--console=pos; quit", "--delay=1", "--mute"});
    ASSERT_TRUE(first.Ended) << first.Out << first.Error;
    EXPECT_EQ(first.Code, 0u) << first.Out << first.Error;
    const std::vector<std::string> lines = PositionLines(File::ReadAllText(User("qor.log")), "] pos; quit");
    ASSERT_EQ(lines.size(), 4u) << File::ReadAllText(User("qor.log"));
    const ReportedPlace before = PlaceOf(lines[0]);
    EXPECT_EQ(before.Level, "3");
    EXPECT_EQ(lines[1].rfind("--level=3 --at=", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("--level=3 --teleport=" + before.Arena + ",", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("--level=3 --console=\"tp " + before.Arena + " ", 0), 0u) << lines[3];

    std::vector<std::string> arguments = String::Split(lines[1], ' ');
    arguments.push_back("--console=pos; quit");
    arguments.push_back("--delay=1");
    arguments.push_back("--mute");
    const ProgramResult second = Run(arguments);
    ASSERT_TRUE(second.Ended) << second.Out << second.Error;
    EXPECT_EQ(second.Code, 0u) << second.Out << second.Error;
    const std::vector<std::string> again = PositionLines(File::ReadAllText(User("qor.log")), "] pos; quit");
    ASSERT_EQ(again.size(), 4u) << File::ReadAllText(User("qor.log"));
    const ReportedPlace after = PlaceOf(again[0]);
    EXPECT_EQ(after.Level, before.Level);
    EXPECT_EQ(after.Arena, before.Arena);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(after.Position[i], before.Position[i], 0.1f) << again[0] << " / " << lines[0];
    }
}

TEST_F(ProgramSmokeTests, ConsoleLineWaitsForTheLevelToStart) {
    Directory::CreateDirectory(tree / "work/out");
    const ProgramResult result = Run({"--level=3", "--console=god", "--frames=out,2,30", "--mute"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Out.find("] god\ngod on\n"), std::string::npos) << result.Out;
}

// Saves nested 100,000 deep, a mod whose 3 GiB (sparse) mod.txt is refused, a mod with a
// backslash name and a link out of its folder, and an HD manifest with lines that do not read:
// the program starts, lists the other save and every mod, and quits from its menu.
TEST_F(ProgramSmokeTests, HostileSavesModsAndManifestLeaveTheStartAndTheListsWhole) {
    const std::string nested = std::string(100'000, '[') + std::string(100'000, ']');
    Directory::CreateDirectory(User("saves"));
    File::WriteAllText(User("saves/LASTGAME.sav"), R"({"level":4,"snapshot":{"a":)" + nested + "}}");
    File::WriteAllText(User("saves/DEEP.sav"), R"({"level":5,"snapshot":{"a":)" + nested + "}}");
    File::WriteAllText(User("saves/GOOD.sav"), R"({"type":3,"level":4})");
    Directory::CreateDirectory(User("mods/big"));
    File::WriteAllText(User("mods/big/mod.txt"), "name=Big\n");
    ASSERT_EQ(::truncate(User("mods/big/mod.txt").c_str(), 3LL << 30), 0);
    Directory::CreateDirectory(User("mods/links/textures/a"));
    File::WriteAllText(User("mods/links/textures/a/b.png"), "png");
    File::WriteAllText(User("mods/links/mod.txt"), "name=Links\n");
    const std::string backslash = User("mods/links/textures") + "/a\\b.png";
    ASSERT_EQ(::symlink(User("saves/GOOD.sav").c_str(), User("mods/links/textures/out.png").c_str()), 0);
    if (FILE* file = std::fopen(backslash.c_str(), "w")) {
        std::fclose(file);
    }
    Directory::CreateDirectory(User("mods/hd-textures"));
    const std::string manifest = "format=1\r\nmodel=realesrgan-x4plus\r\nscale=2\r\n"
                                 "0123456789abcdef 3 A=B 8 8 1 textures/a.png\r\n"
                                 "0123456789abcde\r 3 A 8 8 1 textures/b.png\r\n";
    File::WriteAllText(User("mods/hd-textures/manifest.txt"), manifest);

    // Saved games, Back, then Quit and Yes.
    const ProgramResult result = Run({"--menu", "--press=Menu.Down@1,Menu.Down@1.3,Menu.Accept@1.6,Menu.Down@2,"
                                                "Menu.Accept@2.3,Menu.Back@2.7,Menu.Accept@3.1"});
    ASSERT_TRUE(result.Ended) << result.Out << result.Error;
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Out.find("Look: Original, mods: big, hd-textures, links\n"), std::string::npos) << result.Out;
    EXPECT_NE(result.Error.find("Mod big: mod.txt is too large\n"), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find("Saved game DEEP: nested deeper than 256 levels, not read\n"), std::string::npos)
        << result.Error;
    EXPECT_NE(result.Out.find("DEEP  (Invalid) | GOOD  (Level "), std::string::npos) << result.Out;
    EXPECT_EQ(File::ReadAllText(User("mods/hd-textures/manifest.txt")), manifest) << "the manifest is left alone";
}

} // namespace
} // namespace Qor
