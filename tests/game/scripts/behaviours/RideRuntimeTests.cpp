// The rides inside a real script runtime: found and mounted by its tick, crashed by its deletion,
// and freed with it when a level is torn down in the middle of a ride.

#include "game/scripts/runtime/RuntimeRig.h"

#include "game/scripts/behaviours/Bomber.h"
#include "game/scripts/behaviours/Snowboard.h"

#include <gtest/gtest.h>

#include <memory>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// A rideable object of the type beside the player, in the player's contact list.
std::shared_ptr<Objects::QorObject> RideBesideThePlayer(RuntimeRig& rig, const std::string& type) {
    auto controller = rig.Runtime->ArenaStateOf("HALL")->Controller;
    auto object = rig.Runtime->SpawnObject(*controller, "GUARD", {1, 1, 0}, 0, 1, 0, 0);
    object->TypeName = type;
    object->Flags |= Rides::RideableFlag;
    object->Health = Bomber::FullHealth;
    rig.Player->touching = {object.get()};
    return object;
}

TEST(RideRuntimeTests, TheTickMountsAndTheDeletionCrashes) {
    struct Case {
        const char* type;
        std::int32_t health;
    };
    const Case cases[] = {{"XE", 50}, {"XSNOWB", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RuntimeRig rig;
        auto ride = RideBesideThePlayer(rig, c.type);
        EXPECT_EQ(rig.Runtime->GetRideObject(), nullptr);
        rig.Tick();
        ASSERT_TRUE(rig.Runtime->Rides->IsRiding(*ride));
        EXPECT_TRUE(rig.Player->RideController);
        // The scripts' ride-object test (opcode 171) asks the runtime for it.
        EXPECT_EQ(rig.Runtime->GetRideObject(), ride.get());
        rig.Runtime->DeleteObject(*ride);
        EXPECT_FALSE(rig.Runtime->Rides->ride);
        EXPECT_EQ(rig.Runtime->GetRideObject(), nullptr);
        EXPECT_FALSE(rig.Player->RideController);
        EXPECT_EQ(rig.Player->health, c.health);
    }
}

TEST(RideRuntimeTests, TearingTheRuntimeDownMidRideFreesTheRideAndThePlayer) {
    for (const char* type : {"XSNOWB", "XE"}) {
        SCOPED_TRACE(type);
        RuntimeRig rig;
        std::weak_ptr<Objects::QorObject> ride = RideBesideThePlayer(rig, type);
        rig.Tick();
        Engine::Platform::Input input;
        for (int i = 0; i < 4; ++i) {
            rig.Player->Update(input, 1.0f / 60.0f);
            rig.Tick();
        }
        ASSERT_TRUE(rig.Player->RideController);
        std::weak_ptr<Snowboard> board = rig.Runtime->Rides->board;
        std::weak_ptr<Bomber> bomber = rig.Runtime->Rides->bomber;
        EXPECT_NE(board.expired(), bomber.expired()) << "one of them rides";
        std::weak_ptr<Yelt::Yelt> player = rig.Player;

        rig.Runtime.reset();
        EXPECT_FALSE(rig.Player->RideController) << "no controller outlives the runtime";
        rig.Player.reset();
        EXPECT_TRUE(board.expired());
        EXPECT_TRUE(bomber.expired());
        EXPECT_TRUE(ride.expired());
        EXPECT_TRUE(player.expired());
    }
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
