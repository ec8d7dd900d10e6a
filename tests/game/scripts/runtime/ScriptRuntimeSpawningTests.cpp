/*
 * Tests how objects come into the runtime: scripted types, boxes, pickups and explosions, with the
 * lookups they rest on. Spawning needs a controller, taken from an arena's state, and puts the new
 * object at the front of the object list. Instance numbers come from the caller or from a shared
 * counter that starts at 1000 and serves boxes and pickups as well. Boxes are also kept in a list
 * of their own and share cached models. Explosions take their lifetime from an arena material's
 * frame count.
 */
#include "RuntimeRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeSpawningTests, InstanceNumbersComeFromTheCallerOrTheCounter) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    // The arguments after the yaw are the instance number, the restart position and the kind. A
    // yaw of -90 is brought into the range from 0 and stored as 270, and a number given by the
    // caller leaves the counter at 1000.
    auto five = runtime.SpawnObject(*controller, "GUARD", {1, 2, 3}, -90, 5, 77, 0);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->InstanceId, 5);
    EXPECT_EQ(runtime.NextInstance, 1000);
    EXPECT_EQ(five->Yaw, 270.0f);
    EXPECT_EQ(five->Restart, 77);
    EXPECT_EQ(five->SpawnPosition, (Vector3{1, 2, 3}));
    EXPECT_EQ(five->PreviousPosition, (Vector3{1, 2, 3}));
    EXPECT_EQ(five->Flags, 0u);

    // An instance number of -1 asks for the next one from the counter.
    auto fresh = runtime.SpawnObject(*controller, "GUARD", {}, 0, -1, 0, 1);
    EXPECT_EQ(fresh->InstanceId, 1000);
    EXPECT_EQ(runtime.NextInstance, 1001);
    EXPECT_EQ(fresh->Flags, ScriptRuntime::PickupFlags) << "kind 1 is a pickup";
    EXPECT_EQ(runtime.Objects.front(), fresh) << "newest first";

    // The type has to be resolved before a number is taken; otherwise these three failures would
    // leave gaps in the numbering.
    for (const char* type : {"GHOST", "NOBODY", ""}) {
        EXPECT_EQ(runtime.SpawnObject(*controller, type, {}, 0, -1, 0, 0), nullptr) << type;
    }
    EXPECT_EQ(runtime.NextInstance, 1001) << "a failed spawn takes no number";
    EXPECT_EQ(runtime.Objects.size(), 2u);
}

TEST(ScriptRuntimeSpawningTests, ASpawnScriptRunsOnceAndTheCallersRestartStays) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    auto xb = runtime.SpawnObject(*controller, "XB", {}, 0, -1, 1234, 0);
    ASSERT_TRUE(xb);
    EXPECT_EQ(rig.Global(0), 1.0f);
    // The spawn script runs on the object during the spawn, yet Restart ends up as the value
    // passed in, so the object's own script begins where the caller asked.
    EXPECT_EQ(xb->Restart, 1234);
    EXPECT_EQ(runtime.Stats->Enemies, 1);

    // The spawn script belongs to the arena: in the yard there is none.
    auto yard = runtime.ArenaStateOf("YARD")->Controller;
    runtime.SpawnObject(*yard, "XB", {}, 0, -1, 0, 0);
    EXPECT_EQ(rig.Global(0), 1.0f);
    // The enemy count rises for the yard's object too, so it does not depend on a spawn script
    // being there.
    EXPECT_EQ(runtime.Stats->Enemies, 2);
}

TEST(ScriptRuntimeSpawningTests, AnObjectSpawnedBetweenTicksRunsInTheNext) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({5, 5, 0});
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    // Placed like GUARD #5, so its script counts with it.
    runtime.SpawnObject(*controller, "GUARD", {}, 0, 9, rig.Scripts->ObjectScripts.At("HALL$GUARD_5"), 0);
    // Read just before the tick, so that only its effect is measured: one count from the level's
    // GUARD #5 and one from the new object.
    const float before = rig.Global(1);
    rig.Tick();
    EXPECT_EQ(rig.Global(1), before + 2);
}

TEST(ScriptRuntimeSpawningTests, BoxObjectsShareModelsBySizeAndName) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    auto a = runtime.SpawnBoxObject(*controller, {1, 1, 1}, {2, 2, 2}, "CRATE", 5);
    auto b = runtime.SpawnBoxObject(*controller, {2, 2, 2}, {2, 2, 2}, "CRATE", 5);
    auto c = runtime.SpawnBoxObject(*controller, {2, 2, 2}, {3, 2, 2}, "CRATE", 5);
    // Position plays no part in the sharing: a and b have the same size and name and use one
    // model, while c is wider by 1 and gets its own. Three objects therefore need two models.
    EXPECT_EQ(a->Model, b->Model);
    EXPECT_NE(a->Model, c->Model);
    EXPECT_EQ(runtime.BoxModels.Count(), 2);
    EXPECT_EQ(a->InstanceId, 1000);
    EXPECT_EQ(c->InstanceId, 1002);
    EXPECT_EQ(a->Restart, 5);
    EXPECT_EQ(a->Flags, 0u);
    ASSERT_EQ(runtime.BoxObjects.size(), 3u);

    runtime.DeleteObject(*b);
    // Box objects are kept oldest first, the reverse of the main list. With b gone, a and c close
    // up in order and d goes to the end.
    auto d = runtime.SpawnBoxObject(*controller, {}, {2, 2, 2}, "CRATE", 0);
    ASSERT_EQ(runtime.BoxObjects.size(), 3u);
    EXPECT_EQ(runtime.BoxObjects[0], a);
    EXPECT_EQ(runtime.BoxObjects[1], c);
    EXPECT_EQ(runtime.BoxObjects[2], d);
}

TEST(ScriptRuntimeSpawningTests, ABoxModelIsOneCentredPartOfTwelveTriangles) {
    const auto model = ScriptRuntime::BuildBoxModel({2, 4, 6}, "CRATE");
    EXPECT_EQ(model->Name, "CRATE");
    EXPECT_TRUE(model->Materials.empty());
    ASSERT_EQ(model->Parts.size(), 1u);
    const auto& part = *model->Parts[0];
    EXPECT_EQ(part.Name, "");
    ASSERT_EQ(part.Vertices.size(), 8u);
    EXPECT_EQ(part.Vertices[0], (Vector3{-1, -2, -3}));
    // The corner's index works as three bits for x, y and z, where a set bit means the positive
    // side. 5 is binary 101: x = 1, y = -2, z = 3, half of each side of the box.
    EXPECT_EQ(part.Vertices[5], (Vector3{1, -2, 3}));
    EXPECT_EQ(part.Vertices[7], (Vector3{1, 2, 3}));
    ASSERT_EQ(part.TriangleCount(), 12);
    EXPECT_EQ(part.Indices[3], 1);
    EXPECT_EQ(part.Indices[35], 6);
    EXPECT_EQ(part.TriangleMaterials[11], -256);
    // Texture coordinates belong to triangle corners, not to the 8 shared vertices: 12 triangles
    // times 3 make 36.
    EXPECT_EQ(part.TexCoords.size(), 36u);
    EXPECT_EQ(part.Bounds.Min, (Vector3{-1, -2, -3}));
    EXPECT_EQ(model->Bounds.Max, (Vector3{1, 2, 3}));
}

TEST(ScriptRuntimeSpawningTests, PickupsOfListedTypesAreBoxes) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    auto voz = runtime.SpawnPickup(*controller, "SW_VOZ", {1, 1, 1}, 0);
    ASSERT_TRUE(voz);
    EXPECT_EQ(voz->Flags, ScriptRuntime::PickupFlags);
    // Box models are centred on the origin, so a maximum of 3 means a cube with sides of 6.
    EXPECT_EQ(voz->Model->Bounds.Max, (Vector3{3, 3, 3}));
    EXPECT_EQ(runtime.BoxObjects.size(), 1u);
    auto medkit = runtime.SpawnPickup(*controller, "MEDKIT", {1, 1, 1}, 0);
    ASSERT_TRUE(medkit);
    EXPECT_EQ(medkit->Flags, ScriptRuntime::PickupFlags);
    EXPECT_EQ(medkit->Yaw, 0.0f);
    // The box pickup before it took 1000, which shows that both ways of spawning draw on the same
    // counter.
    EXPECT_EQ(medkit->InstanceId, 1001);
    EXPECT_EQ(runtime.SpawnPickup(*controller, "GHOST", {}, 0), nullptr);
}

TEST(ScriptRuntimeSpawningTests, FindObjectSkipsTheDeadAndTakesTheNewest) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto controller = runtime.ArenaStateOf("HALL")->Controller;
    auto old = runtime.SpawnObject(*controller, "GUARD", {}, 0, 1, 0, 0);
    auto newer = runtime.SpawnObject(*controller, "GUARD", {}, 0, 2, 0, 0);
    EXPECT_EQ(runtime.FindObject("GUARD"), newer);
    // Only the flag is set and the object stays in the list, so the search itself has to pass over
    // it to reach the older guard.
    newer->Dead = true;
    EXPECT_EQ(runtime.FindObject("GUARD"), old);
    EXPECT_EQ(runtime.FindObject("XB"), nullptr);
}

TEST(ScriptRuntimeSpawningTests, AnExplosionFacesTheCameraAndLivesForItsMaterialsFrames) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    runtime.CameraPosition = {10, 10, 0};
    auto bang = runtime.SpawnExplosion("YARD", {0, 0, 0}, 2.5f, 0, 3.0f);
    ASSERT_TRUE(bang);
    EXPECT_EQ(bang->TypeName, "BANG");
    EXPECT_EQ(bang->Arena, "YARD");
    EXPECT_EQ(bang->EffectFrames, 2) << "YARD's GRASS has two frames";
    EXPECT_EQ(bang->Flags & 0x820u, 0x820u);
    EXPECT_EQ(bang->Scale, 2.5f);
    EXPECT_NEAR(bang->Yaw, 45.0f, 1e-4f);
    // The height of 3 is set against the horizontal distance to the camera, the square root of 10²
    // + 10², about 14.14, which gives a pitch of about 12 degrees. The yaw of 0 passed in is
    // replaced by the heading to the camera, 45.
    EXPECT_NEAR(bang->Pitch, std::atan2(3.0f, std::sqrt(200.0f)) * 180 / 3.1415927f, 1e-4f);
    EXPECT_EQ(bang->TextureFrame, 0);

    // Close to the camera it is not pitched; a fixed yaw is kept; the cave has no GRASS.
    runtime.CameraPosition = {3, 4, -3};
    // Here the camera is only 5 away horizontally, so the pitch stays 0. Without the material
    // there is no frame count to use and the effect falls back to 26 frames.
    auto near = runtime.SpawnExplosion("CAVE", {0, 0, 0}, 1, 100, 3.0f);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->Pitch, 0.0f);
    EXPECT_EQ(near->Yaw, 100.0f);
    EXPECT_EQ(near->EffectFrames, 26);
}

TEST(ScriptRuntimeSpawningTests, MaterialsComeFromTheArenaThenTheLevelsTextures) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    auto own = runtime.FindArenaMaterial("HALL", "FLOOR");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Width, 2);
    // The widths tell the two FLOOR textures apart: 2 is the hall's own, 1 the level's, which an
    // arena without its own falls back to.
    auto shared = runtime.FindArenaMaterial("CAVE", "FLOOR");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->Width, 1);
    EXPECT_EQ(runtime.FindArenaMaterial("ATTIC", "NOPE"), nullptr);
    EXPECT_EQ(runtime.MaterialFrameCount("YARD", "GRASS"), 2);
    // An unknown material counts 0 frames and is not an error, so callers have to allow for 0.
    EXPECT_EQ(runtime.MaterialFrameCount("YARD", "NOPE"), 0);
    EXPECT_EQ(runtime.AnimatedTextures->FrameCount("YARD", "GRASS"), 2);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
