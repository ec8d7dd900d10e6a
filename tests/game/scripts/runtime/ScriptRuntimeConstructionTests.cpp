/*
 * Follows the runtime from its construction to its release. Building it makes a collision tree and
 * a floor height per arena, the portal table, the town countdown and one random generator that its
 * helpers share, and it hangs callbacks on the player and on those helpers. The tests call these
 * callbacks as their users would and compare the answers with the runtime's own state. The last
 * duty is the release: the player outlives the runtime, so its callbacks are taken back, and
 * objects that refer to each other must still be freed.
 */
#include "RuntimeRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeConstructionTests, BuildsATreeAndAFloorPerArenaAndThePortalTable) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    ASSERT_EQ(runtime.Bsps.Count(), 3);
    for (const char* name : {"HALL", "YARD", "CAVE"}) {
        EXPECT_TRUE(runtime.Bsps.At(name)) << name;
        EXPECT_EQ(runtime.ArenaFloors.At(name), 0.0f) << name;
    }
    // Two portals join the three arenas, and each is entered from both sides, which makes four
    // entries. The key is the arena's name with the portal's number, and the value is the arena on
    // the other side.
    EXPECT_EQ(runtime.Portals.Count(), 4);
    EXPECT_EQ(runtime.Portals.At({"HALL", 1}), "YARD");
    EXPECT_EQ(runtime.Portals.At({"YARD", 1}), "HALL");
    EXPECT_EQ(runtime.Portals.At({"YARD", 2}), "CAVE");
    EXPECT_EQ(runtime.Portals.At({"CAVE", 2}), "YARD");
    // Nothing is started before the first tick.
    EXPECT_TRUE(runtime.CurrentArena.empty());
    EXPECT_TRUE(runtime.Objects.empty());
    EXPECT_EQ(runtime.NextInstance, 1000);
    EXPECT_FALSE(runtime.Messages) << "the level screen attaches the HUD's queue later";
    EXPECT_FALSE(runtime.UsesOldScripts());
    EXPECT_GT(runtime.Decoder->CacheSize(), 0u) << "the scripts reachable from the entries are decoded";
}

TEST(ScriptRuntimeConstructionTests, TheTownCountdownFollowsTheDifficultyExceptOnTheLastLevel) {
    RuntimeRig rig;
    for (auto [difficulty, ticks] : {std::pair{0, 81000}, {1, 54000}, {2, 36000}}) {
        rig.Player->inventory->difficulty = difficulty;
        // The countdown is set when the runtime is built, so each difficulty needs a new runtime
        // made after the change.
        rig.MakeRuntime(1);
        EXPECT_EQ(rig.Runtime->TownTicks, ticks) << difficulty;
        EXPECT_EQ(rig.Runtime->TownTotal, ticks) << difficulty;
    }

    Tests::LevelFixture last = Tests::RuntimeLevel();
    last.Number = 5; // the last level of the play order
    RuntimeRig lastRig(last);
    EXPECT_EQ(lastRig.Runtime->TownTicks, 0);
    EXPECT_EQ(lastRig.Runtime->TownTotal, 0);
    // The total is 0 here, so there is nothing to divide by, and the fraction is given as 1. The
    // tick below must not take the count under 0 either.
    EXPECT_EQ(lastRig.Runtime->TownTimeFraction(), 1.0f);
    lastRig.Tick();
    EXPECT_EQ(lastRig.Runtime->TownTicks, 0);
}

TEST(ScriptRuntimeConstructionTests, TheSameSeedDrawsTheSameNumbers) {
    RuntimeRig rig;
    auto draws = [&](std::optional<std::int32_t> seed) {
        // A new runtime for each call starts its generator afresh, so two calls with the same seed
        // can be compared.
        rig.MakeRuntime(seed);
        std::vector<std::int32_t> values;
        for (int i = 0; i < 8; ++i) {
            values.push_back(rig.Runtime->Random.Next());
        }
        return values;
    };
    EXPECT_EQ(draws(42), draws(42));
    EXPECT_NE(draws(42), draws(43));
    // Without a seed each runtime picks its own. Eight draws are compared, since a single one
    // could match by chance.
    EXPECT_NE(draws(std::nullopt), draws(std::nullopt));
}

TEST(ScriptRuntimeConstructionTests, CountEnemyCountsExactTypeNamesOnly) {
    GameStats stats;
    stats.CountEnemy("XTANK", 0);
    stats.CountEnemy("XTANK", 2);
    stats.CountEnemy("XTANK", 1);
    stats.CountEnemy("xtank", 0);
    stats.CountEnemy("GUARD", 1);
    // Of the five calls, the three for XTANK count: they add up to two enemies and one kill. The
    // lower-case name and GUARD, which is no enemy type, change neither number.
    EXPECT_EQ(stats.Enemies, 2);
    EXPECT_EQ(stats.Kills, 1);
    EXPECT_TRUE(ScriptRuntime::IsEnemyType("XG_BOMB1"));
    EXPECT_FALSE(ScriptRuntime::IsEnemyType("Xb"));
    EXPECT_EQ(ScriptRuntime::EnemyTypes.size(), 33u);
    EXPECT_EQ(ScriptRuntime::LevelPosition(5), 5);
    // A level number outside the play order gives -1.
    EXPECT_EQ(ScriptRuntime::LevelPosition(99), -1);
}

TEST(ScriptRuntimeConstructionTests, PlayerCallbacksAnswerThrowsAndCarriers) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    ASSERT_TRUE(rig.Player->MayThrow);
    EXPECT_TRUE(rig.Player->MayThrow(2));

    // A live object of kind 2 in the runtime's list is what makes an item count as flying. Kind 2
    // is then refused until the object is dead.
    auto thrown = std::make_shared<Objects::QorObject>();
    thrown->ThrownKind = 2;
    runtime.Objects.push_back(thrown);
    EXPECT_TRUE(rig.Player->MayThrow(8)) << "kinds 1, 8 and 9 may go while another item flies";
    EXPECT_TRUE(rig.Player->MayThrow(1));
    EXPECT_FALSE(rig.Player->MayThrow(2));
    thrown->Dead = true;
    EXPECT_TRUE(rig.Player->MayThrow(2));
    thrown->Dead = false;
    // The exception works from the other side too: a flying item of kind 9 does not hold back a
    // throw of kind 3.
    thrown->ThrownKind = 9;
    EXPECT_TRUE(rig.Player->MayThrow(3));

    auto carrier = std::make_shared<Objects::QorObject>();
    carrier->Position = {1, 2, 3};
    runtime.Objects.push_back(carrier);
    EXPECT_FALSE(rig.Player->CarrierPosition(carrier.get()));
    carrier->Flags = ScriptRuntime::CarrierFlag;
    // Has the same position and flags as the real carrier, so the one difference is that it is
    // missing from the runtime's list. The pointer is looked up there before it is used, so a
    // pointer left over from a removed object gives no position.
    auto outside = std::make_shared<Objects::QorObject>();
    outside->Position = carrier->Position;
    outside->Flags = carrier->Flags;
    EXPECT_FALSE(rig.Player->CarrierPosition(outside.get())) << "an object outside the level is not read";
    EXPECT_EQ(rig.Player->CarrierPosition(carrier.get()), (Vector3{1, 2, 3}));
    carrier->Dead = true;
    EXPECT_FALSE(rig.Player->CarrierPosition(carrier.get()));
    EXPECT_FALSE(rig.Player->CarrierPosition(nullptr));

    // No fan pushes yet: the lift is NaN.
    EXPECT_TRUE(std::isnan(rig.Player->FanLift(-10, 1.0f / 60)));
}

TEST(ScriptRuntimeConstructionTests, ReleasingTheRuntimeLetsEveryObjectOfTheLevelGo) {
    RuntimeRig rig;
    rig.WalkTo({5, 5, 0});
    ScriptRuntime& runtime = *rig.Runtime;
    ASSERT_GE(runtime.Objects.size(), 2u);
    // References that make cycles between objects, and from objects to the arenas' controllers.
    auto a = runtime.Objects[0];
    auto b = runtime.Objects[1];
    // Shared pointers in a cycle keep each other alive, so the objects below would never be freed
    // by dropping the runtime's list alone. The release has to cut these links.
    a->Linked = b;
    b->Linked = a;
    a->Leader = b;
    b->CowTarget = a;
    a->Attached = b;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    controller->Linked = a;
    a->Leader = controller;
    auto box = runtime.SpawnBoxObject(*controller, {1, 1, 1}, {2, 2, 2}, "CRATE", 0);
    box->Linked = a;
    runtime.PlaySoundOnObject("hum", *a, 0, {});
    // Weak pointers watch the objects without keeping them alive. The local shared pointers must
    // also be reset, or they would hold the objects past the release.
    std::vector<std::weak_ptr<Objects::QorObject>> watched = {a, b, controller, box};
    a.reset();
    b.reset();
    controller.reset();
    box.reset();

    // From here on the reference named runtime is dangling and must not be used.
    rig.Runtime.reset();
    for (const auto& weak : watched) {
        EXPECT_TRUE(weak.expired());
    }
    EXPECT_FALSE(rig.Player->MayThrow) << "the runtime takes its callbacks back";
    EXPECT_FALSE(rig.Player->FireRound);
    // A voice whose object went stops at the mixer's next update.
    rig.Mixer->Update(1.0f / 60);
    EXPECT_EQ(rig.Mixer->VoiceCount(), 0u);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeConstructionTests, TriangleGroupDebrisListsTheGroupsTriangles) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto group = runtime.TriangleGroupDebris("HALL", 1);
    ASSERT_TRUE(group);
    ASSERT_TRUE(group->textureNames);
    EXPECT_EQ(*group->textureNames, (std::vector<std::string>{"FLOOR"}));
    // Compares addresses, not contents: the names are shared with the arena, not copied.
    EXPECT_EQ(group->textureNames.get(), &rig.Level->FindArena("HALL")->Materials) << "the arena's own list";
    ASSERT_EQ(group->triangles.size(), 1u);
    const auto& triangle = group->triangles[0];
    EXPECT_EQ(triangle.corners[1], (Vector3{10, 0, 0}));
    EXPECT_EQ(triangle.corners[2], (Vector3{10, 10, 0}));
    EXPECT_EQ(triangle.texelCoordinates[1].X, 1.0f);
    EXPECT_EQ(triangle.material, 0);

    rig.Groups->SetTexture("HALL", 1, 5);
    EXPECT_EQ(runtime.TriangleGroupDebris("HALL", 1)->triangles[0].material, 5) << "the group's override";
    EXPECT_FALSE(runtime.TriangleGroupDebris("HALL", 0)) << "group 0 is no group";
    // A group the hall does not have and an arena that does not exist both give null, which a
    // caller has to check for.
    EXPECT_FALSE(runtime.TriangleGroupDebris("HALL", 2));
    EXPECT_FALSE(runtime.TriangleGroupDebris("ATTIC", 1));
    // The debris reaches it through its callback.
    EXPECT_TRUE(runtime.Debris->groupTriangles("HALL", 1));
}

TEST(ScriptRuntimeConstructionTests, TheBehavioursCallbacksReachTheRuntime) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    // The hall was started by the walk and is active; the cave has not been shown.
    EXPECT_TRUE(runtime.Fans->IsLive("HALL"));
    EXPECT_FALSE(runtime.Fans->IsLive("CAVE"));
    EXPECT_EQ(runtime.Effects->frameCountOf("YARD", "GRASS"), 2);
    // An unknown texture name gives 0 frames, not an error.
    EXPECT_EQ(runtime.Effects->frameCountOf("YARD", "NONE"), 0);
    // The three helpers point at the runtime's own generator, so their draws come from one
    // sequence and a seeded run can be repeated.
    EXPECT_EQ(runtime.Effects->random.get(), &runtime.Random) << "one generator for the level";
    EXPECT_EQ(runtime.Debris->random.get(), &runtime.Random);
    EXPECT_EQ(runtime.Fans->random.get(), &runtime.Random);

    // The bomb slot: the trigger lets a held bomb's animation run on.
    auto bomb = std::make_shared<Objects::QorObject>();
    bomb->AnimationEndFrame = 4;
    runtime.Items->bomb = bomb;
    // Kind 1 may go while another item flies, yet a held bomb blocks it as well.
    EXPECT_FALSE(rig.Player->MayThrow(1)) << "nothing is thrown while a bomb is held";
    rig.Player->TriggerItem();
    EXPECT_EQ(bomb->AnimationEndFrame, Objects::QorObject::AnimationRunning);
    bomb->Dead = true;
    // A dead bomb no longer blocks, even though the slot still points to it.
    EXPECT_TRUE(rig.Player->MayThrow(1));
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
