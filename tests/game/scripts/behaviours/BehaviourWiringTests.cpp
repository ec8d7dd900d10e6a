// The callbacks the script runtime installs into the effects, the debris and the fans, checked
// through a real runtime over the runtime tests' level with a fan spot in HALL and a few sprites:
// "SL_MED" (4 frames) and "SL_SMA" (2) in YARD's own textures, "TRAIL" in the level's archive.

#include "game/scripts/runtime/RuntimeRig.h"

#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/RuntimeLevelBuilder.h"
#include "game/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

Tests::LevelFixture FanLevel() {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    Authoring::DtiSpotRecord fan;
    fan.Kind = 7;
    fan.Number = 3;
    fan.Point = {1, 1, 0.5f};
    fan.Last12 = Authoring::DtiPoint2(9, 9, 10.5f);
    level.Description.Arenas[0].Spots.push_back(fan);
    level.Arenas[1].Textures.push_back({"SL_MED", 0x10000, 0, Authoring::AnimatedRecord(4, 1, 1, {1, 2, 3, 4})});
    level.Arenas[1].Textures.push_back({"SL_SMA", 0x10000, 0, Authoring::AnimatedRecord(2, 1, 1, {1, 2})});
    level.Textures.push_back({"TRAIL", 0, 0, Authoring::PictureRecord(1, 1, {9})});
    return level;
}

TEST(BehaviourWiringTest, FansStandOnTheLevelsSpotsAndLiftThePlayerAndTheDebris) {
    RuntimeRig rig(FanLevel());
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    runtime.Fans->Add("HALL", 3, "VENT", 0, 1, 100);
    ASSERT_EQ(runtime.Fans->fans.size(), 1u);
    EXPECT_EQ(runtime.Fans->fans.front()->box, (std::array<float, 6>{1, 1, 0, 9, 9, 10.5f}));

    rig.Player->position = {5, 5, 0};
    EXPECT_FLOAT_EQ(rig.Player->FanLift(-1000, 1000), 100);
    EXPECT_FLOAT_EQ(runtime.Debris->fanLift("HALL", {5, 5, 5.25f}, -1000, 1000), 75);

    // Switched off, the fan lifts the debris still but no longer the player.
    runtime.Fans->Enable("HALL", "VENT", false);
    EXPECT_TRUE(std::isnan(rig.Player->FanLift(-10, TickSeconds)));
    EXPECT_FALSE(std::isnan(runtime.Debris->fanLift("HALL", {5, 5, 1}, -10, TickSeconds)));
    EXPECT_TRUE(std::isnan(runtime.Debris->fanLift("YARD", {5, 5, 1}, -10, TickSeconds)));
}

TEST(BehaviourWiringTest, FanParticlesArePiecesPlacedAtRestInLiveArenasOnly) {
    RuntimeRig rig(FanLevel());
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    runtime.Fans->particle("HALL", {4, 4, 0.25f});
    ASSERT_EQ(runtime.Debris->pieces.size(), 1u);
    const Debris::Piece& piece = *runtime.Debris->pieces.front();
    EXPECT_EQ(piece.position, (Vector3{4, 4, 0.25f}));
    EXPECT_EQ(piece.velocity, Vector3::Zero());
    EXPECT_EQ(piece.paletteBase, 48);
    EXPECT_EQ(piece.paletteSpan, 16);
    EXPECT_EQ(piece.trailInterval, 0);  // size 0.5: never smokes
    for (Vector3 corner : piece.corners) {
        EXPECT_LT(corner.Length(), 0.75f);
    }
    runtime.Debris->pieces.clear();

    // A fan of a live arena puffs about one tick in eight; a fan of an arena not shown never.
    runtime.Fans->Add("HALL", 3, "VENT", 0, 1, 100);
    runtime.Fans->fans.push_back(std::make_shared<Fans::Fan>(*runtime.Fans->fans.front()));
    runtime.Fans->fans.back()->arena = "CAVE";
    for (int tick = 0; tick < 64; ++tick) {
        rig.Tick();
    }
    EXPECT_GT(runtime.Debris->pieces.size(), 2u);
    EXPECT_LT(runtime.Debris->pieces.size(), 20u);
    EXPECT_FALSE(runtime.Debris->AnyInArena("CAVE"));
}

TEST(BehaviourWiringTest, EffectsFindTheirSpritesInTheArenaAndDebrisLeavesTrails) {
    RuntimeRig rig(FanLevel());
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    // YARD's own sprites; HALL has neither spark sprite.
    for (int k = 0; k < 8; ++k) {
        runtime.Effects->SpawnBlob("YARD", {25, 5, 3}, {0.1f, 0, 0}, 2);
        runtime.Effects->SpawnSpark("HALL", {5, 5, 3}, {0.1f, 0, 0}, 2);
    }
    ASSERT_EQ(runtime.Effects->effects.size(), 8u);
    for (const Effects::EffectPtr& spark : runtime.Effects->effects) {
        EXPECT_EQ(spark->arena, "YARD");
        EXPECT_EQ(spark->frameCount, spark->name == "SL_MED" ? 4 : 2);
        EXPECT_EQ(spark->remaining, static_cast<float>(4 * spark->frameCount - 1));
    }
    runtime.Effects->effects.clear();

    // The level's archive serves every arena.
    runtime.Debris->emitTrail("CAVE", {45, 5, 2});
    ASSERT_EQ(runtime.Effects->effects.size(), 1u);
    EXPECT_EQ(runtime.Effects->effects.front()->name, "TRAIL");
    EXPECT_EQ(runtime.Effects->effects.front()->remaining, 11.0f);
    EXPECT_TRUE(runtime.Effects->AnyInArena("CAVE"));

    // A smoking piece puffs through the runtime's tick.
    runtime.Effects->effects.clear();
    runtime.Debris->Spawn("HALL", {5, 5, 8}, 1, 0.5f, 48, 16, 1, Debris::PlaceAtRest);
    runtime.Debris->pieces.front()->trailInterval = 1;
    rig.Tick();
    ASSERT_EQ(runtime.Effects->effects.size(), 1u);
    EXPECT_EQ(runtime.Effects->effects.front()->arena, "HALL");
}

TEST(BehaviourWiringTest, AShatteredGroupFliesWithTheArenasMaterials) {
    RuntimeRig rig(FanLevel());
    ScriptRuntime& runtime = *rig.Runtime;
    // HALL's group 1 is one triangle of 10 x 10 / 2: whole at size 200, in four at size 60.
    runtime.Debris->Shatter("HALL", 1, 1, 200, 2, {5, 5, -5}, {});
    ASSERT_EQ(runtime.Debris->pieces.size(), 1u);
    const Debris::Piece& whole = *runtime.Debris->pieces.front();
    EXPECT_EQ(whole.textureNames.get(), &rig.Level->FindArena("HALL")->Materials);
    EXPECT_EQ(whole.textureIndices, std::vector<std::int32_t>{0});
    EXPECT_EQ(whole.lifetime, 30);
    runtime.Debris->pieces.clear();
    runtime.Debris->Shatter("HALL", 1, 1, 60, 2, {5, 5, -5}, {});
    EXPECT_EQ(runtime.Debris->pieces.size(), 4u);
    runtime.Debris->Shatter("HALL", 2, 1, 20, 2, {5, 5, -5}, {});
    runtime.Debris->Shatter("YARD", 1, 1, 20, 2, {5, 5, -5}, {});
    EXPECT_EQ(runtime.Debris->pieces.size(), 4u);
}

TEST(BehaviourWiringTest, ASparkBouncesOffTheWallOfABoxRoomThroughTheRuntimesRays) {
    // HALL as a closed room of 10 x 10 x 20, the spark sprites in the level's archive.
    Tests::LevelFixture level = Tests::RuntimeLevel();
    level.Arenas[0].Geometry = Tests::Collision::ChainGeometry(Tests::Collision::BoxRoom({0, 0, 0}, {10, 10, 20}));
    level.Arenas[0].Geometry.Materials = {"FLOOR"};
    level.Textures.push_back({"SL_MED", 0x10000, 0, Authoring::AnimatedRecord(4, 1, 1, {1, 2, 3, 4})});
    level.Textures.push_back({"SL_SMA", 0x10000, 0, Authoring::AnimatedRecord(2, 1, 1, {1, 2})});
    RuntimeRig rig(level);
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 1});
    runtime.Effects->SpawnSpark("HALL", {9, 5, 10}, {2, 0.25f, 0}, 1);
    ASSERT_EQ(runtime.Effects->effects.size(), 1u);
    const Effects::EffectPtr spark = runtime.Effects->effects.front();
    spark->remaining = 40; // longer than its sprite's life, so that it outlives the bounce
    rig.Tick();
    // It stops just short of the wall at x = 10 along its step, keeps 0.4 of its speed into the
    // wall reversed and its speed along it, and pays 20 ticks for the bounce.
    EXPECT_FLOAT_EQ(spark->position.X, 10 - 0.01f * 2 / std::sqrt(4 + 0.0625f));
    EXPECT_FLOAT_EQ(spark->velocity.X, -0.8f);
    EXPECT_FLOAT_EQ(spark->velocity.Y, 0.25f);
    EXPECT_EQ(spark->velocity.Z, 0.0f);
    EXPECT_EQ(spark->remaining, 40 - 1 - 20);
    // The next tick it flies back into the room and falls again.
    rig.Tick();
    ASSERT_EQ(runtime.Effects->effects.size(), 1u);
    EXPECT_LT(spark->position.X, 9.9f);
    EXPECT_LT(spark->velocity.Z, 0.0f);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
