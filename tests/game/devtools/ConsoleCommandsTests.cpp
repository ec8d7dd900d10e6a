// The console's commands against recording targets: every reply text, the calls each command
// makes, the usage answers that change nothing, the level commands without a level, help's list
// and the position lines.

#include "engine/diagnostics/LogRing.h"
#include "game/devtools/CommandRegistry.h"
#include "game/devtools/ConsoleCommands.h"
#include "game/devtools/DevConsole.h"

#include "RecordingTargets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Game::DevTools::CommandRegistry;
using Lines = std::vector<std::string>;

// The standard registry with the console's own commands over a recording game target.
struct CommandRig {
    // The standard commands go in before the console adds its own, which is why help and clear
    // stand last in help's list.
    CommandRig() {
        Game::DevTools::ConsoleCommands::Register(*Registry, Target);
        Console = std::make_unique<Game::DevTools::DevConsole>(
            Registry, std::make_shared<Game::DevTools::CommandHistory>(), Ring, [](const std::string&) {});
    }

    Lines Run(const std::string& line) { return Registry->Execute(line); }

    // Members are built in this order and destroyed in reverse. The commands are registered with a
    // reference to the target and the console is given the registry and the ring, so the console
    // is declared last and goes first.
    RecordingGame Target;
    std::shared_ptr<CommandRegistry> Registry = std::make_shared<CommandRegistry>();
    Engine::Diagnostics::LogRing Ring{10};
    std::unique_ptr<Game::DevTools::DevConsole> Console;
};

// One typed line, which may hold several commands, with the reply lines and the calls on the
// target that it must give, both in order and complete.
struct Transcript {
    bool InLevel;
    std::string Line;
    Lines Replies;
    Lines Calls;
};

void ExpectTranscripts(const std::vector<Transcript>& transcripts) {
    for (const Transcript& t : transcripts) {
        // A new rig for each row keeps the calls of one row out of the next and starts the toggles
        // at off.
        CommandRig rig;
        if (t.InLevel) {
            RecordingLevel& level = rig.Target.EnterLevel();
            // These three are the pickups the recording level refuses. The call is still recorded,
            // so give all makes eleven calls and answers that it took 11 - 3 = 8.
            level.Useless = {"SW_HOME", "SW_ZIBBO", "SW_GATT"};
            level.Killed = 0;
        }
        EXPECT_EQ(rig.Run(t.Line), t.Replies) << t.Line;
        EXPECT_EQ(rig.Target.Calls, t.Calls) << t.Line;
    }
}

const std::string TpUsage = "Usage: tp <x y z | arena [x y z]>";
const std::string StereoUsage =
    "Usage: stereo <off|sbs|sbsfull|crossview|int|intr|tab|tabr|vr> [separation] [convergence]";
// The lower end is shut out and the upper one let in: 0 and 10.5 get this answer, 10 is set.
const std::string TimeScaleUsage = "Usage: timescale <x> (0 to 10)";
// The recording level reports this position whatever it was asked for, so a teleport that succeeds
// answers with this line and only the recorded call shows the arena and coordinates that were
// passed on.
const std::string PositionLine = "level 3 arena HALL at 1.00 2.50 -3.13 yaw 90";

TEST(ConsoleCommandsTests, GameCommandsAnswerAndCallTheTarget) {
    // A usage answer goes with an empty call list: arguments are checked before the target is
    // touched. A refusal by the target, as for map 2, comes after the call and so records it.
    // Choices are taken by name in either case or, for difficulty and look, by index, so HARD and
    // 2 both set 2. In the stereo calls a dash stands for a number that was not given, which
    // differs from a number that is not finite: that one is refused.
    ExpectTranscripts({
        {false, "map 3", {"Loading level 3"}, {"LoadLevel 3 ''"}},
        {false, "map 3 arena2", {"Loading level 3 ARENA2"}, {"LoadLevel 3 'ARENA2'"}},
        {false, "map x", {"Usage: map <level> [arena]"}, {}},
        {false, "map", {"Usage: map <level> [arena]"}, {}},
        {false, "map 1 2 3", {"Usage: map <level> [arena]"}, {}},
        {false, "map 2", {"No level 2"}, {"LoadLevel 2 ''"}},
        {false, "load slot1", {"Loading slot1"}, {"LoadGame slot1"}},
        {false, "load missing", {"No saved game missing"}, {"LoadGame missing"}},
        {false, "load", {"Usage: load <slot>"}, {}},
        {false, "difficulty HARD", {"difficulty hard"}, {"SetDifficulty 2"}},
        {false, "difficulty 2", {"difficulty hard"}, {"SetDifficulty 2"}},
        {false, "difficulty easy", {"difficulty easy"}, {"SetDifficulty 0"}},
        {false, "difficulty 3", {"Usage: difficulty <easy|normal|hard>"}, {}},
        {false, "difficulty -1", {"Usage: difficulty <easy|normal|hard>"}, {}},
        {false, "look Enhanced", {"look enhanced from the next level"}, {"SetLook 1"}},
        {false, "look 0", {"look original from the next level"}, {"SetLook 0"}},
        {true, "look 1", {"look enhanced"}, {"SetLook 1"}},
        {false, "look 2", {"Usage: look <original|enhanced>"}, {}},
        {false, "aa 2X", {"aa 2x"}, {"SetAntialiasing 1"}},
        {false, "aa OFF", {"aa off"}, {"SetAntialiasing 0"}},
        {false, "aa 8x", {"Usage: aa <off|2x|4x>"}, {}},
        {false, "stereo SBS 0.5", {"stereo sbs"}, {"SetStereo 1 0.5 -"}},
        {false, "stereo sbs 1 30", {"stereo sbs"}, {"SetStereo 1 1 30"}},
        {false, "stereo off", {"stereo off"}, {"SetStereo 0 - -"}},
        {false, "stereo sbs x", {StereoUsage}, {}},
        {false, "stereo", {StereoUsage}, {}},
        {false, "stereo sbs 1 2 3", {StereoUsage}, {}},
        {false, "stereo wobble", {StereoUsage}, {}},
        {false, "stereo sbs nan", {StereoUsage}, {}},
        {false, "stereo sbs 1 -Infinity", {StereoUsage}, {}},
        {false, "timescale 0", {TimeScaleUsage}, {}},
        {false, "timescale 10.5", {TimeScaleUsage}, {}},
        {false, "timescale nan", {TimeScaleUsage}, {}},
        {false, "timescale x", {TimeScaleUsage}, {}},
        {false, "timescale Infinity", {TimeScaleUsage}, {}},
        {false, "timescale", {TimeScaleUsage}, {}},
        {false, "timescale 10", {"timescale 10"}, {"SetTimeScale 10"}},
        {false, "timescale 0.5", {"timescale 0.5"}, {"SetTimeScale 0.5"}},
        {false, "fps", {"overlay on"}, {"ToggleOverlay"}},
        {false, "fps; fps", {"overlay on", "overlay off"}, {"ToggleOverlay", "ToggleOverlay"}},
        {false, "quit", {}, {"Quit"}},
        {false, "clear", {}, {}},
    });
}

TEST(ConsoleCommandsTests, TogglesSayWhenTheyTakeEffect) {
    // The wording depends on whether a level is running when the command is typed. Two toggles on
    // one line share a rig, so the second turns off what the first turned on, and an extra word
    // after the command is ignored.
    ExpectTranscripts({
        {false, "god", {"god on from the next level"}, {"ToggleGod"}},
        {false, "god; god", {"god on from the next level", "god off from the next level"}, {"ToggleGod", "ToggleGod"}},
        {true, "god", {"god on"}, {"ToggleGod"}},
        {true, "god x; god", {"god on", "god off"}, {"ToggleGod", "ToggleGod"}},
        {false, "noclip", {"noclip on from the next level"}, {"ToggleNoclip"}},
        {true, "onehit", {"onehit on"}, {"ToggleOneHit"}},
    });
}

TEST(ConsoleCommandsTests, LevelCommandsAnswerAndCallTheLevel) {
    // For tp, commas part numbers just as spaces do, so yard 1,2 ,3 gives the arena YARD and 1 2
    // 3. An arena may come only first, followed by no coordinates or by all three; without one the
    // recorded name is empty, hence the two spaces in the call. 1e39 is written as a finite number
    // but is beyond the largest float, about 3.4e38, and is refused like inf. Health takes a plus
    // sign and 0 but nothing below.
    ExpectTranscripts({
        {true, "tp", {TpUsage}, {}},
        {true, "tp 1 2", {TpUsage}, {}},
        {true, "tp 1 2 3 4", {TpUsage}, {}},
        {true, "tp 1 2 3 arena1", {TpUsage}, {}},
        {true, "tp arena1 1 2", {TpUsage}, {}},
        {true, "tp arena1", {PositionLine}, {"Teleport ARENA1"}},
        {true, "tp 1 2 3", {PositionLine}, {"Teleport  1 2 3"}},
        {true, "teleport 10,20,30", {PositionLine}, {"Teleport  10 20 30"}},
        {true, "tp yard 1,2 ,3", {PositionLine}, {"Teleport YARD 1 2 3"}},
        {true, "tp nan 0 0", {TpUsage}, {}},
        {true, "tp 1 inf 2", {TpUsage}, {}},
        {true, "tp hall 1 2 1e39", {TpUsage}, {}},
        {true, "pos extra", {PositionLine, "--level=3 --at=1.00,2.50,-3.13",
                             "--level=3 --teleport=HALL,1.00,2.50,-3.13",
                             "--level=3 --console=\"tp HALL 1.00 2.50 -3.13\""},
         {}},
        {true, "give all", {"Took 8 pickups"},
         {"Give SW_HBOMB", "Give SW_GATT", "Give SW_TWIST", "Give SW_THUMP", "Give SW_INTER", "Give SW_HOME",
          "Give SW_SGREN", "Give SW_HGREN", "Give SW_LGREN", "Give SW_ZIBBO", "Give SW_H150"}},
        {true, "give sw_twist", {"Took SW_TWIST"}, {"Give SW_TWIST"}},
        {true, "give sw_gatt", {"Can't take SW_GATT"}, {"Give SW_GATT"}},
        {true, "give xyz", {"Not a pickup: XYZ"}, {}},
        {true, "give", {"Usage: give <all | SW_...>"}, {}},
        {true, "give a b", {"Usage: give <all | SW_...>"}, {}},
        {true, "health -1", {"Usage: health <n>"}, {}},
        {true, "health x", {"Usage: health <n>"}, {}},
        {true, "health 0", {"health 0"}, {"SetHealth 0"}},
        {true, "health +25", {"health 25"}, {"SetHealth 25"}},
        {true, "kill", {"Killed 0 enemies"}, {"KillEnemies"}},
        {true, "save a", {"Saved a"}, {"Save a"}},
        {true, "save", {"Usage: save <slot>"}, {}},
    });
}

TEST(ConsoleCommandsTests, RefusalsOfTheLevelAreAnswered) {
    CommandRig rig;
    RecordingLevel& level = rig.Target.EnterLevel();
    // The level now turns down both requests, so the replies must come from its results and not
    // from the arguments, which are well formed.
    level.TeleportResult = false;
    level.SaveResult = false;
    level.Killed = 1;
    EXPECT_EQ(rig.Run("tp nosuch"), Lines{"No arena NOSUCH"});
    // Without an arena the name put into the reply is empty, so the text ends in a space.
    EXPECT_EQ(rig.Run("tp 1 2 3"), Lines{"No arena "});
    EXPECT_EQ(rig.Run("save ../x"), Lines{"Can't save now"});
    EXPECT_EQ(rig.Run("kill"), Lines{"Killed 1 enemies"});
}

// The check for a level comes before the arguments are looked at: tp alone, health x and save
// without a slot would get usage answers inside a level, but get this one here.
TEST(ConsoleCommandsTests, LevelCommandsWithoutALevelAnswerNotInALevel) {
    for (const char* line : {"tp 1 2 3", "tp", "teleport arena1", "pos", "give all", "give", "health 5", "health x",
                             "kill", "save a", "save"}) {
        CommandRig rig;
        EXPECT_EQ(rig.Run(line), Lines{"Not in a level"}) << line;
        EXPECT_TRUE(rig.Target.Calls.empty()) << line;
    }
}

TEST(ConsoleCommandsTests, ModsListTheCatalogueAndTheLevelsReport) {
    CommandRig rig;
    EXPECT_EQ(rig.Run("mods"), Lines{"No mods in mods/"});
    rig.Target.ModLines = {"Big (big) on, priority 5", "Small (small.zip) off, priority 0"};
    RecordingLevel& level = rig.Target.EnterLevel();
    level.Mods.Mods = 1;
    level.Mods.Images = {"WALL"};
    Lines expected = rig.Target.ModLines;
    // The expected lines are taken from the report itself, so this test fixes their place after
    // the catalogue's lines and leaves their wording free.
    for (const std::string& line : level.Mods.Lines()) {
        expected.push_back(line);
    }
    EXPECT_EQ(rig.Run("mods"), expected);
}

TEST(ConsoleCommandsTests, HelpListsEveryCommandInRegistrationOrder) {
    CommandRig rig;
    // A new command has to be added here at the place where it is registered. The alias tp has no
    // line of its own but stands on teleport's, and timescale is listed without the range that its
    // usage answer adds. The typed HELP me also shows that case and extra words don't matter.
    const Lines expected{"map <level> [arena]",
                         "teleport <x y z | arena [x y z]>  (also tp)",
                         "pos",
                         "noclip",
                         "god",
                         "onehit",
                         "give <all | SW_...>",
                         "health <n>",
                         "kill",
                         "save <slot>",
                         "load <slot>",
                         "difficulty <easy|normal|hard>",
                         "look <original|enhanced>",
                         "aa <off|2x|4x>",
                         "stereo <off|sbs|sbsfull|crossview|int|intr|tab|tabr|vr> [separation] [convergence]",
                         "timescale <x>",
                         "fps",
                         "mods",
                         "quit",
                         "help",
                         "clear"};
    EXPECT_EQ(rig.Run("HELP me"), expected);
}

TEST(ConsoleCommandsTests, PositionRoundsTheYawHalfAwayFromZero) {
    using Game::DevTools::ConsoleCommands::FormatPosition;
    // The formatted text goes on with further lines after the position, so only what stands before
    // the first line break is compared.
    const auto first = [](float yaw) {
        const std::string text = FormatPosition({961, "A B", Vector3(0.006f, -0.004f, 1234.5678f), yaw});
        return text.substr(0, text.find('\n'));
    };
    // Rounding halves to even would give 2 here, and the arena's name is kept with its space. A
    // small negative coordinate keeps its sign as -0.00.
    EXPECT_EQ(first(2.5f), "level 961 arena A B at 0.01 -0.00 1234.57 yaw 3");
    // The yaw is the last word, so it is cut out from the last space on. Rounding halves upwards
    // would give -2 instead.
    EXPECT_EQ(first(-2.5f).substr(first(-2.5f).rfind(' ') + 1), "-3");
    // Unlike the coordinates, a yaw that rounds to zero must lose its minus sign.
    EXPECT_EQ(first(-0.4f).substr(first(-0.4f).rfind(' ') + 1), "0");
}

} // namespace
} // namespace Qor::Tests
