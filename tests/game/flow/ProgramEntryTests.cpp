/*
 * Drives RunEntry with recording callbacks in place of the real modes, so the tests see which mode
 * ran, in what order, with which arguments, and which exit code came back. The tables fix the
 * order of decisions: help comes first, then the download test, then the search for the data, and
 * only with data the upscaling, the export or the game, in that order. The console capture has to
 * exist before RunEntry is called, since it is what the printed text is read from.
 */
#include "ConsoleCapture.h"
#include "fixtures/TempFolder.h"

#include "formats/data/QorData.h"
#include "game/flow/ProgramEntry.h"
#include "runtime/text/String.h"

#include <gtest/gtest.h>

namespace Qor::Game::Flow {
namespace {

// Modes that record which of them ran; the data folder is found unless told otherwise.
class RecordingModes {
public:
    // The callbacks capture this, so the object must stay where it was built; a copy's callbacks
    // would still write to the original. The results 11, 12 and 13 differ so that an exit code
    // tells which mode it came from.
    RecordingModes() {
        Modes.DownloadTest = [this](const std::string& value) { return Record("download " + value, 11); };
        // The call is recorded before the outcome is known, so a failed search shows up in Calls
        // too.
        Modes.LocateData = [this]() -> std::shared_ptr<const Qor::Formats::QorData> {
            Calls.push_back("locate");
            return HasData ? Data : nullptr;
        };
        Modes.UpscaleTextures = [this](const Qor::Formats::QorData&, const OptionTable& table) {
            return Record("upscale " + table.At("upscale-textures"), 12);
        };
        Modes.ExportAssets = [this](const Qor::Formats::QorData&, const std::string& folder) {
            return Record("export " + folder, 13);
        };
        Modes.Play = [this](const Qor::Formats::QorData&, const GameOptions& options) {
            // Copied, so the test can look at the options after RunEntry has returned.
            Played = options;
            return Record("play", 0);
        };
    }

    int Record(std::string call, int result) {
        Calls.push_back(std::move(call));
        return result;
    }

    // Must stand before Data: members are initialised in the order of declaration, and Data is
    // built from this folder's path.
    Qor::Tests::TempFolder Folder;
    std::shared_ptr<const Qor::Formats::QorData> Data = std::make_shared<Qor::Formats::QorData>(Folder.Path());
    bool HasData = true;
    EntryModes Modes;
    std::vector<std::string> Calls;
    // Empty until Play runs, which is how a test tells that the game was never reached.
    std::optional<GameOptions> Played;
};

TEST(ProgramEntryTests, TheUsageTextIsPrintedForHelp) {
    const auto lines = Qor::String::Split(UsageText(), '\n');
    // Fatal, because the lines below index the first two entries and start a range at the third.
    // 20 is those two plus the 18 listed below.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_TRUE(Qor::String::EndsWith(lines[0], " Needs the original game's data (see README.md).")) << lines[0];
    EXPECT_TRUE(Qor::String::Contains(lines[0], "SDL3"));
    EXPECT_EQ(lines[1], "");
    const std::vector<std::string> rest(lines.begin() + 2, lines.end());
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "Usage: qor-sdl [options]",
                        "",
                        "  --level=N               play level 3-8 at once (961, 963, 966: the 1996 demo's)",
                        "  --menu                  the main menu without the splash",
                        "  --options, --controls, --gamepad, --beta-levels   open that menu page",
                        "  --load=NAME             load a saved game",
                        "  --stats=N, --briefing=N, --fall=N, --stream=N, --end   a screen of the game",
                        "  --enhanced, --original  the enhanced or the original look (not saved)",
                        "  --stereo=MODE           off, sbs, sbsfull, crossview, int, intr, tab, tabr, vr",
                        "                          (--stereo-separation=, --stereo-convergence=)",
                        "  --gpu=d3d12|vulkan|metal  the GPU backend (not saved)",
                        "  --bloodyes, --nobloodno gore on or off",
                        "  --mute                  no sound",
                        "  --mod=a,b               only these mods on, for this run",
                        "  --export-assets=dir     write the textures, images and models for modding, then quit",
                        "  --upscale-textures[=3,7] make the HD textures, then quit",
                        "                          (--hd-model=general|anime, --hd-scale=2|4)",
                        "  --help, -h              this text",
                    }));
    EXPECT_EQ(UsageText().find('\t'), std::string::npos);

    // Help wins wherever it stands among the arguments, with or without a value, and over the
    // one-shot modes as well.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help=anything"}, {"--level=3", "-h"}, {"-h", "--download-test=x"},
          {"--upscale-textures", "--help"}}) {
        RecordingModes modes;
        Qor::Tests::ScopedConsoleCapture console;
        EXPECT_EQ(RunEntry(arguments, modes.Modes), 0);
        EXPECT_EQ(console.Out(), UsageText() + "\n");
        // No calls at all means that help works without the game's data: not even the search for
        // it has run.
        EXPECT_TRUE(modes.Calls.empty()) << ::testing::PrintToString(modes.Calls);
    }
}

TEST(ProgramEntryTests, OneShotModesRunInTheirOrder) {
    struct Case {
        std::vector<std::string> Arguments;
        bool HasData;
        int Result;
        std::vector<std::string> Calls;
    };
    // The first row has no data and still succeeds, because the download test runs before the
    // search. Where two modes are asked for, just one runs: upscaling before export, export before
    // play. In the last row "-x" and "plain" do not keep the game from starting.
    const Case cases[] = {
        {{"--download-test=http://x", "--upscale-textures"}, false, 11, {"download http://x"}},
        {{"--upscale-textures=3,7", "--export-assets=out"}, true, 12, {"locate", "upscale 3,7"}},
        {{"--export-assets=out", "--level=3"}, true, 13, {"locate", "export out"}},
        {{"--export-assets=out"}, false, 1, {"locate"}},
        {{"--upscale-textures"}, false, 1, {"locate"}},
        {{}, true, 0, {"locate", "play"}},
        {{}, false, 1, {"locate"}},
        {{"-x", "plain", "--level=8"}, true, 0, {"locate", "play"}},
    };
    for (const Case& c : cases) {
        RecordingModes modes;
        modes.HasData = c.HasData;
        Qor::Tests::ScopedConsoleCapture console;
        EXPECT_EQ(RunEntry(c.Arguments, modes.Modes), c.Result) << ::testing::PrintToString(c.Arguments);
        EXPECT_EQ(modes.Calls, c.Calls) << ::testing::PrintToString(c.Arguments);
        // The first row has no data either but never searches for it, so the message is expected
        // only where the search was the last call. back() needs a non-empty list, which each row
        // has.
        if (!c.HasData && c.Calls.back() == "locate") {
            EXPECT_EQ(console.Error(), "QOR data not found: install QOR (GOG/Steam), put this folder in it, set "
                                       "QOR_DATA_DIR, or name it as qor in qor_paths.cfg next to the program.\n");
        }
    }
}

TEST(ProgramEntryTests, PlayGetsTheOptions) {
    RecordingModes modes;
    EXPECT_EQ(RunEntry({"--level=8", "--mute"}, modes.Modes), 0);
    // Fatal, because the optional is dereferenced below.
    ASSERT_TRUE(modes.Played);
    EXPECT_EQ(modes.Played->Viewer.Level, 8);
    EXPECT_TRUE(modes.Played->Viewer.Mute);
    EXPECT_EQ(modes.Played->StartScreen, 1);
}

TEST(ProgramEntryTests, BadOptionsEndWithTheirMessageAndOne) {
    struct Case {
        std::vector<std::string> Arguments;
        const char* Error;
    };
    // A second --help is an error, not a request for the text, so duplicates are found before help
    // is answered. The row with two bad options reports just one message, here the one for
    // --stereo. --size=abc raises no message ahead of the one for --wait.
    const Case cases[] = {
        {{"--level=3", "--level=3"}, "--level: given twice\n"},
        {{"--help", "--help"}, "--help: given twice\n"},
        {{"--level=x"}, "--level: Not an integer: 'x'\n"},
        {{"--quality=best"}, "--quality: Requested value 'best' was not found.\n"},
        {{"--at=1,2"}, "--at: X,Y,Z or X,Y,Z,YAW (three or four numbers)\n"},
        {{"--frames=out,10,0"}, "--frames: the step must be 1 or more\n"},
        {{"--fps=0"}, "--fps: the frame rate must be 1 or more\n"},
        {{"--size=abc", "--wait=later"}, "--wait: Not a number: 'later'\n"},
        {{"--", "--"}, "--: given twice\n"},
        {{"--stereo=bogus", "--walk=bogus"}, "--stereo: off, sbs, sbsfull, crossview, int, intr, tab, tabr or vr\n"},
    };
    for (const Case& c : cases) {
        RecordingModes modes;
        Qor::Tests::ScopedConsoleCapture console;
        EXPECT_EQ(RunEntry(c.Arguments, modes.Modes), 1) << ::testing::PrintToString(c.Arguments);
        EXPECT_EQ(console.Error(), c.Error) << ::testing::PrintToString(c.Arguments);
        // A bad option ends the run before Play, so a half-read set of options never reaches the
        // game.
        EXPECT_FALSE(modes.Played);
    }
}

} // namespace
} // namespace Qor::Game::Flow
