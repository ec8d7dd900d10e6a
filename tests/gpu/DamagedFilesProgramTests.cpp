// The program on the synthetic campaign with one of its files missing or damaged: for every file
// a new game reads from the main menu to the first level of the play order, the run ends with 0
// or 1, never by a signal, names the file on the console and in "qor.log", and leaves the
// settings and the saved games as they were. A level that cannot start lands on the main menu,
// which shows the line and quits on Back. Each case runs in a tree of its own: a link to the
// program (its folder is the user folder, and its paths file names the data folder), the data
// and the work folder; the cases run side by side.

#include "formats/data/QorData.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "ProgramProcess.h"

#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/PilImage.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Qor {
namespace {

using Authoring::Bytes;

constexpr std::int32_t TimeLimitMs = 90000;
constexpr unsigned Workers = 6;

constexpr std::string_view SettingsText = "gore=1\nmaster_volume=70\n";
constexpr std::string_view SaveText = R"({"type":3,"level":4,"health":100,"deaths":2,"strike_used":false,"time":"2020-01-01T00:00:00"})";
constexpr std::string_view DataNotFound = "QOR data not found";

// How a run reaches the file: a level's with --level, the others from the main menu, through a
// new game's briefing and on into its fall.
enum class Reach { Level, Menu, Briefing, Fall };

struct GameFile {
    std::string Relative;
    std::size_t CountAt; // a count (or, for the DTI and the picture, a size) in the header
    Reach Way;
    // The damages the game lives with by its own rules, so that the run goes on to its end: a
    // level without its loading picture (or one of colours only), sounds that no longer decode.
    std::vector<std::string> Tolerated = {};
};

constexpr const char* Missing = "missing";
constexpr const char* CutToHalf = "cut to half";
constexpr const char* CutTo16 = "cut to 16 bytes";
constexpr const char* CountSet = "count 0x7FFFFFFF";

// The first level of the play order is 7, whose fall is FALL3D_1.
const std::vector<GameFile>& NewGameFiles() {
    static const std::vector<GameFile> files = {
        {"TRAVERSE/TRAVSPRT.BNI", 4, Reach::Level}, // also marks the data folder
        {"MISC/QORFONT.FTI", 4, Reach::Menu},
        {"MISC/OPTIONS.BNI", 4, Reach::Menu},
        {"MISC/STATS.BNI", 4, Reach::Briefing},
        {"FALL3D/FALL3D.BNI", 4, Reach::Fall}, // with the fall's palettes
        {"FALL3D/FALL3D_1.MTI", 20, Reach::Fall},
        {"FALL3D/FALL3D.SNI", 20, Reach::Fall, {CutToHalf}},
        {"MISC/LOAD_7.LBB", 768, Reach::Level, {Missing, CutToHalf, CutTo16}},
        {"TRAVERSE/LEVEL7/LEVEL7.DTI", 20, Reach::Level},
        {"TRAVERSE/LEVEL7/LEVEL7O.MTO", 20, Reach::Level},
        {"TRAVERSE/LEVEL7/LEVEL7S.MTI", 20, Reach::Level},
        {"TRAVERSE/LEVEL7/LEVEL7.CMI", 20, Reach::Level},
        {"TRAVERSE/LEVEL7/LEVEL7S.SNI", 20, Reach::Level, {CutToHalf}},
        {"TRAVERSE/LEVEL7/LEVEL7O.SNI", 20, Reach::Level},
        {"TRAVERSE/TRAVERSE.SNI", 20, Reach::Level, {CutToHalf}},
    };
    return files;
}

struct Damage {
    const char* Name;
    // The damaged bytes; none removes the file.
    std::function<std::optional<Bytes>(Bytes, std::size_t countAt)> Apply;
};

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {Missing, [](Bytes, std::size_t) -> std::optional<Bytes> { return std::nullopt; }},
        {CutToHalf,
         [](Bytes bytes, std::size_t) -> std::optional<Bytes> {
             bytes.resize(bytes.size() / 2);
             return bytes;
         }},
        {CutTo16,
         [](Bytes bytes, std::size_t) -> std::optional<Bytes> {
             bytes.resize(std::min<std::size_t>(bytes.size(), 16));
             return bytes;
         }},
        {CountSet,
         [](Bytes bytes, std::size_t at) -> std::optional<Bytes> {
             bytes.resize(std::max(bytes.size(), at + 4));
             const Bytes count = {0xFF, 0xFF, 0xFF, 0x7F};
             std::copy(count.begin(), count.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
             return bytes;
         }},
    };
    return damages;
}

// The presses and the arguments of each reach. Ten frames a second in game time; the run ends
// with its picture after the wait unless Back and Yes on the main menu quit it first.
std::vector<std::string> ArgumentsFor(Reach way) {
    std::vector<std::string> arguments = {"--hidden", "--size=320x240", "--mute", "--fps=10"};
    switch (way) {
    case Reach::Level:
        arguments.push_back("--level=7");
        arguments.push_back("--press=Menu.Back@1,Menu.Accept@1.5");
        break;
    case Reach::Menu:
        arguments.push_back("--menu");
        arguments.push_back("--press=Menu.Back@1,Menu.Accept@1.5");
        break;
    case Reach::Briefing:
        // New Game, then the briefing fails and its main menu quits.
        arguments.push_back("--menu");
        arguments.push_back("--press=Menu.Accept@1,Menu.Back@3,Menu.Accept@3.5");
        break;
    case Reach::Fall:
        // New Game, past the briefing's pages into the fall, which fails, then its main menu quits.
        arguments.push_back("--menu");
        arguments.push_back("--press=Menu.Accept@1,Menu.Accept@2,Menu.Accept@3,Menu.Accept@4,Menu.Accept@5,"
                            "Menu.Back@8,Menu.Accept@8.5");
        break;
    }
    arguments.push_back("--screenshot=end.bmp");
    arguments.push_back("--wait=12");
    return arguments;
}

// One run's tree: the program linked into its own folder (a copy where a link cannot be made),
// its paths file naming the data folder beside it, the settings and a saved game in it.
class RunTree {
public:
    RunTree() {
        data.Campaign(Tests::Campaign());
        Directory::CreateDirectory(tree / "program/saves");
        Directory::CreateDirectory(tree / "work");
        std::error_code error;
        std::filesystem::create_hard_link(QOR_PROGRAM, Program(), error);
        if (error) {
            File::Copy(QOR_PROGRAM, Program(), false);
            ::chmod(Program().c_str(), 0755);
        }
        File::WriteAllText(tree / "program/qor_paths.cfg", fmt::format("[paths]\nqor = {}\n", data.Root()));
        File::WriteAllText(tree / "program/settings.cfg", SettingsText);
        File::WriteAllText(tree / "program/saves/KEEP.sav", SaveText);
    }

    std::string Program() const { return tree / "program/qor"; }
    std::string User(std::string_view name) const { return Path::Combine(tree / "program", name); }
    std::string DataFile(std::string_view relative) const { return Formats::QorData(data.Root()).GetPath(relative); }

    Tests::ProgramResult Run(const std::vector<std::string>& arguments) const {
        return Tests::RunProgramProcess(Program(), arguments, tree / "work", TimeLimitMs);
    }

    // The settings and the saved game still hold their bytes, and no other save was written.
    std::string UserFilesChanged() const {
        std::string changes;
        if (!File::Exists(User("settings.cfg")) || File::ReadAllText(User("settings.cfg")) != SettingsText) {
            changes += "settings.cfg changed; ";
        }
        if (!File::Exists(User("saves/KEEP.sav")) || File::ReadAllText(User("saves/KEEP.sav")) != SaveText) {
            changes += "KEEP.sav changed; ";
        }
        if (Directory::GetFiles(User("saves")).size() != 1) {
            changes += "a save was written; ";
        }
        return changes;
    }

    std::string Log() const { return File::Exists(User("qor.log")) ? File::ReadAllText(User("qor.log")) : ""; }

    Tests::TempFolder tree;
    Tests::DataFolderBuilder data;
};

// The environment every run shares: no data or user folder from outside, the application-data
// folders in the test's tree.
class ProgramEnvironment {
public:
    explicit ProgramEnvironment(const Tests::TempFolder& tree)
        : m_data("QOR_DATA_DIR", nullptr), m_user("QOR_USER_DIR", nullptr), m_beta("QOR_BETA_DIR", nullptr),
          m_roaming("XDG_DATA_HOME", (tree / "roaming").c_str()), m_local("XDG_STATE_HOME", (tree / "local").c_str()) {}

private:
    Tests::ScopedEnvironmentVariable m_data;
    Tests::ScopedEnvironmentVariable m_user;
    Tests::ScopedEnvironmentVariable m_beta;
    Tests::ScopedEnvironmentVariable m_roaming;
    Tests::ScopedEnvironmentVariable m_local;
};

// Runs the jobs on a few threads; each job only fills its own result.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::size_t>(Workers, count); ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++) {
                job(i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

struct CaseResult {
    std::string Label;
    Tests::ProgramResult Result;
    std::string Log;
    std::string UserChanges;
    bool DataFound = true;
};

TEST(DamagedFilesProgramTests, EveryFileOfANewGameMissingOrDamagedEndsTheRunCleanlyAndNamesTheFile) {
    Tests::TempFolder shared;
    const ProgramEnvironment environment(shared);
    struct Case {
        const GameFile* File;
        const Damage* Harm;
    };
    std::vector<Case> cases;
    for (const GameFile& file : NewGameFiles()) {
        for (const Damage& damage : Damages()) {
            cases.push_back({&file, &damage});
        }
    }
    std::vector<CaseResult> results(cases.size());
    RunSideBySide(cases.size(), [&](std::size_t i) {
        const Case& c = cases[i];
        CaseResult& result = results[i];
        result.Label = fmt::format("{} {}", c.File->Relative, c.Harm->Name);
        RunTree run;
        const std::string path = run.DataFile(c.File->Relative);
        if (!File::Exists(path)) {
            result.Label += ": the campaign has no such file";
            return;
        }
        const Bytes original = File::ReadAllBytes(path);
        const std::optional<Bytes> damaged = c.Harm->Apply(original, c.File->CountAt);
        if (damaged == original) {
            result.Label += ": the file is too small to be damaged so";
            return;
        }
        if (damaged) {
            File::WriteAllBytes(path, *damaged);
        } else {
            File::Delete(path);
        }
        result.DataFound = damaged || c.File->Relative != "TRAVERSE/TRAVSPRT.BNI";
        result.Result = run.Run(ArgumentsFor(c.File->Way));
        result.Log = run.Log();
        result.UserChanges = run.UserFilesChanged();
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CaseResult& r = results[i];
        SCOPED_TRACE(r.Label);
        if (r.Label.find(": the ") != std::string::npos) {
            continue;
        }
        const std::string output = r.Result.Out + r.Result.Error;
        ASSERT_TRUE(r.Result.Ended) << output;
        EXPECT_TRUE(r.Result.Code == 0 || r.Result.Code == 1) << "exit " << r.Result.Code << "\n" << output;
        EXPECT_EQ(r.UserChanges, "");
        if (!r.DataFound) {
            // Without its marker the folder holds no game data.
            EXPECT_NE(r.Result.Error.find(DataNotFound), std::string::npos) << output;
            continue;
        }
        const GameFile& file = *cases[i].File;
        const std::string& relative = file.Relative;
        const auto& tolerated = file.Tolerated;
        if (std::find(tolerated.begin(), tolerated.end(), cases[i].Harm->Name) != tolerated.end()) {
            // The run went on to its picture.
            EXPECT_EQ(r.Result.Code, 0u) << output;
            EXPECT_NE(output.find("Saved end.bmp"), std::string::npos) << output;
            continue;
        }
        EXPECT_NE(output.find(relative + ": "), std::string::npos) << output;
        EXPECT_NE(r.Log.find(relative + ": "), std::string::npos) << r.Log;
        EXPECT_EQ(output.find("Unhandled exception"), std::string::npos) << output;
        if (file.Way == Reach::Level) {
            // The main menu took over and quit on Back before the run's picture was due.
            EXPECT_NE(output.find("Could not start level 7: " + relative + ": "), std::string::npos) << output;
            EXPECT_EQ(r.Result.Code, 0u) << output;
            EXPECT_EQ(output.find("Saved end.bmp"), std::string::npos) << output;
        }
    }
}

TEST(DamagedFilesProgramTests, ALevelThatCannotStartShowsItsLineOnTheMainMenu) {
    Tests::TempFolder shared;
    const ProgramEnvironment environment(shared);
    // The same menu with and without the line, one second after it opened: only the line's band
    // at the bottom of the canvas differs.
    const std::vector<std::string> capture = {"--hidden", "--size=320x240", "--mute", "--fps=10", "--wait=1"};
    RunTree plain;
    std::vector<std::string> arguments = capture;
    arguments.insert(arguments.end(), {"--menu", "--screenshot=menu.bmp"});
    const Tests::ProgramResult reference = plain.Run(arguments);
    ASSERT_EQ(reference.Code, 0u) << reference.Out << reference.Error;
    const Tests::PilImage menu = Tests::ReadWithPil(plain.tree / "work/menu.bmp");
    ASSERT_TRUE(menu.Ok) << menu.Output;

    RunTree damaged;
    File::WriteAllBytes(damaged.DataFile("TRAVERSE/LEVEL7/LEVEL7.DTI"), Bytes(16, 0));
    arguments = capture;
    arguments.insert(arguments.end(), {"--level=7", "--screenshot=line.bmp"});
    const Tests::ProgramResult result = damaged.Run(arguments);
    ASSERT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Error.find("Could not start level 7: TRAVERSE/LEVEL7/LEVEL7.DTI: "), std::string::npos)
        << result.Error;
    const Tests::PilImage line = Tests::ReadWithPil(damaged.tree / "work/line.bmp");
    ASSERT_TRUE(line.Ok) << line.Output;
    ASSERT_EQ(line.Width, menu.Width);
    ASSERT_EQ(line.Height, menu.Height);

    // The canvas is 600 x 360 scaled by 320 / 600 and centred: virtual y to picture rows.
    const float scale = 320.0f / 600.0f;
    const float top = (240.0f - 360.0f * scale) / 2;
    const auto row = [&](float y) { return static_cast<int>(top + y * scale); };
    std::size_t inBand = 0;
    std::size_t elsewhere = 0;
    for (int y = 0; y < line.Height; ++y) {
        const bool band = y >= row(280) && y <= row(345);
        for (int x = 0; x < line.Width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(line.Width) + x) * 3;
            const bool differs = !std::equal(line.Rgb.begin() + static_cast<std::ptrdiff_t>(i),
                                             line.Rgb.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                             menu.Rgb.begin() + static_cast<std::ptrdiff_t>(i));
            (band ? inBand : elsewhere) += differs ? 1 : 0;
        }
    }
    EXPECT_GE(inBand, 10u) << "the line was not drawn";
    EXPECT_EQ(elsewhere, 0u) << "the menu differs outside the line's band";
}

TEST(DamagedFilesProgramTests, ALevelOptionOutsideThePlayOrderEndsBeforeAnyWindow) {
    Tests::TempFolder shared;
    const ProgramEnvironment environment(shared);
    const std::string levels = " is not a level; levels 3 to 8, or 961, 963 and 966 of the 1996 demo\n";
    struct Case {
        std::string Argument;
        std::string Line;
    };
    const std::vector<Case> cases = {
        {"--level=0", "--level: 0" + levels},   {"--level=2", "--level: 2" + levels},
        {"--level=9", "--level: 9" + levels},   {"--level=999", "--level: 999" + levels},
        {"--fall=9", "--fall: 9" + levels},
    };
    std::vector<Tests::ProgramResult> results(cases.size());
    std::vector<std::string> logs(cases.size());
    RunSideBySide(cases.size(), [&](std::size_t i) {
        RunTree run;
        results[i] = run.Run({cases[i].Argument, "--hidden", "--mute"});
        logs[i] = File::Exists(run.User("qor.log")) ? "qor.log written" : "";
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Argument);
        ASSERT_TRUE(results[i].Ended);
        EXPECT_EQ(results[i].Code, 1u);
        EXPECT_EQ(results[i].Error, cases[i].Line);
        // The game object, which opens the log and the window, was never made.
        EXPECT_EQ(results[i].Out, "");
        EXPECT_EQ(logs[i], "");
    }
}

TEST(DamagedFilesProgramTests, NamesWithoutUtf8InTheModsAreLeftOutAndTheOtherModsLoad) {
    Tests::TempFolder shared;
    const ProgramEnvironment environment(shared);
    RunTree run;
    const std::string mods = run.User("mods");
    Directory::CreateDirectory(mods + "/good");
    File::WriteAllText(mods + "/good/mod.txt", "name=Good");
    std::filesystem::create_directories(std::filesystem::path(mods) / "\xff");
    const Tests::ToolRun zip = Tests::RunTool({Tests::Python, Tests::FixturePath("zip/mod_zip.py"), mods + "/Packed.zip",
                                               "mod.txt=name=Packed", "--not-utf8", "textures/~.png=x"});
    ASSERT_EQ(zip.ExitCode, 0) << zip.Output;
    const Tests::ProgramResult result =
        run.Run({"--menu", "--hidden", "--size=320x240", "--mute", "--fps=10", "--press=Menu.Back@1,Menu.Accept@1.5"});
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
    EXPECT_NE(result.Error.find("Mods: a name that is not UTF-8 was left out\n"), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find("Mod Packed.zip: a name that is not UTF-8 was left out\n"), std::string::npos)
        << result.Error;
    EXPECT_NE(result.Out.find("mods: "), std::string::npos) << result.Out;
    const std::string look = result.Out.substr(result.Out.find("Look: "));
    const std::string lookLine = look.substr(0, look.find('\n'));
    EXPECT_NE(lookLine.find("good"), std::string::npos) << lookLine;
    EXPECT_NE(lookLine.find("Packed"), std::string::npos) << lookLine;
}

} // namespace
} // namespace Qor
