// The screen switch, the event table, the first event and the level flow of the game object, over
// fake screens that return scripted events.

#include "game/flow/GameDoubles.h"
#include "fixtures/TempFolder.h"
#include "formats/data/GameFile.h"
#include "game/run/Event.h"
#include "game/run/SaveGames.h"
#include "game/viewer/SnapshotRestoreException.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace Qor::Tests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Screens and Handle pass events as plain integers, hence the cast.
std::int32_t E(Event event) {
    return static_cast<std::int32_t>(event);
}

// The screens made so far without the loading screens.
std::vector<std::string> Road(const RigRecord& record) {
    std::vector<std::string> road;
    for (const std::string& line : record.Made) {
        // With position 0 rfind matches only at the start of the line, so a line that has the word
        // further on is kept.
        if (line.rfind("Loading ", 0) != 0) {
            road.push_back(line);
        }
    }
    return road;
}

// Each case compares the whole road, so an extra screen fails as surely as a missing one. The
// values show where data came from: 77 is the fake level's health, and 123456 is the rig's
// millisecond clock used as the seed. In the second case level 8 is followed by level 5, offered
// under the save name 6. The third shows level 5 as the last one, which goes straight to the menu.
TEST(GameFlowTests, RoadsBetweenScreens) {
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        std::vector<std::int32_t> Events; // handled after the first event
        std::vector<std::string> Road;
    };
    const Case cases[] = {
        {"finished level: stream, then statistics",
         {"--level=7"},
         {E(Event::LevelFinished), E(Event::AfterStream)},
         {"Level 7", "Stream 77 seed 123456", "Statistics 0 -"}},
        {"level before the last: save prompt offers the next position, then that level",
         {"--level=8"},
         {E(Event::LevelFinished), E(Event::AfterStream), E(Event::Play)},
         {"Level 8", "Stream 77 seed 123456", "SavePrompt 6", "Level 5"}},
        {"last level: the main menu without a ride", {"--level=5"}, {E(Event::LevelFinished)}, {"Level 5", "MainMenu 0"}},
        {"ended level: always the main menu", {"--level=7"}, {E(Event::LevelEnded)}, {"Level 7", "MainMenu 0"}},
        {"stream from the command line: its health and seed 1, a later ride the clock",
         {"--stream=3", "--health=40"},
         {E(Event::Stream)},
         {"Stream 40 seed 1", "Stream 40 seed 123456"}},
        {"stream without a health: 100", {"--stream=3"}, {}, {"Stream 100 seed 1"}},
        {"options page only on the first main menu",
         {"--menu", "--options"},
         {E(Event::MainMenu)},
         {"MainMenu 1", "MainMenu 0"}},
        {"statistics phase only on the first statistics",
         {"--stats=5", "--phase=2"},
         {E(Event::Statistics)},
         {"Statistics 0 2", "Statistics 0 -"}},
        {"briefing", {"--briefing=4"}, {}, {"Statistics 1 -"}},
        {"end movie", {"--end"}, {}, {"EndMovie"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GameRig rig(c.Arguments);
        // FirstEvent has to come first: it turns the options into the start event and prepares
        // RunState, and Handle then makes the screen.
        rig.G().Handle(rig.G().FirstEvent());
        for (std::int32_t event : c.Events) {
            rig.G().Handle(event);
        }
        EXPECT_EQ(Road(rig.Record), c.Road);
    }
}

// The health must be read when the ride ends, not when it begins. The test changes the running
// stream's health from the fake's 55 to 31, and 31 has to arrive in FallResult. The save handed to
// the prompt already names level 5, the one that follows level 8.
TEST(GameFlowTests, SavePromptCarriesTheRideHealthIntoTheNextLevel) {
    GameRig rig({"--level=8"});
    rig.G().Handle(rig.G().FirstEvent());
    rig.G().Handle(E(Event::LevelFinished));
    rig.Factory->LastStream->Health = 31;
    rig.G().Handle(E(Event::AfterStream));
    EXPECT_EQ(rig.G().RunState->Level, 5);
    ASSERT_THAT(rig.Record.SavePromptLevels, ElementsAre(5));
    // An assertion that ends the test, since the next line reads through the optional.
    ASSERT_TRUE(rig.G().RunState->FallResult.has_value());
    EXPECT_EQ(rig.G().RunState->FallResult->Health, 31);
}

// Compares pointers: after the level ends, RunState must hold the session's own statistics object
// and not a copy of its values.
TEST(GameFlowTests, LevelOverTakesTheSessionsStatistics) {
    GameRig rig({"--level=7"});
    rig.G().Handle(rig.G().FirstEvent());
    const auto stats = rig.Factory->LastLevel->Stats;
    stats->Kills = 12;
    rig.G().Handle(E(Event::LevelEnded));
    EXPECT_EQ(rig.G().RunState->Stats, stats);
    // The session outlives its screen until the next level is built.
    EXPECT_EQ(rig.G().LevelSession, rig.Factory->LastLevel);
    // The main menu is the current screen by now, so the game holds the session apart from it.
    EXPECT_NE(rig.G().CurrentScreen, rig.G().LevelSession);
}

// Levels 960 and 961 are the two sides of the border: a death on 960 still writes the last game, a
// death on 961 does not. The rig starts on the menu and the level number is set by hand, so no
// level has to be built for this.
TEST(GameFlowTests, DeathAutosavesOnlyReleaseLevels) {
    for (const auto& [level, saved] : std::vector<std::pair<std::int32_t, bool>>{{5, true}, {960, true}, {961, false}}) {
        SCOPED_TRACE(level);
        TempFolder user;
        GameRig rig({"--menu"}, user.Path());
        rig.G().Handle(rig.G().FirstEvent());
        rig.G().RunState->Level = level;
        // Cleared so that the check at the end proves that the death set it again.
        rig.G().RunState->ShowSplash = false;
        rig.G().Handle(E(Event::PlayerDied));
        const SaveGames saves(user.Path());
        EXPECT_EQ(Qor::File::Exists(saves.PathOf(SaveGames::LastGame)), saved);
        if (level == 5) {
            const auto save = saves.Read(SaveGames::LastGame);
            ASSERT_TRUE(save.has_value());
            EXPECT_EQ(save->Type, SaveGame::LevelStart);
            EXPECT_EQ(save->Level, 5);
        }
        EXPECT_TRUE(rig.G().RunState->ShowSplash);
        EXPECT_EQ(Road(rig.Record).back(), "MainMenu 0");
    }
}

// The file is deleted between the two plays, so its absence afterwards proves that the second Play
// did not write it again. The unchanged output shows the same for the message.
TEST(GameFlowTests, SaveOptionWritesTheFirstLevelOnce) {
    TempFolder user;
    GameRig rig({"--level=4", "--save=mine"}, user.Path());
    rig.G().Handle(rig.G().FirstEvent());
    const SaveGames saves(user.Path());
    const auto save = saves.Read("mine");
    ASSERT_TRUE(save.has_value());
    EXPECT_EQ(save->Level, 4);
    EXPECT_EQ(save->Type, SaveGame::LevelStart);
    EXPECT_EQ(rig.Output.Out(), "Saved game mine: level 4\n");

    Qor::File::Delete(saves.PathOf("mine"));
    rig.G().Handle(E(Event::Play));
    EXPECT_FALSE(Qor::File::Exists(saves.PathOf("mine")));
    EXPECT_EQ(rig.Output.Out(), "Saved game mine: level 4\n");
}

// Separates options that belong to the first screen from those that last. Screenshot and Walk are
// gone from the options of the second screen, while Mute is kept. A second Play stays on level 5,
// but a second fall gets level 0 instead of the 4 from the command line.
TEST(GameFlowTests, ViewerOptionsFromTheCommandLineOnlyForTheFirstScreen) {
    {
        GameRig rig({"--level=5", "--screenshot=x.bmp", "--mute"});
        rig.G().Handle(rig.G().FirstEvent());
        EXPECT_TRUE(rig.G().LevelTakesScreenshot);
        ASSERT_EQ(rig.Record.LevelOptions.size(), 1u);
        EXPECT_EQ(rig.Record.LevelOptions[0].Screenshot, "x.bmp");
        rig.G().Handle(E(Event::Play));
        EXPECT_FALSE(rig.G().LevelTakesScreenshot);
        ASSERT_EQ(rig.Record.LevelOptions.size(), 2u);
        EXPECT_FALSE(rig.Record.LevelOptions[1].Screenshot.has_value());
        EXPECT_TRUE(rig.Record.LevelOptions[1].Mute);
        EXPECT_EQ(rig.Record.LevelOptions[1].Level, 5);
    }
    {
        // A level that is not the start screen never takes the picture itself.
        GameRig rig({"--menu", "--screenshot=x.bmp"});
        rig.G().Handle(rig.G().FirstEvent());
        rig.G().Handle(E(Event::Play));
        EXPECT_FALSE(rig.G().LevelTakesScreenshot);
    }
    {
        GameRig rig({"--fall=4", "--mute", "--walk=2"});
        rig.G().Handle(rig.G().FirstEvent());
        rig.G().Handle(E(Event::Fall));
        ASSERT_EQ(rig.Record.FallOptions.size(), 2u);
        EXPECT_EQ(rig.Record.FallOptions[0].Level, 4);
        EXPECT_EQ(rig.Record.FallOptions[0].Walk, 2);
        EXPECT_TRUE(rig.Record.FallOptions[0].Mute);
        EXPECT_EQ(rig.Record.FallOptions[1].Level, 0);
        EXPECT_EQ(rig.Record.FallOptions[1].Walk, 0);
        EXPECT_TRUE(rig.Record.FallOptions[1].Mute);
    }
}

// One switch to a level stops the sound once and releases resources once. The two draws are 0 when
// the loading screen comes up and 0.5 from the report the fake factory makes while it builds the
// level.
TEST(GameFlowTests, PlayShowsTheLoadingScreenAndSwitchesCleanly) {
    GameRig rig({"--level=6"});
    rig.G().Handle(rig.G().FirstEvent());
    EXPECT_THAT(rig.Record.Made, ElementsAre("Loading 6", "Level 6"));
    EXPECT_THAT(rig.Record.LoadingDraws, ElementsAre(0.0f, 0.5f));
    EXPECT_EQ(rig.Record.StopAlls, 1);
    EXPECT_EQ(rig.Record.Releases, 1);
    EXPECT_EQ(rig.G().CurrentScreen, rig.Factory->LastLevel);

    // The previous session lives until its successor is complete.
    const std::weak_ptr<FakeLevelScreen> first = rig.Factory->LastLevel;
    // Does not throw here; it looks at the old session at the moment the factory is building the
    // new one.
    rig.Factory->LevelFailure = [&] { EXPECT_FALSE(first.expired()); };
    // Without this the factory's own pointer would keep the first level alive during the hook, and
    // the check there would pass whatever the game did.
    rig.Factory->LastLevel.reset();
    rig.G().Handle(E(Event::Play));
    EXPECT_TRUE(first.expired());
}

// Quit is a switch to no screen and goes through the same steps: the menu is left once, sniper
// mode is turned off and resources are released. Releases is 2 because showing the menu was the
// first switch.
TEST(GameFlowTests, ScreenSwitchLeavesTheOldScreenFirst) {
    GameRig rig({"--menu"});
    rig.G().Handle(rig.G().FirstEvent());
    const std::shared_ptr<FakeScreen> menu = rig.Factory->LastScreen;
    rig.G().Input.SniperMode = true;
    rig.G().Handle(E(Event::Quit));
    EXPECT_EQ(menu->Leaves, 1);
    EXPECT_EQ(rig.G().CurrentScreen, nullptr);
    EXPECT_FALSE(rig.G().Input.SniperMode);
    EXPECT_EQ(rig.Record.Releases, 2);
}

// Numbers that lead nowhere must leave the screen as it is. One of them is 0, which a fake screen
// returns when it has nothing to report.
TEST(GameFlowTests, UnknownEventsOnlyClearTheFirstScreen) {
    for (std::int32_t event : {13, -1, 0}) {
        SCOPED_TRACE(event);
        GameRig rig({"--menu", "--options"});
        rig.G().Handle(rig.G().FirstEvent());
        // The first event has already cleared the flag, so it is set again to see the unknown
        // event clear it.
        rig.G().FirstScreen = true;
        const auto screen = rig.G().CurrentScreen;
        rig.G().Handle(event);
        EXPECT_FALSE(rig.G().FirstScreen);
        EXPECT_EQ(rig.G().CurrentScreen, screen);
        // Still the single stop from showing the menu, so no second switch took place.
        EXPECT_EQ(rig.Record.StopAlls, 1);
    }
}

// With --menu the first event leaves ShowSplash false, so the true at the end comes from the end
// movie event.
TEST(GameFlowTests, EndMovieAsksForTheSplash) {
    GameRig rig({"--menu"});
    EXPECT_EQ(rig.G().FirstEvent(), E(Event::MainMenu));
    EXPECT_FALSE(rig.G().RunState->ShowSplash);
    rig.G().Handle(E(Event::EndMovie));
    EXPECT_TRUE(rig.G().RunState->ShowSplash);
}

// A snapshot that cannot be restored is an expected failure: the game prints the reason and goes
// to the main menu with no session left. The second half shows the limit of this, as
// InvalidDataException from the same place passes through Handle to the caller.
TEST(GameFlowTests, FailedSnapshotRestoreEndsOnTheMainMenu) {
    GameRig rig({"--menu"});
    rig.G().Handle(rig.G().FirstEvent());
    rig.Factory->LevelFailure = [] {
        throw Qor::Game::SnapshotRestoreException("no level");
    };
    rig.G().Handle(E(Event::Play));
    EXPECT_EQ(rig.Output.Error(), "Saved game not restored: no level\n");
    EXPECT_EQ(Road(rig.Record).back(), "MainMenu 0");
    EXPECT_EQ(rig.G().LevelSession, nullptr);

    rig.Factory->LevelFailure = [] { throw Qor::InvalidDataException("damaged level"); };
    EXPECT_THROW(rig.G().Handle(E(Event::Play)), Qor::InvalidDataException);
}

// Makes one kind of screen fail in each case and expects the same way out: one error line, a main
// menu that carries this line, exit code 0 and an empty user folder. The fake main menu is not
// told to fail, so it can come up. GameFileException puts the file name before its message, which
// gives the text in damage.
TEST(GameFlowTests, AScreenThatCannotReadAGameFileLandsOnTheMainMenuWithTheLine) {
    const std::string damage = "MISC/STATS.BNI: Specified argument was out of the range of valid values.";
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        const char* Failing; // the kind of fake screen that fails
        std::vector<std::int32_t> Events; // handled after the first event
        std::string What;
    };
    const Case cases[] = {
        {"briefing", {"--briefing=4"}, "Statistics", {}, "the briefing"},
        {"statistics", {"--stats=4"}, "Statistics", {}, "the statistics"},
        {"statistics after a ride", {"--level=7"}, "Statistics", {E(Event::LevelFinished), E(Event::AfterStream)},
         "the statistics"},
        {"free fall", {"--fall=4"}, "Fall", {}, "the free fall"},
        {"end movie", {"--end"}, "EndMovie", {}, "the end movie"},
        {"save prompt", {"--level=8"}, "SavePrompt", {E(Event::LevelFinished), E(Event::AfterStream)},
         "the save prompt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder user;
        GameRig rig(c.Arguments, user.Path());
        rig.Factory->Failures[c.Failing] = [&] { throw Formats::GameFileException("MISC/STATS.BNI", Messages::OutOfRange); };
        const std::int32_t first = rig.G().FirstEvent();
        // Copied after FirstEvent, which may set the level itself, so the comparison below covers
        // Handle alone.
        const GameState before = *rig.G().RunState;
        rig.G().Handle(first);
        // Where a case has events, the failure comes at the last of them; the level and the ride
        // before it must succeed.
        for (std::int32_t event : c.Events) {
            rig.G().Handle(event);
        }
        const std::string line = fmt::format("Could not start {}: {}", c.What, damage);
        EXPECT_EQ(rig.Output.Error(), line + "\n");
        EXPECT_EQ(Road(rig.Record).back(), fmt::format("MainMenu 0 ({})", line));
        EXPECT_EQ(rig.G().ExitCode, 0);
        EXPECT_TRUE(Directory::GetFiles(user.Path(), "*", true).empty()) << "nothing is saved on the way out";
        // A finished level can move the state on to another level, as from 8 to 5, so only cases
        // without events can expect the old values.
        if (c.Events.empty()) {
            EXPECT_EQ(rig.G().RunState->Level, before.Level);
            EXPECT_EQ(rig.G().RunState->Deaths, before.Deaths);
        }
    }
}

// A level fails like the other screens, but its line names the level number. "Level 3" stays in
// the road because the fake factory records a level before it throws. The --save file must not
// appear, since the level never came up.
TEST(GameFlowTests, ALevelThatCannotReadAGameFileLandsOnTheMainMenuAndOnlyThatClassIsCaught) {
    TempFolder user;
    GameRig rig({"--level=3", "--save=mine"}, user.Path());
    rig.Factory->LevelFailure = [] {
        throw Formats::GameFileException("TRAVERSE/LEVEL3/LEVEL3.DTI", Messages::OutOfRange);
    };
    rig.G().Handle(rig.G().FirstEvent());
    const std::string line =
        "Could not start level 3: TRAVERSE/LEVEL3/LEVEL3.DTI: Specified argument was out of the range of valid values.";
    EXPECT_EQ(rig.Output.Error(), line + "\n");
    EXPECT_THAT(Road(rig.Record), ElementsAre("Level 3", fmt::format("MainMenu 0 ({})", line)));
    EXPECT_EQ(rig.G().LevelSession, nullptr);
    EXPECT_EQ(rig.G().RunState->Level, 3);
    EXPECT_FALSE(File::Exists(user / "saves/mine.sav"));

    // A read past the end of the program's own is a fault of the program.
    rig.Factory->LevelFailure = [] { throw std::out_of_range(Messages::OutOfRange); };
    // The message is the same as above but the exception gets through, so the class decides and
    // not the text.
    EXPECT_THROW(rig.G().Handle(E(Event::Play)), std::out_of_range);
}

// Other failures land on the main menu, so its own failure has nowhere to go: the game is left
// without a screen and with exit code 1. In the second case a failing level leads there, and
// exactly two lines show that the menu was tried only once.
TEST(GameFlowTests, AMainMenuThatCannotReadAGameFileEndsTheRunWithExitCodeOne) {
    const std::string failure = "MISC/OPTIONS.BNI: Could not find file '/data/MISC/OPTIONS.BNI'.";
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string Lines;
    };
    const Case cases[] = {
        {"the first screen", {"--menu"}, "Could not start the main menu: " + failure + "\n"},
        // The level fails, and so does the menu it would land on: two lines, no loop.
        {"after a level", {"--level=3"},
         "Could not start level 3: " + failure + "\nCould not start the main menu: " + failure + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GameRig rig(c.Arguments);
        const auto fail = [] {
            throw Formats::GameFileException("MISC/OPTIONS.BNI", "Could not find file '/data/MISC/OPTIONS.BNI'.");
        };
        rig.Factory->Failures["MainMenu"] = fail;
        // The first case never builds a level, so this matters only for the second.
        rig.Factory->LevelFailure = fail;
        rig.G().Handle(rig.G().FirstEvent());
        EXPECT_EQ(rig.Output.Error(), c.Lines);
        EXPECT_EQ(rig.G().CurrentScreen, nullptr);
        EXPECT_EQ(rig.G().ExitCode, 1);
    }
}

// The first four counts fill the first four words in order, while the last three arrive reversed:
// of 1 to 7, the 5 goes to Kills, the 6 to Enemies and the 7 to HeadShots. Counts that are not
// given become 0, as --counts=9 shows. With --towns=3 the value in TownFlags, 1610612736, equals 3
// shifted left by 29 bits.
TEST(GameFlowTests, FirstEventPresetsTheStatistics) {
    struct Case {
        std::vector<std::string> Arguments;
        std::vector<std::int32_t> Words; // words 0 to 7
    };
    const Case cases[] = {
        {{"--counts=1,2,3,4,5,6,7"}, {1, 2, 3, 4, 7, 6, 5, 0}},
        {{"--counts=9"}, {9, 0, 0, 0, 0, 0, 0, 0}},
        {{"--towns=3"}, {0, 0, 0, 0, 0, 0, 0, 1610612736}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments[0]);
        GameRig rig(c.Arguments);
        // Values already there are overwritten by the preset, or kept without one.
        rig.G().RunState->Stats->Kills = 44;
        rig.G().FirstEvent();
        const auto& s = *rig.G().RunState->Stats;
        const std::vector<std::int32_t> words = {s.Shots,   s.ShotHits, s.SniperShots, s.SniperHits,
                                                 s.HeadShots, s.Enemies, s.Kills,       s.TownFlags};
        std::vector<std::int32_t> expected = c.Words;
        // Without --counts the 44 set above must survive, so it replaces the zero in the table.
        if (c.Arguments[0] == "--towns=3") {
            expected[6] = 44;
        }
        EXPECT_EQ(words, expected);
    }
}

// A saved game goes before --level=3, and its type picks the event: AtBriefing gives Briefing,
// LevelStart gives Play. A missing save leads to Quit with an error line. The level is then 7 and
// not 3, so --level does not serve as a fallback.
TEST(GameFlowTests, FirstEventOfALoadedGame) {
    TempFolder user;
    const SaveGames saves(user.Path());
    SaveGame briefing;
    briefing.Type = SaveGame::AtBriefing;
    briefing.Level = 4;
    briefing.Deaths = 2;
    // Ends the test when the write fails, because the cases below would otherwise report a missing
    // save instead of the real cause.
    ASSERT_TRUE(saves.Write("brief", briefing));
    SaveGame started;
    started.Type = SaveGame::LevelStart;
    started.Level = 8;
    ASSERT_TRUE(saves.Write("start", started));

    struct Case {
        const char* Name;
        std::int32_t Event;
        std::int32_t Level;
        const char* Out;
        const char* Error;
    };
    const Case cases[] = {
        {"brief", E(Event::Briefing), 4, "Loaded game brief: level 4\n", ""},
        {"start", E(Event::Play), 8, "Loaded game start: level 8\n", ""},
        {"gone", E(Event::Quit), 7, "", "No saved game gone\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GameRig rig({fmt::format("--load={}", c.Name), "--level=3"}, user.Path());
        EXPECT_EQ(rig.G().FirstEvent(), c.Event);
        EXPECT_EQ(rig.G().RunState->Level, c.Level);
        EXPECT_EQ(rig.Output.Out(), c.Out);
        EXPECT_EQ(rig.Output.Error(), c.Error);
    }
}

// Asks for the first event without handling it, so no screen is made. An empty command line leads
// to the main menu.
TEST(GameFlowTests, FirstEventOfTheStartScreens) {
    const std::pair<std::vector<std::string>, std::int32_t> cases[] = {
        {{}, E(Event::MainMenu)},         {{"--level=3"}, E(Event::Play)},     {{"--stats=3"}, E(Event::Statistics)},
        {{"--briefing=3"}, E(Event::Briefing)}, {{"--end"}, E(Event::EndMovie)}, {{"--stream=3"}, E(Event::Stream)},
        {{"--fall=3"}, E(Event::Fall)},
    };
    for (const auto& [arguments, event] : cases) {
        SCOPED_TRACE(event);
        GameRig rig(arguments);
        EXPECT_EQ(rig.G().FirstEvent(), event);
    }
    // Started without options the game asks for the splash, unlike with --menu, where the flag
    // ends up false.
    GameRig plain({});
    plain.G().RunState->ShowSplash = false;
    plain.G().FirstEvent();
    EXPECT_TRUE(plain.G().RunState->ShowSplash);
}

} // namespace
} // namespace Qor::Tests
