#include "CombatRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeQueryTests, FollowCommandsSpreadAcrossAndAFullGosubStackRefuses) {
    CombatRig rig;
    auto commander = rig.PlaceBox({5, 5, 0}, {1, 1, 1}, "BOSS");
    commander->Priority = 1;
    std::vector<std::shared_ptr<Objects::QorObject>> guards;
    for (int i = 0; i < 3; ++i) {
        guards.push_back(rig.PlaceBox({2, 2, 0}, {1, 1, 1}, "GUARD"));
        guards.back()->ObeyLevel = 1;
    }
    rig.Runtime->CommandObjects(*commander, 1, 0, {}, 2, "GUARD", 0, 0);
    const float expected[] = {-5, 5, -10};
    for (std::size_t i = 0; i < 3; ++i) {
        // The list is newest first: the last placed guard received index 0.
        const auto& guard = guards[2 - i];
        EXPECT_EQ(guard->Waypoint.X, expected[i]);
        EXPECT_EQ(guard->Leader, commander);
        EXPECT_EQ(guard->MoveCommand, 1);
    }

    auto busy = guards[0];
    busy->GosubReturns = {1, 2, 3, 4};
    busy->Restart = 99;
    EXPECT_EQ(rig.Runtime->CommandOne(*commander, *busy, 252, 500, {}, 0), 0);
    EXPECT_EQ(busy->Restart, 99);
    EXPECT_EQ(busy->GosubReturns.size(), 4u);
}

TEST(ScriptRuntimeQueryTests, AdvanceSpotBoundaries) {
    CombatRig rig;
    auto guard = rig.PlaceBox({0, 0, 0}, {1, 1, 1}, "GUARD");
    rig.Runtime->PlayerPosition = {20, 0, 0};
    // g = 20 = e qualifies on that count but lies 20 from the player; g = 10 is 10 from the player;
    // the third spot is exactly as far from the player as the object is.
    rig.SetSpots("HALL", {MakeSpot(5, 1, {0, 20, 0}), MakeSpot(5, 2, {20, 20, 0})});
    rig.Runtime->FindAdvanceSpot(*guard);
    EXPECT_EQ(guard->MoveCommand, 0) << "equal distance from the player does not qualify";
    rig.SetSpots("HALL", {MakeSpot(5, 1, {20, 0, 0}), MakeSpot(5, 2, {0, 20, 0})});
    rig.Runtime->FindAdvanceSpot(*guard);
    EXPECT_EQ(guard->MoveCommand, 197) << "g = e qualifies";
    EXPECT_EQ(guard->MoveDestination, (Vector3{20, 0, 0}));
}

TEST(ScriptRuntimeQueryTests, CanSeePlayerWidensTinyAnglesAndIgnoresTheFacingFrom180) {
    CombatRig rig;
    auto guard = rig.PlaceBox({2, 5, 1}, {1, 1, 1}, "GUARD");
    guard->Yaw = 0;
    rig.Runtime->PlayerPosition = {8, 5 + 6 * std::tan(8.0f * 3.1415927f / 180), 1};
    EXPECT_TRUE(rig.Runtime->CanSeePlayer(*guard, 50, 5)) << "5 degrees counts as 10";
    guard->Yaw = 180;
    EXPECT_FALSE(rig.Runtime->CanSeePlayer(*guard, 50, 90));
    EXPECT_TRUE(rig.Runtime->CanSeePlayer(*guard, 50, 180));
    EXPECT_FALSE(rig.Runtime->CanSeePlayer(*guard, 3, 180)) << "out of range";
}

TEST(ScriptRuntimeQueryTests, PlaceXNearPlayerKeepsClear) {
    CombatRig rig;
    auto mover = rig.PlaceBox({0, 5, 0}, {1, 1, 1});
    auto other = rig.PlaceBox({0, 5, 0}, {1, 1, 1});
    rig.Runtime->PlayerPosition = {50, 5, 0};
    rig.Runtime->PlayerVelocity = {};
    Qor::Random twin(7);
    rig.Runtime->Random = twin;
    const std::int32_t d = twin.Next(100);
    float x = d < 25 ? static_cast<float>(twin.Next(10000)) * 100 * 0.0001f : 50.0f;
    other->Position.X = x - 10;
    rig.Runtime->PlaceXNearPlayer(*mover, 0, 100, 100);
    EXPECT_EQ(mover->Position.X, x - 22) << "12 left of the object 10 to its left";
    EXPECT_GE(std::fabs(mover->Position.X - other->Position.X), 11.5f);
}

TEST(ScriptRuntimeQueryTests, TrackCameraBehindThePlayerSetsTheArenaValue) {
    CombatRig rig;
    auto object = rig.PlaceBox({-20, 5, 10}, {1, 1, 1});
    rig.Runtime->PlayerPosition = {2, 5, 0};
    rig.Runtime->PlayerYaw = 0;
    rig.Runtime->TrackCamera(*object, true, 5);
    EXPECT_EQ(rig.Runtime->CameraTrackPitch, rig.Level->FindArenaInfo("HALL")->CameraPitch);
    EXPECT_EQ(rig.Runtime->CameraTrackTicks, 2);
}

TEST(ScriptRuntimeQueryTests, AWindZoneBouncesAPlayerInTheAir) {
    CombatRig rig;
    rig.SetSpots("HALL", {MakeSpot(9, 1, {0, 0, 0}, {10, 10, 20})});
    rig.Runtime->PlayerPosition = {5, 5, 5};
    rig.Player->on_ground = false;
    rig.Player->slipping = false;
    rig.Player->vertical_speed = 0;
    rig.Runtime->ApplyWindZone("HALL", true, 0, 10);
    EXPECT_NEAR(rig.Player->vertical_speed, -128.0f / 30, 1e-4);
}

TEST(ScriptRuntimeQueryTests, ClipToObjectsSkipsABoxHoldingTheStart) {
    CombatRig rig;
    auto around = rig.PlaceBox({2, 5, 0}, {2, 2, 8});
    around->Flags = 0x1000000;
    auto ahead = rig.PlaceBox({8, 5, 0}, {2, 2, 8});
    ahead->Flags = 0x1000000;
    const Vector3 clipped = rig.Runtime->ClipToObjects({2, 5, 5}, {20, 5, 5});
    EXPECT_NEAR(clipped.X, 7, 1e-4);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
