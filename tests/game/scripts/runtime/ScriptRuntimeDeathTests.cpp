/*
 * Exercises how objects die: the kill that first hands over to a death script, the explosion with
 * its sound, sprite and white flash, the fall out of an arena, and the world box that gives the
 * explosion its place. The tests spawn objects in HALL and call the runtime's methods directly,
 * with no tick between, so the expectations show the effect of the calls alone. Explosions are
 * read from the front of the object list, where the newest object stands.
 */
#include "RuntimeRig.h"

#include "fixtures/RuntimeFeatureLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

struct DeathRig : RuntimeRig {
    DeathRig() : RuntimeRig(Tests::RuntimeFeatureLevel()) {
        Sounds["EXPLODE"] = {TestSound(0.05f), 32767};
        Sounds["CRASH"] = {TestSound(0.05f), 32767};
        Runtime->CurrentArena = "HALL";
    }

    std::shared_ptr<Objects::QorObject> Spawn(const std::string& type, Vector3 position) {
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        return Runtime->SpawnObject(*controller, type, position, 0, -1, 0, 0);
    }
};

TEST(ScriptRuntimeDeathTests, AnObjectWithADeathScriptRunsItOnceAndExplodesTheSecondTime) {
    DeathRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto guard = rig.Spawn("GUARD", {5, 5, 0});
    // With a death script set, KillObject moves its position into Restart and WaitResume and
    // clears DeathScript. That clearing is what sends the second call below to the explosion
    // instead of into the script again.
    guard->DeathScript = 1234;
    guard->MoveCommand = 15;
    guard->Restart = 50;
    runtime.KillObject(*guard, 0);
    EXPECT_EQ(guard->Health, 0);
    EXPECT_FALSE(guard->Dead);
    EXPECT_EQ(guard->Flags & 0x20, 0x20u);
    EXPECT_EQ(guard->Restart, 1234);
    EXPECT_EQ(guard->WaitResume, 1234);
    EXPECT_EQ(guard->DeathScript, 0);
    EXPECT_EQ(guard->MoveCommand, 0);
    EXPECT_EQ(runtime.BetaEventTicks, 10) << "motion command 15 was noted";
    ASSERT_EQ(runtime.Objects.front(), guard);

    runtime.KillObject(*guard, 0);
    EXPECT_TRUE(guard->Dead);
    ASSERT_FALSE(runtime.Objects.empty());
    EXPECT_EQ(runtime.Objects.front()->TypeName, "BANG") << "the explosion sprite takes its place";
}

TEST(ScriptRuntimeDeathTests, TheFlashGrowsWithNearnessUpToItsLimit) {
    struct Case {
        float Distance;
        float Before;
        float After;
    };
    // The rows fit an increase of 1000 / distance with a limit of 150: at 10 it adds 100, at 1000
    // it adds 1 (7 becomes 8), and at 4 the 250 is cut to 150. Distance 0 adds nothing, so 20
    // stays 20 and there is no division by zero.
    const Case cases[] = {{0, 20, 20}, {4, 0, 150}, {10, 0, 100}, {1000, 7, 8}, {10, 149, 150}, {10, 150, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Distance);
        DeathRig rig;
        ScriptRuntime& runtime = *rig.Runtime;
        auto target = rig.Spawn("XB", {5, 5, 0});
        // Without a model the box shrinks to the position, so c.Distance is the exact distance to
        // the player; the centre of XB's box would lie half a unit off.
        target->Model = nullptr;
        runtime.PlayerPosition = {5 + c.Distance, 5, 0};
        rig.Player->white_flash = c.Before;
        runtime.ExplodeObject(*target, 0);
        EXPECT_EQ(rig.Player->white_flash, c.After);
    }
}

TEST(ScriptRuntimeDeathTests, TheExplosionSoundsItsLabelAndIsSizedToTheObject) {
    DeathRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto door = rig.Spawn("DOOR", {5, 5, 0});
    door->Labels[0] = "CRASH";
    door->Scale = 2;
    runtime.KillObject(*door, 45);
    EXPECT_TRUE(rig.Mixer->IsPlaying("CRASH"));
    EXPECT_FALSE(rig.Mixer->IsPlaying("EXPLODE"));
    ASSERT_FALSE(runtime.Objects.empty());
    const auto explosion = runtime.Objects.front();
    EXPECT_EQ(explosion->TypeName, "BANG");
    EXPECT_EQ(explosion->Yaw, 45.0f);
    // The door's box is (0..5, 0..1) scaled by 2: its centre, raised by nothing.
    EXPECT_EQ(explosion->Position, (Vector3{10, 6, 0}));
    // Both boxes are flat: the door's height 0 over the sprite's least height.
    EXPECT_EQ(explosion->Scale, 0.0f);

    auto plain = rig.Spawn("XB", {1, 2, 3});
    runtime.KillObject(*plain, 0);
    EXPECT_TRUE(rig.Mixer->IsPlaying("EXPLODE"));
    EXPECT_EQ(runtime.Objects.front()->Position, (Vector3{0.5f + 1, 0.5f + 2, 3}));
}

TEST(ScriptRuntimeDeathTests, AFallenObjectVanishesOrRestsBelowItsArenaForItsDeathScript) {
    DeathRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto plain = rig.Spawn("GUARD", {5, 5, -300});
    runtime.KillFallenObject(*plain);
    EXPECT_TRUE(plain->Dead);
    EXPECT_TRUE(runtime.Objects.empty()) << "no explosion";

    // An object with a death script stays alive to run it. It is put 150 below HALL's floor at 0,
    // loses only its vertical speed and stops falling, so that it rests there.
    auto scripted = rig.Spawn("GUARD", {5, 5, -300});
    scripted->DeathScript = 99;
    scripted->Flags |= Objects::QorObject::FallsFlag;
    scripted->Velocity = {1, 2, -30};
    runtime.KillFallenObject(*scripted);
    EXPECT_FALSE(scripted->Dead);
    EXPECT_EQ(scripted->Health, 0);
    EXPECT_EQ(scripted->Restart, 99);
    EXPECT_EQ(scripted->Position, (Vector3{5, 5, -150}));
    EXPECT_EQ(scripted->Velocity, (Vector3{1, 2, 0}));
    EXPECT_EQ(scripted->Flags & Objects::QorObject::FallsFlag, 0u);

    auto lost = rig.Spawn("GUARD", {5, 5, -300});
    // An arena without a record gives -1150, which is 1000 lower than in HALL.
    lost->Arena = "NOWHERE";
    lost->DeathScript = 99;
    runtime.KillFallenObject(*lost);
    EXPECT_EQ(lost->Position.Z, -1150.0f);
}

TEST(ScriptRuntimeDeathTests, TheWorldBoxTurnsAndScalesTheModelsBox) {
    DeathRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto object = rig.Spawn("XB", {10, 20, 30});

    // Without a model only the position counts, even scaled or rolling.
    object->Model = nullptr;
    object->Scale = 3;
    object->Flags |= Objects::QorObject::RollingFlag;
    object->HeightOffset = 4;
    EXPECT_EQ(runtime.WorldBox(*object), (Formats::Box{{10, 20, 30}, {10, 20, 30}}));

    // A box 4 long in x and 2 in y at yaw 90 becomes 2 long in x and 4 in y.
    object->Flags &= ~Objects::QorObject::RollingFlag;
    object->Scale = 1;
    object->Yaw = 90;
    // At yaw 90 a corner (x, y) turns to (-y, x), so y 0..2 becomes x 10 - 2 = 8 to 10, and x 0..4
    // becomes y 20 to 24. The rolling flag had to be cleared first, or the height offset of 4
    // would raise the box.
    const Formats::Box turned = runtime.WorldBox(*object, Formats::Box{{0, 0, 0}, {4, 2, 1}});
    EXPECT_NEAR(turned.Max.X - turned.Min.X, 2.0f, 1e-5f);
    EXPECT_NEAR(turned.Max.Y - turned.Min.Y, 4.0f, 1e-5f);
    EXPECT_NEAR(turned.Min.X, 8.0f, 1e-5f);
    EXPECT_NEAR(turned.Min.Y, 20.0f, 1e-5f);
    EXPECT_EQ(turned.Min.Z, 30.0f);
    EXPECT_EQ(turned.Max.Z, 31.0f);

    // With a model: its local box, scaled, and raised by the height offset while rolling.
    object->Model = rig.Scripts->Model("XB");
    object->Yaw = 0;
    object->Scale = 2;
    object->Flags |= Objects::QorObject::RollingFlag;
    // XB's flat box of 1 by 1 doubles to 2 by 2. The height offset is added unscaled: 30 + 4 = 34,
    // not 38.
    EXPECT_EQ(runtime.WorldBox(*object), (Formats::Box{{10, 20, 34}, {12, 22, 34}}));
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
