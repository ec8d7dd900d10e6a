// The runtime's strike cutscene and the special rounds the player fires from the scope, on the
// runtime's three-arena fixture level (which has no strike plane); then the rounds and the strike
// flying through the runtime's own queries: its arena rays and box sweeps, its group hits and hit
// scripts, its objects' boxes and meshes, deaths, spawns and sounds.

#include "RuntimeRig.h"

#include "game/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeStrikeTests, ALevelWithoutTheDiverEndsTheSceneAtOnce) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    std::vector<std::int32_t> heard;
    runtime.OnStrike = [&](std::int32_t value) { heard.push_back(value); };
    runtime.PlayStrikeScene(1, 1);
    EXPECT_EQ(heard, (std::vector<std::int32_t>{0, 1}));
    ASSERT_TRUE(runtime.StrikeScene);
    EXPECT_FALSE(runtime.StrikeScene->Playing);
    const auto first = runtime.StrikeScene;

    // A second scene replaces the first; the first one's end is never reported again.
    runtime.PlayStrikeScene(0, 0);
    EXPECT_NE(runtime.StrikeScene, first);
    EXPECT_EQ(heard, (std::vector<std::int32_t>{0, 1, 0, 1}));

    // Without the hook nothing is heard and nothing fails.
    runtime.OnStrike = nullptr;
    runtime.PlayStrikeScene(1, 0);
    EXPECT_FALSE(runtime.StrikeScene->Playing);
}

TEST(ScriptRuntimeStrikeTests, SniperShotsCountOnlyAcceptedRounds) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    ASSERT_TRUE(rig.Player->FireRound);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rig.Player->FireRound(0));
    }
    EXPECT_FALSE(rig.Player->FireRound(1)) << "three rounds fly already";
    EXPECT_EQ(runtime.Stats->SniperShots, 3);
    // The strike without a target in sight is refused.
    EXPECT_FALSE(rig.Player->FireRound(5));
    EXPECT_EQ(runtime.Stats->SniperShots, 3);
    EXPECT_FALSE(runtime.AirStrike->IsFlying());
}

// The special rounds and the strike on the runtime's own queries.

using SR = Scripts::SniperRounds;

// HALL as a floor from (-500, -500) to (500, 500) at z = 0, both triangles in group 1, and, when
// asked, a roof over y 6..10 (x 0..10) at the given height. The plane and its bombs have models.
Tests::LevelFixture RoundsLevel(std::optional<float> roof = std::nullopt) {
    namespace C = Tests::Collision;
    Tests::LevelFixture level = Tests::RuntimeLevel();
    std::vector<C::Face> faces{C::Floor(-500, -500, 500, 500, 0, 1 << 24)};
    if (roof) {
        faces.push_back(C::PlaneFace({0, 0, -1}, {0, 0, *roof},
                                     C::Quad({0, 6, *roof}, {0, 10, *roof}, {10, 10, *roof}, {10, 6, *roof})));
    }
    level.Arenas[0].Geometry = C::ChainGeometry(faces);
    level.Arenas[0].Geometry.Materials = {"FLOOR"};
    level.Scripts.Templates.push_back({"X_STRIKE", Tests::SmallModel()});
    level.Scripts.Templates.push_back({"X_TOOTH", Tests::SmallModel()});
    return level;
}

// The rig in HALL with group 1 running the counting script of global 0 for hits of the rounds'
// bit.
struct RoundsRig : RuntimeRig {
    explicit RoundsRig(const Tests::LevelFixture& fixture = RoundsLevel()) : RuntimeRig(fixture) {
        Sounds["RASPBERRY"] = {TestSound(1), 32767};
        WalkTo({5, 5, 0});
        auto state = Runtime->ArenaStateOf("HALL");
        state->GroupHitMasks[0] = 1;
        state->GroupHitScripts[0] = Scripts->SpawnScripts.At("HALL$XB");
    }
    SR::Round& Slot(std::size_t i) { return *Runtime->SniperRounds->slots[i]; }
    std::int32_t Counter() { return Runtime->ArenaStateOf("HALL")->GroupCounters[0]; }
    std::int32_t Count(const std::string& type) const {
        return static_cast<std::int32_t>(std::count_if(Runtime->Objects.begin(), Runtime->Objects.end(),
                                                       [&](const auto& object) { return object->TypeName == type; }));
    }
};

TEST(ScriptRuntimeRoundsTests, ARoundIntoTheFloorReportsItsGroupHitAndEnds) {
    struct Case {
        std::int32_t kind;
        std::int32_t amount;
        std::int32_t state;
    };
    for (const Case& c : {Case{0, 8, SR::Spent}, Case{2, 0, SR::Exploded}}) {
        SCOPED_TRACE(c.kind);
        RoundsRig rig;
        ASSERT_TRUE(rig.Runtime->SniperRounds->Fire(c.kind, {7, 3, 20}, 0, 90, nullptr));
        rig.Tick();
        EXPECT_EQ(rig.Slot(0).state, c.state);
        EXPECT_EQ(rig.Global(0), 1.0f) << "the group's hit script ran";
        EXPECT_EQ(rig.Runtime->ArenaStateOf("HALL")->HitScripts->HitType, c.kind);
        EXPECT_EQ(rig.Counter(), c.amount);
        // One unit off the floor on the side the round came from.
        EXPECT_NEAR(rig.Slot(0).position.Z, 1.0f, 1e-4f);
        EXPECT_NEAR(rig.Slot(0).position.X, 7.0f, 1e-3f);
    }
}

TEST(ScriptRuntimeRoundsTests, AWorldHitLevelWithAnObjectsTriangleWinsAndAHigherObjectIsHit) {
    RoundsRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    const auto guard = rig.FindInstance(5);
    ASSERT_TRUE(guard);
    // Level, its one triangle (2, 5)..(3, 5)..(2, 6) lies on the floor.
    guard->Yaw = 0;
    guard->Roll = 0;
    guard->Health = 5;
    ASSERT_TRUE(runtime.SniperRounds->Fire(0, {2.2f, 5.2f, 20}, 0, 90, nullptr));
    rig.Tick();
    EXPECT_EQ(rig.Slot(0).state, SR::Spent);
    EXPECT_EQ(guard->HitEvent, 0);
    EXPECT_EQ(runtime.Stats->SniperHits, 0);
    EXPECT_EQ(rig.Global(0), 1.0f);

    // Half a unit up, the object is met first; the shot kills it through the runtime's death.
    RoundsRig higher;
    const auto raised = higher.FindInstance(5);
    raised->Yaw = 0;
    raised->Roll = 0;
    raised->Position.Z = 0.5f;
    raised->Health = 5;
    ASSERT_TRUE(higher.Runtime->SniperRounds->Fire(0, {2.2f, 5.2f, 20}, 0, 90, nullptr));
    higher.Tick();
    EXPECT_EQ(higher.Slot(0).state, SR::Killed);
    EXPECT_EQ(raised->Health, 0);
    EXPECT_EQ(raised->ShotPart, 1);
    EXPECT_NEAR(raised->ShotPoint.Z, 0.5f, 1e-4f);
    EXPECT_EQ(higher.Runtime->Stats->SniperHits, 1);
    EXPECT_EQ(higher.Global(0), 0.0f) << "the floor was not reached";
}

TEST(ScriptRuntimeRoundsTests, ALobbedGrenadeBouncesOnTheArenaAndRestsOnItsBox) {
    RoundsRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    ASSERT_TRUE(runtime.SniperRounds->Fire(4, {5, 5, 10}, 0, -30, nullptr));
    SR::Round& round = rig.Slot(0);
    int ticks = 0;
    int restTick = -1;
    while (round.state == SR::Flying && ticks < 450) {
        rig.Tick();
        ++ticks;
        EXPECT_GE(round.position.Z, 0.5f - 1e-3f) << ticks;
        if (restTick < 0 && round.lifetime <= 15 && round.state == SR::Flying) {
            restTick = ticks;
        }
    }
    ASSERT_GT(restTick, 0);
    EXPECT_LE(ticks - restTick, 15);
    EXPECT_EQ(round.state, SR::Exploded);
    EXPECT_NEAR(round.position.Z, 0.5f, 1e-2f);
    EXPECT_EQ(runtime.SniperRounds->lastBounced, runtime.SniperRounds->slots[0]);
    EXPECT_GT(rig.Global(0), 1.0f) << "every bounce hits the floor's group";
    EXPECT_EQ(runtime.ArenaStateOf("HALL")->HitScripts->HitType, 4);
    EXPECT_EQ(rig.Counter(), 0);
}

TEST(ScriptRuntimeRoundsTests, StrikeTargetsComeFromTheArenasRays) {
    struct Case {
        const char* name;
        std::optional<float> roof;
        Vector3 aimAt;
        bool found;
    };
    const Case cases[] = {
        {"open ground", std::nullopt, {5, 8, 0}, true},
        {"a roof 998 above", 998.0f, {5, 8, 0}, false},
        {"a roof 1002 above", 1002.0f, {5, 8, 0}, true},
        {"beside the roof", 998.0f, {5, 3, 0}, true},
        {"into the sky", std::nullopt, {5, 8, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundsRig rig(RoundsLevel(c.roof));
        ScriptRuntime& runtime = *rig.Runtime;
        const Vector3 eye{5, 0, 5};
        const Vector3 aim = Vector3::Normalize(c.aimAt - eye);
        const std::optional<Vector3> target = runtime.AirStrike->FindTarget(eye, aim);
        ASSERT_EQ(target.has_value(), c.found);
        if (target) {
            EXPECT_NEAR(target->Y, c.aimAt.Y, 1e-3f);
            EXPECT_NEAR(target->Z, 0, 1e-4f);
        }
        EXPECT_EQ(runtime.AirStrike->Call(eye, aim), c.found);
        EXPECT_EQ(rig.Mixer->IsPlaying("RASPBERRY"), !c.found);
        EXPECT_EQ(runtime.AirStrike->IsFlying(), c.found);
        EXPECT_EQ(rig.Count("X_STRIKE"), c.found ? 1 : 0);
    }
}

TEST(ScriptRuntimeRoundsTests, TheBomberDropsItsTeethAsRuntimeObjectsAndLeavesTheList) {
    for (const std::int32_t level : {3, 8}) {
        SCOPED_TRACE(level);
        Tests::LevelFixture fixture = RoundsLevel();
        fixture.Number = level; // 3 is the third of the play order, 8 the fifth
        RoundsRig rig(fixture);
        ScriptRuntime& runtime = *rig.Runtime;
        std::vector<std::int32_t> heard;
        runtime.OnStrike = [&](std::int32_t value) { heard.push_back(value); };
        const Vector3 eye{5, -100, 5};
        const Vector3 aim = Vector3::Normalize(Vector3{5, 60, 0} - eye);
        ASSERT_TRUE(runtime.AirStrike->Call(eye, aim));
        EXPECT_EQ(heard, (std::vector<std::int32_t>{0, 1})) << "the level has no plane scene";
        const auto plane = runtime.AirStrike->plane;
        ASSERT_TRUE(plane);
        EXPECT_EQ(plane->Arena, "HALL");
        EXPECT_FALSE(runtime.AirStrike->Call(eye, aim)) << "one plane at a time";
        // The bomber flies its path out; the diver crashes into the floor.
        std::int32_t teeth = 0;
        for (int tick = 0; tick < 2000 && runtime.AirStrike->plane; ++tick) {
            rig.Tick();
            teeth = std::max(teeth, rig.Count("X_TOOTH"));
        }
        if (level == 3) {
            EXPECT_EQ(runtime.AirStrike->teethDropped, 9);
            EXPECT_EQ(teeth, 9);
        } else {
            EXPECT_EQ(teeth, 0) << "the diver drops none";
        }
        rig.Tick();
        EXPECT_FALSE(runtime.AirStrike->IsFlying());
        EXPECT_EQ(rig.Count("X_STRIKE"), 0);
        // Earlier than the fifth level the strike can be called again; from it on it is spent.
        EXPECT_EQ(runtime.AirStrike->Call(eye, aim), level == 3);
        EXPECT_EQ(rig.Mixer->IsPlaying("RASPBERRY"), level == 8);
    }
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
