/*
 * Moves the player through a level of three arenas in a row along x (HALL, YARD, CAVE) and checks
 * which arena is current, which is second, and which are shown and active. Those four answers
 * decide what is spawned, whose scripts run, which objects are visible and what the collision
 * holds. WalkTo moves the player and runs one tick, in which portals and triggers are tested;
 * other tests call ShowArena, SetNeighbourArena or TeleportPlayer directly. The first walk is
 * needed in most tests because no arena is current before the first tick.
 */
#include "RuntimeRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

using Names = std::vector<std::string>;

TEST(ScriptRuntimeArenaTests, StartingAnArenaSpawnsItsPlacementsAndPickups) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // This first tick finds the hall around the player, makes it current and starts it, which
    // spawns its objects.
    rig.WalkTo({5, 5, 0});
    auto guard = rig.FindInstance(5);
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->TypeName, "GUARD");
    EXPECT_EQ(guard->Arena, "HALL");
    EXPECT_EQ(guard->Position, (Vector3{2, 5, 0}));
    EXPECT_EQ(guard->Yaw, 90.0f);
    EXPECT_EQ(guard->Restart, rig.Scripts->ObjectScripts.At("HALL$GUARD_5")) << "the key arena$name_id";

    auto medkit = runtime.FindObject("MEDKIT");
    ASSERT_TRUE(medkit);
    // Placed objects keep the number from their placement, here 5, while a pickup takes the next
    // free one. The counter begins at 1000, so the medkit gets 1000 and the counter moves on to
    // 1001.
    EXPECT_EQ(medkit->InstanceId, 1000);
    EXPECT_EQ(medkit->Flags & ScriptRuntime::PlacedPickupFlags, ScriptRuntime::PlacedPickupFlags);
    EXPECT_EQ(medkit->Health, 1);
    EXPECT_EQ(runtime.NextInstance, 1001);
    EXPECT_EQ(runtime.Objects.size(), 2u);
    EXPECT_TRUE(runtime.ArenaStateOf("HALL")->Started);
    EXPECT_FALSE(runtime.ArenaStateOf("YARD")->Started);
    EXPECT_EQ(runtime.ShownArenaList, (Names{"HALL"}));
    EXPECT_EQ(runtime.ActiveArenaList, (Names{"HALL"}));
    EXPECT_TRUE(guard->Visible);
}

TEST(ScriptRuntimeArenaTests, ShowingAnArenaTwiceSpawnsItsObjectsOnce) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    runtime.ShowArena("YARD");
    EXPECT_EQ(runtime.SecondArena, "YARD");
    EXPECT_TRUE(runtime.SecondActive);
    // Neither a second call for the yard nor a call for the current arena spawns again. The three
    // objects are the hall's guard and medkit and the yard's object 6.
    runtime.ShowArena("YARD");
    runtime.ShowArena("HALL");
    EXPECT_EQ(runtime.Objects.size(), 3u);
    EXPECT_TRUE(rig.FindInstance(6));
    rig.Tick();
    EXPECT_EQ(rig.Global(2), 1.0f) << "the second arena's objects run while it is active";
}

TEST(ScriptRuntimeArenaTests, WalkingThroughAPortalMakesTheNewArenaCurrentAndTheOldOneSecond) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    // At x 9 the player is still on the hall's side of the portal, so nothing changes; the step
    // from 9 to 12 crosses it.
    rig.WalkTo({9, 5, 0});
    EXPECT_EQ(runtime.CurrentArena, "HALL");
    rig.WalkTo({12, 5, 0});
    EXPECT_EQ(runtime.CurrentArena, "YARD");
    EXPECT_EQ(runtime.SecondArena, "HALL");
    EXPECT_TRUE(runtime.SecondActive);
    EXPECT_EQ(runtime.ShownArenaList, (Names{"YARD", "HALL"}));
    EXPECT_EQ(runtime.ActiveArenaList, (Names{"YARD", "HALL"}));
    ASSERT_TRUE(rig.FindInstance(6));
    // Global 1 grows by one in each tick that runs the hall's script, and global 2 does the same
    // for the yard. The value is taken after the crossing, so the next walk must add exactly one.
    const float hallRuns = rig.Global(1);
    rig.WalkTo({25, 5, 0});
    EXPECT_EQ(rig.Global(1), hallRuns + 1) << "the arena left keeps running as the second";
    // The yard has run in two ticks: the one in which the player crossed into it and the one just
    // made.
    EXPECT_EQ(rig.Global(2), 2.0f);

    // On into the cave: the yard becomes second, the hall is no longer shown.
    rig.WalkTo({35, 5, 0});
    EXPECT_EQ(runtime.CurrentArena, "CAVE");
    EXPECT_EQ(runtime.SecondArena, "YARD");
    EXPECT_EQ(runtime.ShownArenaList, (Names{"CAVE", "YARD"}));
    // The count stands still because the hall is no longer active. Its guard is kept in the level
    // but made invisible.
    EXPECT_EQ(rig.Global(1), hallRuns + 1);
    EXPECT_FALSE(rig.FindInstance(5)->Visible);
    EXPECT_TRUE(rig.FindInstance(7)->Visible);
    EXPECT_EQ(runtime.Stats->Enemies, 1) << "the cave's XB counts as an enemy";

    // And back: moving toward -x through the yard's portal 2.
    rig.WalkTo({28, 5, 0});
    EXPECT_EQ(runtime.CurrentArena, "YARD");
    EXPECT_EQ(runtime.SecondArena, "CAVE");
}

TEST(ScriptRuntimeArenaTests, NoArenaHidesTheSecondAndANeighbourIsShownButInactive) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    // A neighbour takes the place of the second arena without becoming active: it can be seen, but
    // no state is made for it, so its objects are not spawned and its scripts do not run.
    runtime.SetNeighbourArena("YARD");
    EXPECT_EQ(runtime.SecondArena, "YARD");
    EXPECT_FALSE(runtime.SecondActive);
    EXPECT_FALSE(runtime.ArenaStates.ContainsKey("YARD")) << "a neighbour is not started";
    EXPECT_TRUE(runtime.IsArenaActive("HALL"));
    EXPECT_FALSE(runtime.IsArenaActive("YARD"));
    // Here NONE is ignored, unlike in ShowArena below, where NONE and the empty name both clear
    // the second arena.
    runtime.SetNeighbourArena("NONE");
    EXPECT_EQ(runtime.SecondArena, "YARD");
    // Promotes the yard, already second as a neighbour, to active.
    runtime.ShowArena("YARD");
    EXPECT_TRUE(runtime.IsArenaActive("YARD"));
    for (const std::string& none : {std::string("NONE"), std::string()}) {
        // Shown again in each pass, so that there is a second arena for the next call to hide.
        runtime.ShowArena("YARD");
        runtime.ShowArena(none);
        EXPECT_EQ(runtime.SecondArena, "");
        EXPECT_FALSE(runtime.SecondActive);
    }
}

TEST(ScriptRuntimeArenaTests, ATriggerShowsTheArenaItNamesWhenThePlayerCrossesIt) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({6, 6, 0});
    EXPECT_EQ(runtime.SecondArena, "");
    // Straight through the rectangle x 7..8, y 7..8 without stopping inside it.
    rig.WalkTo({9, 9, 0});
    // Neither end of the walk from (6, 6) to (9, 9) lies in the rectangle, so the trigger has to
    // be tested against the path between the two positions. The cave has no portal to the hall, so
    // a trigger can show an arena that is not a neighbour.
    EXPECT_EQ(runtime.SecondArena, "CAVE");
    EXPECT_TRUE(runtime.SecondActive);
    EXPECT_TRUE(rig.FindInstance(7));
}

TEST(ScriptRuntimeArenaTests, TemporaryObjectsGoAndLoopSoundsStopWhenTheirArenaIsNoLongerShown) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    auto guard = rig.FindInstance(5);
    auto medkit = runtime.FindObject("MEDKIT");
    // This bit makes the medkit temporary. The guard does not get it and serves as the contrast:
    // it survives the same walk.
    medkit->Flags |= 0x4000;
    guard->LoopSoundName = "hum";
    guard->LoopSoundHandle = runtime.PlaySoundOnObject("hum", *guard, 0, {});
    // The handle is copied because the runtime sets the guard's own field to 0 when it stops the
    // voice.
    const std::int32_t loop = guard->LoopSoundHandle;
    ASSERT_NE(rig.Mixer->FindVoice(loop), nullptr);

    rig.WalkTo({12, 5, 0});
    // After the walk to x 12 the hall is still shown, as the second arena. This walk into the cave
    // makes the yard second and takes the hall off the list, which ends the medkit and the sound.
    rig.WalkTo({35, 5, 0});
    EXPECT_TRUE(medkit->Dead);
    EXPECT_EQ(runtime.FindObject("MEDKIT"), nullptr);
    EXPECT_FALSE(guard->Dead) << "an ordinary object only falls silent";
    EXPECT_EQ(guard->LoopSoundHandle, 0);
    EXPECT_EQ(rig.Mixer->FindVoice(loop), nullptr);

    // Shown again: the loop sound starts anew.
    runtime.TeleportPlayer("HALL", {5, 5, 0}, 0);
    rig.Tick();
    // The guard kept its LoopSoundName, from which the tick starts a new voice. The handle was 0
    // before, so any other value comes from this start.
    EXPECT_NE(guard->LoopSoundHandle, 0);
    EXPECT_NE(rig.Mixer->FindVoice(guard->LoopSoundHandle), nullptr);
}

TEST(ScriptRuntimeArenaTests, TeleportingMovesThePlayerAndChoosesTheSecondArena) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    std::vector<std::string> visible;
    runtime.OnArenaVisible = [&](const std::string& name) { visible.push_back(name); };
    rig.WalkTo({5, 5, 0});

    // An empty name only moves the player and flashes the screen.
    runtime.TeleportPlayer("", {6, 6, 0}, 30);
    EXPECT_EQ(rig.Player->position, (Vector3{6, 6, 0}));
    EXPECT_EQ(rig.Player->white_flash, 255.0f);
    EXPECT_EQ(runtime.CurrentArena, "HALL");
    // With an empty name there is no new arena, so the callback is not called.
    EXPECT_TRUE(visible.empty());

    // All three arenas are in the arena archive: a teleport leaves no second arena.
    runtime.ShowArena("YARD");
    // The yard was made second just before, so the empty second arena below is the work of this
    // teleport.
    runtime.TeleportPlayer("CAVE", {45, 5, 0}, 0);
    EXPECT_EQ(visible, (Names{"CAVE"}));
    EXPECT_EQ(runtime.CurrentArena, "CAVE");
    EXPECT_EQ(runtime.SecondArena, "");
    EXPECT_TRUE(runtime.Teleported);
    // The previous position is moved along with the player. Otherwise the next tick would see a
    // path from x 6 to x 45, which passes both portals, and would change the arena again.
    EXPECT_EQ(runtime.PreviousPlayerPosition, (Vector3{45, 5, 0}));
    EXPECT_EQ(runtime.LastMtoArena, "CAVE");
    EXPECT_TRUE(rig.FindInstance(7)) << "the arena teleported to is started";
    rig.Tick();
    EXPECT_EQ(runtime.CurrentArena, "CAVE") << "the jump crosses no portal";
}

TEST(ScriptRuntimeArenaTests, TheCollisionKeepsTheActiveArenas) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    runtime.ShowArena("YARD");
    rig.Tick();
    // The order counts in this comparison: the current arena comes before the second.
    EXPECT_EQ(runtime.CollisionArenas(), (Names{"HALL", "YARD"}));
}

TEST(ScriptRuntimeArenaTests, ArenaStatesAreMadeOnFirstUseWithTheControllersStart) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto hall = runtime.ArenaStateOf("HALL");
    EXPECT_EQ(hall->Name, "HALL");
    EXPECT_EQ(hall->Controller->Arena, "HALL");
    EXPECT_EQ(hall->Controller->Restart, rig.Scripts->ArenaScripts.At("HALL"));
    EXPECT_EQ(hall->HitScripts->Arena, "HALL");
    EXPECT_EQ(runtime.GetArenaState("HALL"), hall);
    // An unknown name still gets a state, not null. Its controller has no script to start from, so
    // Restart is 0, and its list of spots is empty.
    auto unknown = runtime.ArenaStateOf("ATTIC");
    EXPECT_EQ(unknown->Controller->Restart, 0);
    EXPECT_FALSE(unknown->Started);
    EXPECT_TRUE(runtime.GetArenaSpots("ATTIC").empty());
    runtime.ActivateArenaCollision("ATTIC"); // no arena of that name: nothing is added
}

TEST(ScriptRuntimeArenaTests, ConnectorsChangeSideTowardTheArenaShown) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    // A door standing in the yard that connects to the cave; the cave's portal 2 leads to the
    // yard, which is neither current nor second.
    auto controller = runtime.ArenaStateOf("YARD")->Controller;
    // The guard's model stands in for a door; DoorFlag and Connects, set below, are what make the
    // object a connector.
    auto door = runtime.SpawnObject(*controller, "GUARD", {30, 5, 0}, 270, 40, 0, 0);
    ASSERT_TRUE(door);
    door->Flags |= ScriptRuntime::DoorFlag;
    door->Connects = "CAVE";
    runtime.ShowArena("CAVE");
    // The door changes sides: its arena and the one it connects to are swapped, and it turns by
    // half a circle, 270 + 180 = 450, which is 90 after taking off 360.
    EXPECT_EQ(door->Arena, "CAVE");
    EXPECT_EQ(door->Connects, "YARD");
    EXPECT_EQ(door->Yaw, 90.0f);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeArenaTests, ANeighbourTriggerSetsTheSecondArenaOrHidesIt) {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    // A reference into the fixture, so the triggers land in the level itself. They must be added
    // before the rig is built from it.
    auto& hall = level.Description.Arenas[0].Spots;
    hall.push_back(Tests::TriggerSpot(3, 1, {1, 0, 0}, {2, 10, 0}));  // x 1..2 names YARD
    hall.push_back(Tests::TriggerSpot(3, 9, {3, 0, 0}, {4, 10, 0}));  // x 3..4 names no arena
    hall.push_back(Tests::TriggerSpot(3, -1, {5, 0, 0}, {6, 10, 0})); // x 5..6: a negative index, neither
    RuntimeRig rig(level);
    ScriptRuntime& runtime = *rig.Runtime;
    // Begins at x 0.5, outside all three strips, so that the next walk enters the first one.
    rig.WalkTo({0.5f, 5, 0});
    rig.WalkTo({1.5f, 5, 0});
    EXPECT_EQ(runtime.SecondArena, "YARD");
    EXPECT_FALSE(runtime.SecondActive);
    EXPECT_EQ(runtime.ShownArenaList, (Names{"HALL", "YARD"}));
    EXPECT_EQ(runtime.ActiveArenaList, (Names{"HALL"}));
    rig.WalkTo({3.5f, 5, 0});
    EXPECT_EQ(runtime.SecondArena, "");
    EXPECT_FALSE(runtime.SecondActive);
    rig.WalkTo({4.5f, 5, 0});
    // The second arena is already empty at this point. Setting the cave by hand makes the change
    // in the next walk visible.
    runtime.SetNeighbourArena("CAVE");
    rig.WalkTo({5.5f, 5, 0});
    EXPECT_EQ(runtime.SecondArena, "");
}

TEST(ScriptRuntimeArenaTests, TheOlderDialectFindsThePlayersArenaByBoxAndPortal) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // The position is set directly and no tick is run, so UpdateCurrentArena is tested on its own.
    runtime.PlayerPosition = {25, 5, 0};
    EXPECT_EQ(runtime.UpdateCurrentArena(), "YARD") << "with no current arena, the box holding the player";
    runtime.CurrentArena = "HALL";
    EXPECT_EQ(runtime.UpdateCurrentArena(), "YARD") << "a portal neighbour of the current arena";
    runtime.PlayerPosition = {45, 5, 0};
    // The method returns its answer without storing it. Had the YARD from the call before been
    // kept as current, the cave would now be a portal neighbour and the answer would not be HALL.
    EXPECT_EQ(runtime.UpdateCurrentArena(), "HALL") << "the cave is no neighbour of the hall";
    runtime.PlayerPosition = {100, 100, 100};
    // A position outside every box leaves the current arena as it is.
    EXPECT_EQ(runtime.UpdateCurrentArena(), "HALL");
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeArenaTests, ATeleportOutsideTheArenaArchiveShowsTheArchiveArenaThatLeadsThere) {
    // ANNEX is collision geometry of the object archive, not in the arena archive; the yard's
    // portal 3 leads to it.
    Tests::LevelFixture level = Tests::RuntimeLevel();
    level.Objects.push_back({"ANNEX", 0, 0, Tests::DataFolderBuilder::GeometryEntry(Tests::FloorGeometry(60, 70, "ROCK"))});
    // The two sides of a portal share one number: the yard and the annex both list a portal 3 at x
    // 55, which links them in the portal table.
    level.Description.Arenas[1].Spots.push_back(Tests::PortalSpot(3, 1, {55, 0, -1}, {55, 10, 20}));
    level.Description.Arenas.push_back({"ANNEX", 0.0f, {Tests::PortalSpot(3, 0, {55, 0, -1}, {55, 10, 20})}});
    RuntimeRig rig(level);
    ScriptRuntime& runtime = *rig.Runtime;
    ASSERT_TRUE(rig.Level->FindArena("ANNEX"));
    rig.WalkTo({5, 5, 0});

    runtime.TeleportPlayer("ANNEX", {65, 5, 0}, 0);
    EXPECT_EQ(runtime.CurrentArena, "ANNEX");
    // The annex is not in the arena archive, so the runtime looks for an archive arena with a
    // portal to it and shows that one as second. LastMtoArena names the yard too, not the annex.
    EXPECT_EQ(runtime.SecondArena, "YARD");
    EXPECT_EQ(runtime.LastMtoArena, "YARD");
    rig.Tick();
    EXPECT_EQ(runtime.ShownArenaList, (Names{"ANNEX", "YARD"}));

    // Back in the yard and out again: the yard's portal leads there, so the second stays.
    runtime.TeleportPlayer("YARD", {25, 5, 0}, 0);
    runtime.SetNeighbourArena("CAVE");
    // The yard is the last archive arena and has a portal to the annex, so the teleport has no
    // need to choose a second arena. With CAVE set beforehand, a new choice would show up as YARD.
    runtime.LastMtoArena = "YARD";
    runtime.TeleportPlayer("ANNEX", {65, 5, 0}, 0);
    EXPECT_EQ(runtime.SecondArena, "CAVE");
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
