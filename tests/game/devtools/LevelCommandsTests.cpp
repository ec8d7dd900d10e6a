// The level command target over a headless level session of the runtime's level (level data,
// arena space, script runtime and player): teleports, health, killing the enemies around, saving
// and the save state.

#include "game/devtools/LevelCommands.h"

#include "game/run/GameState.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "../scripts/runtime/RuntimeRig.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Tests {
namespace {

using Game::DevTools::LevelCommands;

// The runtime's level with room above every floor, so that spots over them are found.
Tests::LevelFixture RoomyLevel() {
    // Adds one vertex at height 10 to each arena, which raises the top of its bounds without
    // changing the floor. The x goes up by 20 per arena, 0 for the first and 20 for the second, so
    // it depends on the order and spacing of the arenas in the runtime's level.
    Tests::LevelFixture level = Tests::RuntimeLevel();
    float x = 0;
    for (Authoring::ArenaFixture& arena : level.Arenas) {
        arena.Geometry.Vertices.push_back({x, 0, 10});
        x += 20;
    }
    return level;
}

// The level in HALL with its commands; saving writes an in-level save into a temporary user folder.
struct LevelRig {
    // Session has to be complete first, because the commands are given references to its level,
    // player, runtime and space. The save callback captures this, so the rig must not be moved.
    LevelRig() : Session(RoomyLevel()) {
        Session.WalkTo({5, 5, 0});
        // An unusual angle, so that a teleport that reset the yaw would be noticed.
        Session.Player->yaw = 33.0f;
        Commands = std::make_unique<LevelCommands>(Game::Mods::ModsReport{}, *Session.Level, *Session.Player,
                                                   *Session.Runtime, *Session.Space,
                                                   [this](const std::string& slot) { return SaveTo(slot); });
    }

    // Counts the call before trying to write, so a slot name that the saves folder refuses is
    // counted too. The save test uses this to tell a command that never asked for a save from a
    // write that failed.
    bool SaveTo(const std::string& slot) {
        ++Saves;
        Game::Flow::GameState state;
        state.Level = Session.Level->Level;
        Game::Flow::SaveGame save = Game::Flow::SaveGame::FromState(state, Game::Flow::SaveGame::InLevel);
        save.Health = Session.Player->health;
        save.Snapshot = Session.Runtime->SaveStateJson();
        return Game::Flow::SaveGames(User.Path()).Write(slot, save);
    }

    // Objects start in HALL, under that arena's controller. A test that wants one elsewhere
    // changes its Arena afterwards.
    Game::Scripts::ScriptRuntime::ObjectPtr Spawn(const std::string& type, Vector3 position) {
        auto controller = Session.Runtime->ArenaStateOf("HALL")->Controller;
        return Session.Runtime->SpawnObject(*controller, type, position, 0, -1, 0, 0);
    }

    Game::Scripts::RuntimeTests::RuntimeRig Session;
    TempFolder User;
    std::int32_t Saves = 0;
    std::unique_ptr<LevelCommands> Commands;
};

TEST(LevelCommandsTests, TeleportsMoveThePlayerKeepingTheYaw) {
    LevelRig rig;
    Game::Scripts::ScriptRuntime& runtime = *rig.Session.Runtime;
    Game::Yelt::Yelt& player = *rig.Session.Player;
    ASSERT_EQ(runtime.CurrentArena, "HALL");

    // Without a point the command has to find a standing spot in the arena by itself, which is why
    // the rig needs the raised level.
    EXPECT_TRUE(rig.Commands->Teleport("YARD", std::nullopt));
    EXPECT_EQ(runtime.CurrentArena, "YARD");
    EXPECT_EQ(player.yaw, 33.0f);
    EXPECT_EQ(rig.Commands->Describe().Arena, "YARD");

    // A point takes the arena whose box holds it.
    EXPECT_TRUE(rig.Commands->Teleport("", Vector3(6, 6, 1)));
    // No arena was named, so the point alone decided: it lies in HALL's box although the player
    // was in YARD.
    EXPECT_EQ(runtime.CurrentArena, "HALL");
    EXPECT_EQ(player.position, Vector3(6, 6, 1));
    // In no box: the current arena, which is solid.
    EXPECT_TRUE(rig.Commands->Teleport("", Vector3(500, 500, 500)));
    EXPECT_EQ(runtime.CurrentArena, "HALL");
    EXPECT_EQ(player.position, Vector3(500, 500, 500));
    EXPECT_EQ(player.yaw, 33.0f);

    // A named arena has to exist even when a point is given: (6, 6, 1) lies in HALL, yet the
    // unknown name makes the whole call fail. Position and arena stay as the last good teleport
    // left them.
    EXPECT_FALSE(rig.Commands->Teleport("NOSUCH", std::nullopt));
    EXPECT_FALSE(rig.Commands->Teleport("NOSUCH", Vector3(6, 6, 1)));
    EXPECT_FALSE(rig.Commands->Teleport("hall", Vector3(6, 6, 1))) << "arena names compare byte for byte";
    EXPECT_EQ(player.position, Vector3(500, 500, 500));
    EXPECT_EQ(runtime.CurrentArena, "HALL");

    const Game::DevTools::LevelStatus status = rig.Commands->Describe();
    EXPECT_EQ(status.Level, rig.Session.Level->Level);
    EXPECT_EQ(status.Position, Vector3(500, 500, 500));
    EXPECT_EQ(status.Yaw, 33.0f);
}

TEST(LevelCommandsTests, SwitchesHealthAndDifficultyReachThePlayerAndTheRuntime) {
    LevelRig rig;
    Game::Yelt::Yelt& player = *rig.Session.Player;
    EXPECT_EQ(rig.Commands->SetGod(1), 1);
    EXPECT_EQ(player.god_mode, 1);
    // Only 1 switches on. Another number such as 7 counts as off, and the answer is the value in
    // force, not the one passed.
    EXPECT_EQ(rig.Commands->SetGod(7), 0);
    EXPECT_EQ(player.god_mode, 0);
    EXPECT_EQ(rig.Commands->SetNoclip(1), 1);
    EXPECT_EQ(player.noclip, 1);
    EXPECT_EQ(rig.Commands->SetOneHit(1), 1);
    EXPECT_TRUE(rig.Session.Runtime->OneHit);
    EXPECT_EQ(rig.Commands->SetOneHit(0), 0);
    EXPECT_FALSE(rig.Session.Runtime->OneHit);
    // Negative health is raised to 0, while 150 goes through unchanged, so there is no cap at 100.
    rig.Commands->SetHealth(-5);
    EXPECT_EQ(player.health, 0);
    rig.Commands->SetHealth(150);
    EXPECT_EQ(player.health, 150);
    rig.Commands->SetDifficulty(2);
    EXPECT_EQ(player.inventory->difficulty, 2);
    EXPECT_FALSE(rig.Commands->Give("SW_NOTHING"));
}

TEST(LevelCommandsTests, KillEnemiesTakesOnlyTheLivingEnemiesOfTheCurrentArena) {
    LevelRig rig;
    EXPECT_EQ(rig.Commands->KillEnemies(), 0) << "the guard is no enemy type";
    auto near = rig.Spawn("XB", {3, 3, 0});
    auto dead = rig.Spawn("XB", {4, 3, 0});
    // Dead and spent cover the two ways of being out already: the flag set, or health at 0 without
    // the flag.
    dead->Dead = true;
    auto spent = rig.Spawn("XB", {5, 3, 0});
    spent->Health = 0;
    auto away = rig.Spawn("XB", {6, 3, 0});
    // Spawned in HALL like the others, with only the Arena field changed, so the command has to go
    // by that field and not by position.
    away->Arena = "YARD";
    const std::int32_t awayHealth = away->Health;
    // The kill below would prove nothing if the enemy started with no health.
    ASSERT_GT(near->Health, 0);

    // Of four enemies only near is alive and in the current arena, so the count is 1.
    EXPECT_EQ(rig.Commands->KillEnemies(), 1);
    EXPECT_EQ(near->Health, 0);
    EXPECT_EQ(away->Health, awayHealth);
    EXPECT_FALSE(away->Dead);
    EXPECT_EQ(spent->Health, 0);
}

TEST(LevelCommandsTests, SavingNeedsASaveableMomentAndRestoresToTheSameState) {
    LevelRig rig;
    Game::Scripts::ScriptRuntime& runtime = *rig.Session.Runtime;
    // While a sequence runs, the command refuses before it calls the save callback: the count
    // stays 0 and not even the saves folder is created.
    runtime.Sequence = 1;
    EXPECT_FALSE(rig.Commands->Save("during"));
    EXPECT_FALSE(rig.Commands->Snapshot().has_value());
    EXPECT_EQ(rig.Saves, 0);
    EXPECT_FALSE(Directory::Exists(Game::Flow::SaveGames(rig.User.Path()).Folder()));
    runtime.Sequence = 0;

    ASSERT_TRUE(rig.Commands->Save("slot1"));
    const auto save = Game::Flow::SaveGames(rig.User.Path()).Read("slot1");
    ASSERT_TRUE(save.has_value());
    EXPECT_EQ(save->Type, Game::Flow::SaveGame::InLevel);
    ASSERT_TRUE(save->Snapshot.has_value());
    const std::string before = runtime.SaveStateJson();
    EXPECT_EQ(rig.Commands->Snapshot(), before);

    // The state goes into a second session of the same level, and both are compared by the hash of
    // their saved state. Building it from different level data would break the comparison.
    Game::Scripts::RuntimeTests::RuntimeRig restored(RoomyLevel());
    restored.Runtime->RestoreStateJson(*save->Snapshot);
    EXPECT_EQ(Game::Scripts::ScriptRuntime::StateHash(restored.Runtime->SaveStateJson()),
              Game::Scripts::ScriptRuntime::StateHash(before));

    // A slot name is one file name: one that would leave the saves folder is refused.
    for (const char* slot : {"../outside", "a/b", ".."}) {
        // These names do reach the callback, and the command passes on the failure of the write.
        EXPECT_FALSE(rig.Commands->Save(slot)) << slot;
    }
    EXPECT_FALSE(File::Exists(Path::Combine(rig.User.Path(), "outside.sav")));
    EXPECT_EQ(Game::Flow::SaveGames(rig.User.Path()).List(), std::vector<std::string>{"slot1"});

    // A player without health cannot be saved, and the callback is not reached.
    rig.Session.Player->health = 0;
    EXPECT_FALSE(rig.Commands->Snapshot().has_value());
    EXPECT_FALSE(rig.Commands->Save("dead"));
    // One call for slot1 and three for the refused names; the attempts during the sequence and
    // after death add none.
    EXPECT_EQ(rig.Saves, 4);
}

} // namespace
} // namespace Qor::Tests
