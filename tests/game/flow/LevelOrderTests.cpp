/*
 * Checks the order in which levels are played and how the run's state moves along it. The
 * LevelOrder tests are plain lookups from a level number to a position, a successor, a displayed
 * number or a follow-up code. The GameState tests each build a fresh state, set the fields that
 * matter, make one call, and check what changed as well as what had to stay. AdvanceLevel agrees
 * with the lookups: 8 leads to 5 in both.
 */
#include "game/run/GameState.h"
#include "game/run/LevelOrder.h"
#include "game/run/SaveGame.h"

#include <gtest/gtest.h>

namespace Qor::Game::Flow {
namespace {

TEST(LevelOrderTests, PositionsAndNextLevels) {
    EXPECT_EQ(LevelOrder::IndexOf(7), 0);
    EXPECT_EQ(LevelOrder::IndexOf(5), 5);
    // 961 and 0 are not in the order, so their position is -1. The results below fit that:
    // Next(961) is 7, the level at -1 + 1 = 0, and NumberText(966) is "0".
    EXPECT_EQ(LevelOrder::IndexOf(961), -1);
    EXPECT_EQ(LevelOrder::IndexOf(0), -1);
    EXPECT_EQ(LevelOrder::Next(7), 6);
    EXPECT_EQ(LevelOrder::Next(8), 5);
    // The last level is its own successor, so callers get a valid level even at the end.
    EXPECT_EQ(LevelOrder::Next(5), 5);
    EXPECT_EQ(LevelOrder::Next(961), 7);
    EXPECT_EQ(LevelOrder::NumberText(7), "1");
    EXPECT_EQ(LevelOrder::NumberText(5), "6");
    EXPECT_EQ(LevelOrder::NumberText(966), "0");
}

TEST(LevelOrderTests, WhatFollowsALevel) {
    struct Case {
        std::int32_t Level;
        bool Ended;
        std::int32_t Expected;
    };
    // Levels 7 and 8 appear with both flags, which shows that Ended alone turns 1 or 2 into 0. The
    // last level and numbers outside the order give 0 without it.
    const Case cases[] = {
        {7, false, 1}, {6, false, 1}, {3, false, 1}, {4, false, 1}, {8, false, 2},
        {5, false, 0}, {7, true, 0},  {8, true, 0},  {963, false, 0}, {0, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelOrder::AfterLevel(c.Level, c.Ended), c.Expected) << c.Level << (c.Ended ? " ended" : "");
    }
}

TEST(GameStateTests, AFreshStateStartsAtTheFirstLevelWithEmptyRequests) {
    GameState state;
    EXPECT_EQ(state.Level, 7);
    EXPECT_EQ(state.Deaths, 0);
    EXPECT_FALSE(state.StrikeUsed);
    EXPECT_TRUE(state.ShowSplash);
    EXPECT_FALSE(state.DebugKeys);
    // Fatal on failure, because the next line dereferences the pointer.
    ASSERT_NE(state.Stats, nullptr);
    const Scripts::GameStats& stats = *state.Stats;
    EXPECT_EQ(stats.Shots + stats.ShotHits + stats.SniperShots + stats.SniperHits + stats.HeadShots + stats.Enemies +
                  stats.Kills + stats.TownFlags,
              0);
    EXPECT_FALSE(stats.StrikeUsed);
    EXPECT_FALSE(state.FallResult || state.Snapshot || state.SaveName || state.Message || state.StartArena);
    // Each state has its own record.
    EXPECT_NE(GameState().Stats, state.Stats);
}

TEST(GameStateTests, NewGameResetsTheRunOnly) {
    GameState state;
    state.Deaths = 4;
    state.StrikeUsed = true;
    state.Message = "Game loaded";
    // Kept to compare the pointer itself: NewGame has to go on with the same record, not an equal
    // new one.
    const auto stats = state.Stats;
    // The result is level 8, not 4, so the argument is not itself the level the run starts in.
    state.NewGame(4);
    EXPECT_EQ(state.Level, 8);
    EXPECT_EQ(state.Deaths, 0);
    EXPECT_FALSE(state.StrikeUsed);
    EXPECT_EQ(state.Stats, stats);
    EXPECT_EQ(state.Message, "Game loaded");
}

TEST(GameStateTests, RestoreKeepsASnapshotOnlyFromAnInLevelSave) {
    struct Case {
        std::int32_t Type;
        std::optional<std::string> Snapshot;
        std::optional<std::string> Expected;
    };
    const Case cases[] = {
        {SaveGame::InLevel, "{\"a\":1}", "{\"a\":1}"},
        {SaveGame::InLevel, std::nullopt, std::nullopt},
        {SaveGame::LevelStart, "{\"a\":1}", std::nullopt},
        {SaveGame::AtBriefing, "{\"a\":1}", std::nullopt},
    };
    for (const Case& c : cases) {
        GameState state;
        // An old snapshot is planted so that the rows expecting none prove Restore clears it, not
        // merely that it sets nothing.
        state.Snapshot = "{\"old\":true}";
        SaveGame save;
        save.Type = c.Type;
        save.Level = 4;
        save.Deaths = 3;
        save.StrikeUsed = true;
        save.Health = 12;
        save.Snapshot = c.Snapshot;
        state.Restore(save);
        EXPECT_EQ(state.Level, 4);
        EXPECT_EQ(state.Deaths, 3);
        EXPECT_TRUE(state.StrikeUsed);
        EXPECT_EQ(state.Snapshot, c.Expected) << c.Type;
        EXPECT_FALSE(state.FallResult);
    }
}

TEST(GameStateTests, AdvanceLevelReplacesTheFallResult) {
    GameState state;
    state.Level = 8;
    // The old result has a list entry, so the empty list expected below shows that nothing of it
    // is merged into the new one.
    state.FallResult = FallResult{90, {"RIFLE"}};
    state.AdvanceLevel(37);
    EXPECT_EQ(state.Level, 5);
    EXPECT_EQ(state.FallResult, (FallResult{37, {}}));
}

} // namespace
} // namespace Qor::Game::Flow
