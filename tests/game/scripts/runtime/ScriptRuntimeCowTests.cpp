/*
 * Checks which object a dropped cow comes down on and the state it falls with. The tests place
 * objects round a player who starts at the origin facing +x, call DropCow and read the new cow
 * from the front of the runtime's object list. A drop claims its target, so the order of the two
 * drops matters in the first test.
 */
#include "RuntimeRig.h"

#include "fixtures/RuntimeFeatureLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

struct CowRig : RuntimeRig {
    CowRig() : RuntimeRig(Tests::RuntimeFeatureLevel()) {
        Sounds["COW"] = {TestSound(0.05f), 32767};
        Runtime->CurrentArena = "HALL";
        Runtime->PlayerPosition = {0, 0, 0};
        Runtime->PlayerYaw = 0;
    }

    std::shared_ptr<Objects::QorObject> Enemy(Vector3 position) {
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        return Runtime->SpawnObject(*controller, "GUARD", position, 0, -1, 0, 0);
    }

    std::shared_ptr<Objects::QorObject> DropAndTakeCow() {
        Runtime->DropCow();
        // The newest object stands at the front of the list, so the cow has to be read before
        // anything else is spawned.
        auto cow = Runtime->Objects.front();
        EXPECT_EQ(cow->TypeName, "SW_HCOW");
        return cow;
    }
};

TEST(ScriptRuntimeCowTests, TheCowFallsOnTheCheapestTargetInFrontOfThePlayer) {
    CowRig rig;
    auto far = rig.Enemy({100, 0, 0});
    auto aside = rig.Enemy({0, 60, 0});
    auto near = rig.Enemy({80, 10, 0});
    auto cow = rig.DropAndTakeCow();
    EXPECT_EQ(cow->CowTarget, near) << "ahead and nearest; the one at 90 degrees costs 1000 more";
    EXPECT_EQ(cow->Position, (near->Position + Vector3{0, 0, 100}));
    EXPECT_EQ(cow->Flags, 0x40000806u);
    EXPECT_EQ(cow->Health, 65000);
    EXPECT_EQ(cow->Velocity, (Vector3{0, 0, -cow->Gravity}));
    EXPECT_EQ(cow->ParameterTimer, 0.5f);
    EXPECT_EQ(cow->Yaw, 0.0f);
    EXPECT_TRUE(rig.Mixer->IsPlaying("COW"));

    // The next cow leaves the claimed target to the falling one.
    auto second = rig.DropAndTakeCow();
    // With near claimed, far costs its distance of 100, while aside costs 60 + 1000.
    EXPECT_EQ(second->CowTarget, far);
    EXPECT_EQ(rig.Mixer->VoiceCount(), 1u) << "the cow's sound restarts";
    (void)aside;
}

TEST(ScriptRuntimeCowTests, BehindThePlayerTheNearestStillGetsTheCow) {
    CowRig rig;
    auto farther = rig.Enemy({-300, 0, 0});
    auto nearer = rig.Enemy({-200, 5, 0});
    auto cow = rig.DropAndTakeCow();
    EXPECT_EQ(cow->CowTarget, nearer);
    (void)farther;
}

TEST(ScriptRuntimeCowTests, WithoutACandidateTheCowFallsOnThePlayer) {
    CowRig rig;
    auto tooFar = rig.Enemy({700, 0, 0});
    // This object and those after it are near enough, but each fails one other condition, so none
    // may be chosen.
    auto notTarget = rig.Enemy({50, 0, 0});
    notTarget->Flags |= 0x20;
    auto passable = rig.Enemy({60, 0, 0});
    passable->Flags |= 0x10;
    auto indestructible = rig.Enemy({70, 0, 0});
    indestructible->Health = 65000;
    auto dead = rig.Enemy({80, 0, 0});
    dead->Dead = true;
    auto elsewhere = rig.Enemy({90, 0, 0});
    elsewhere->Arena = "YARD";
    auto roofed = rig.Enemy({5, 5, -50});
    (void)tooFar;
    // The player now stands straight above roofed, so its distance in x and y is 0 and only the
    // floor between them rules it out.
    rig.Runtime->PlayerPosition = {5, 5, 0};
    // The object 50 below the floor has the floor over its head: no clear sky.
    auto cow = rig.DropAndTakeCow();
    EXPECT_EQ(cow->CowTarget, nullptr);
    EXPECT_EQ(cow->Position, (Vector3{5, 5, 100}));
    (void)roofed;
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
