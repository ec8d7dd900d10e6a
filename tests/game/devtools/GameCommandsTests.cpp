// The game command target over a real run state, settings and saved games in a temporary user
// folder: levels and saved games to play as requests, the cheat switches, the settings each
// change writes, the look's restart of a running level, the request rules and the mods list.

#include "engine/diagnostics/LogRing.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/GameCommands.h"
#include "game/run/Event.h"
#include "game/run/GameState.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/mods/ModCatalog.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "RecordingTargets.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Tests {
namespace {

using Game::DevTools::GameCommands;
using Game::Flow::Event;
using Game::Flow::SaveGame;
using Game::Flow::Settings;

// TakeRequest answers with the event's number, and with 0 when nothing is pending.
constexpr std::int32_t Code(Event event) { return static_cast<std::int32_t>(event); }

// The callbacks capture this, so a rig must stay where it was built. Commands is declared last: it
// is built after what it uses and destroyed before it.
struct TargetRig {
    TargetRig() {
        Game::DevTools::CommandServices services;
        services.Settings = &Record;
        services.UserFolder = User.Path();
        services.HasBetaDemo = false;
        // The rig and the commands share this one session, so a test reads the switches back
        // through it.
        services.Session = Session;
        // As the menu services save them: the record written whole into the user folder.
        services.SaveSettings = [this] {
            // Counted so that a test can tell how often a change was saved, not only what the file
            // holds in the end.
            ++Saved;
            Record.Save(Settings::PathIn(User.Path()));
        };
        services.ReloadMods = [this] {
            ++Reloads;
            return std::shared_ptr<const Game::Mods::ModCatalog>(
                Game::Mods::ModCatalog::Load(Game::Mods::ModCatalog::Folder(User.Path())));
        };
        // The level is looked up through the callback, so a test can put one into Level after the
        // commands were made. Until then it is null, as in the menu.
        Commands = std::make_unique<GameCommands>(services, State, [this] { return Level; });
    }

    // The settings as settings.cfg holds them now.
    Settings Written() const { return Settings::Load(Settings::PathIn(User.Path())); }

    TempFolder User;
    Settings Record;
    Game::Flow::GameState State;
    Engine::Diagnostics::LogRing Ring{10};
    std::shared_ptr<Game::DevTools::DevSession> Session = std::make_shared<Game::DevTools::DevSession>(Ring);
    // Must stay declared before Level: the recording level keeps a reference to this list.
    std::vector<std::string> LevelCalls;
    std::shared_ptr<RecordingLevel> Level;
    std::int32_t Saved = 0;
    std::int32_t Reloads = 0;
    std::unique_ptr<GameCommands> Commands;
};

TEST(GameCommandsTests, LoadLevelSetsTheRunStateAndAsksForPlay) {
    TargetRig rig;
    // Leftovers of an earlier run. Loading a level without an arena has to clear all three, or the
    // new level would start from the old arena, fall result or snapshot.
    rig.State.StartArena = "OLD";
    rig.State.FallResult = Game::Flow::FallResult{50, {"SW_GATT"}};
    rig.State.Snapshot = "{}";
    EXPECT_TRUE(rig.Commands->LoadLevel(7, ""));
    EXPECT_EQ(rig.State.Level, 7);
    EXPECT_FALSE(rig.State.StartArena.has_value());
    EXPECT_FALSE(rig.State.FallResult.has_value());
    EXPECT_FALSE(rig.State.Snapshot.has_value());
    EXPECT_EQ(rig.Commands->TakeRequest(), Code(Event::Play));
    // Taking a request also clears it, so the second call finds none.
    EXPECT_EQ(rig.Commands->TakeRequest(), 0);

    EXPECT_TRUE(rig.Commands->LoadLevel(3, "YARD"));
    EXPECT_EQ(rig.State.StartArena, "YARD");
    rig.Commands->TakeRequest();

    // A refused level changes nothing: the run state keeps level 3 and YARD from the call before,
    // and no request is left behind.
    for (const std::int32_t refused : {2, 1, 960, 961, 0, -7}) {
        EXPECT_FALSE(rig.Commands->LoadLevel(refused, "A")) << refused;
    }
    EXPECT_EQ(rig.State.Level, 3);
    EXPECT_EQ(rig.State.StartArena, "YARD");
    EXPECT_EQ(rig.Commands->TakeRequest(), 0);

    // Changed in the commands' own services after construction, so the flag has to be read at each
    // call. It opens 961 only; 960 stays refused.
    rig.Commands->Services.HasBetaDemo = true;
    EXPECT_FALSE(rig.Commands->LoadLevel(960, ""));
    EXPECT_TRUE(rig.Commands->LoadLevel(961, ""));
    EXPECT_EQ(rig.State.Level, 961);
}

TEST(GameCommandsTests, LoadGameAsksForTheBriefingOrPlayByTheSavesType) {
    TargetRig rig;
    const Game::Flow::SaveGames saves(rig.User.Path());
    Game::Flow::GameState saved;
    saved.Level = 4;
    saved.Deaths = 2;
    // Two saves that differ in level and type, so the event asked for can only come from the type
    // stored in the save.
    ASSERT_TRUE(saves.Write("brief", SaveGame::FromState(saved, SaveGame::AtBriefing)));
    saved.Level = 8;
    ASSERT_TRUE(saves.Write("start", SaveGame::FromState(saved, SaveGame::LevelStart)));

    EXPECT_TRUE(rig.Commands->LoadGame("brief"));
    EXPECT_EQ(rig.State.Level, 4);
    EXPECT_EQ(rig.State.Deaths, 2);
    EXPECT_EQ(rig.Commands->TakeRequest(), Code(Event::Briefing));
    EXPECT_TRUE(rig.Commands->LoadGame("start"));
    EXPECT_EQ(rig.State.Level, 8);
    EXPECT_EQ(rig.Commands->TakeRequest(), Code(Event::Play));

    // Missing saves and names that would leave the saves folder are refused alike.
    File::WriteAllText(Path::Combine(rig.User.Path(), "outside.sav"), SaveGame::ToJson(SaveGame::FromState(saved, 3)));
    // A real save was just written as outside.sav in the user folder, so a name that climbs out of
    // the saves folder has something to find. The run state must still hold level 8 from the last
    // good load.
    for (const char* slot : {"missing", "../outside", "a/b", ".."}) {
        EXPECT_FALSE(rig.Commands->LoadGame(slot)) << slot;
    }
    EXPECT_EQ(rig.State.Level, 8);
    EXPECT_EQ(rig.Commands->TakeRequest(), 0);
}

TEST(GameCommandsTests, TogglesFlipTheSessionAndReachARunningLevel) {
    TargetRig rig;
    EXPECT_EQ(rig.Commands->ToggleGod(), 1);
    EXPECT_EQ(rig.Commands->ToggleGod(), 0);
    EXPECT_EQ(rig.Session->God, 0);
    // Switched on with no level running. The session keeps the value, so the next toggle, made
    // with a level in place, turns it off and sends 0.
    EXPECT_EQ(rig.Commands->ToggleNoclip(), 1);
    EXPECT_EQ(rig.Session->Noclip, 1);
    rig.Level = std::make_shared<RecordingLevel>(rig.LevelCalls);
    EXPECT_EQ(rig.Commands->ToggleOneHit(), 1);
    EXPECT_EQ(rig.Commands->ToggleGod(), 1);
    EXPECT_EQ(rig.Commands->ToggleNoclip(), 0);
    // Just the three toggles made since the level was put in place, each with the new value.
    EXPECT_EQ(rig.LevelCalls, (std::vector<std::string>{"SetOneHit 1", "SetGod 1", "SetNoclip 0"}));
    EXPECT_EQ(rig.Commands->ToggleOverlay(), 1);
    EXPECT_EQ(rig.Session->Overlay, 1);
    EXPECT_EQ(rig.Commands->ToggleOverlay(), 0);
}

TEST(GameCommandsTests, SettingsChangesAreAppliedAndWritten) {
    TargetRig rig;
    rig.Commands->SetDifficulty(2);
    EXPECT_EQ(rig.Written().Difficulty, Game::Flow::Difficulty::Hard);
    rig.Commands->SetAntialiasing(2);
    EXPECT_EQ(rig.Written().Antialiasing, Game::Flow::Antialiasing::X4);
    // False means that no running level is restarted; the look is written all the same.
    EXPECT_FALSE(rig.Commands->SetLook(1));
    EXPECT_EQ(rig.Written().Graphics, Engine::Render::Shading::Enhanced);

    // Out of range values are clamped before they are written: separation 5 becomes 2 and
    // convergence -1 becomes 0. Below, convergence 5000 becomes 4000.
    rig.Commands->SetStereo(1, 5.0f, -1.0f);
    Settings written = rig.Written();
    EXPECT_EQ(written.Stereo, Engine::Render::StereoMode::Sbs);
    EXPECT_EQ(written.StereoSeparation, 2.0f);
    EXPECT_EQ(written.StereoConvergence, 0.0f);
    rig.Commands->SetStereo(2, 0.5f, 5000.0f);
    EXPECT_EQ(rig.Written().StereoConvergence, 4000.0f);
    // An absent value keeps the stored one, so switching stereo off does not lose the separation
    // and convergence.
    rig.Commands->SetStereo(0, std::nullopt, std::nullopt);
    written = rig.Written();
    EXPECT_EQ(written.Stereo, Engine::Render::StereoMode::Off);
    EXPECT_EQ(written.StereoSeparation, 0.5f);
    EXPECT_EQ(written.StereoConvergence, 4000.0f);
    // One save for each change so far: difficulty, antialiasing, look and three times stereo.
    EXPECT_EQ(rig.Saved, 6);

    // A level running takes the difficulty too.
    rig.Level = std::make_shared<RecordingLevel>(rig.LevelCalls);
    rig.Commands->SetDifficulty(0);
    EXPECT_EQ(rig.LevelCalls, std::vector<std::string>{"SetDifficulty 0"});
    EXPECT_EQ(rig.Written().Difficulty, Game::Flow::Difficulty::Easy);
}

TEST(GameCommandsTests, LookRestartsARunningLevelFromItsSaveState) {
    TargetRig rig;
    rig.Level = std::make_shared<RecordingLevel>(rig.LevelCalls);
    // Not saveable now: the look waits for the next level.
    EXPECT_FALSE(rig.Commands->SetLook(1));
    EXPECT_EQ(rig.Commands->TakeRequest(), 0);
    // With a snapshot to give, the level can be restarted. Its own status names the level to load,
    // so 6 has to reach the run state, which was never told of it.
    rig.Level->SnapshotText = R"({"player":{}})";
    rig.Level->Status.Level = 6;
    EXPECT_TRUE(rig.Commands->SetLook(0));
    EXPECT_EQ(rig.State.Level, 6);
    EXPECT_EQ(rig.State.Snapshot, R"({"player":{}})");
    EXPECT_EQ(rig.Commands->TakeRequest(), Code(Event::Play));
    EXPECT_EQ(rig.Written().Graphics, Engine::Render::Shading::Original);
}

TEST(GameCommandsTests, TheLaterRequestOfAFrameWinsAndTimeScaleStays) {
    TargetRig rig;
    rig.Commands->Quit();
    // There is room for one request: the later call replaces the earlier one. Both orders are
    // tried, so neither event can be winning by rank.
    EXPECT_TRUE(rig.Commands->LoadLevel(6, ""));
    EXPECT_EQ(rig.Commands->TakeRequest(), Code(Event::Play));
    EXPECT_TRUE(rig.Commands->LoadLevel(6, ""));
    rig.Commands->Quit();
    EXPECT_EQ(rig.Commands->TakeRequest(), Code(Event::Quit));
    EXPECT_EQ(rig.Commands->TimeScale, 1.0f);
    rig.Commands->SetTimeScale(0.25f);
    EXPECT_EQ(rig.Commands->TimeScale, 0.25f);
    EXPECT_EQ(rig.Commands->CurrentLevel(), nullptr);
}

TEST(GameCommandsTests, ModsAreReadAgainFromTheMods) {
    TargetRig rig;
    // A fresh user folder has no mods, which gives an empty list and still counts as one reload.
    EXPECT_TRUE(rig.Commands->ListMods().empty());
    const std::string mods = Game::Mods::ModCatalog::Folder(rig.User.Path());
    Directory::CreateDirectory(Path::Combine(mods, "castle"));
    File::WriteAllText(Path::Combine(mods, "castle/mod.txt"), "name=Castle Walls\npriority=3\n");
    Directory::CreateDirectory(Path::Combine(mods, "plain"));
    // On or off comes from the settings, not from the mod's folder. A mod the settings do not
    // mention, like castle, is on; one without a mod.txt goes by its folder name with priority 0.
    rig.Record.Mods["plain"] = Game::Flow::ModState::Off;
    EXPECT_EQ(rig.Commands->ListMods(),
              (std::vector<std::string>{"Castle Walls (castle) on, priority 3", "plain (plain) off, priority 0"}));
    // One reload for each ListMods call, which is how the second call sees folders made after the
    // first.
    EXPECT_EQ(rig.Reloads, 2);
}

} // namespace
} // namespace Qor::Tests
