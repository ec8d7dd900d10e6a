/*
 * Tests single contacts between the player, objects and rides by calling the runtime's methods
 * directly instead of running ticks. Each test places a few objects by hand, calls one method and
 * reads the result from the fields of the object or the player. Rides run through several of them:
 * a ride can take damage in the player's place, and it is left out of the solids the player
 * collides with.
 */
#include "CombatRig.h"

#include <gtest/gtest.h>

#include <array>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeContactTests, ARadialPushWithThePlayerRightAboveGoesAlongPlusX) {
    CombatRig rig;
    auto pusher = rig.PlaceBox({5, 5, 0}, {1, 1, 1});
    // The player has the same x and y as the pusher, so the direction from one to the other has no
    // length on the ground. The push then needs a fixed direction, +x, as a zero vector cannot be
    // scaled to a speed.
    rig.Player->PlaceAt({5, 5, 3}, 0);
    const Formats::Scripts::OperandList operands = {1, 7.0f, 2.0f};
    const float before = rig.Player->vertical_speed;
    rig.Runtime->PushPlayer(*pusher, operands);
    EXPECT_GT(rig.Player->knock_velocity.X, 0);
    EXPECT_EQ(rig.Player->knock_velocity.Y, 0);
    // The last operand, 2, is added to the vertical speed the player already has and does not
    // replace it.
    EXPECT_EQ(rig.Player->vertical_speed, before + 2);
}

TEST(ScriptRuntimeContactTests, HurtPlayerOnRides) {
    {
        CombatRig rig;
        auto ride = rig.PlaceBox({5, 5, 0}, {2, 2, 2});
        ride->Health = 65000;
        rig.Runtime->Rides->ride = ride;
        const std::int32_t health = rig.Player->health;
        rig.Runtime->HurtPlayer(10);
        // At this health the ride loses nothing, and the player on it is spared as well.
        EXPECT_EQ(ride->Health, 65000);
        EXPECT_EQ(rig.Player->health, health);
    }
    {
        CombatRig rig;
        auto ride = rig.PlaceBox({5, 5, 0}, {2, 2, 2});
        ride->Health = 30;
        rig.Runtime->Rides->ride = ride;
        rig.Runtime->HurtPlayer(10);
        EXPECT_EQ(ride->Health, 20) << "a plain ride takes the damage";
    }
    {
        CombatRig rig;
        rig.Runtime->HurtPlayer(10);
        // Checks that there is a loss, not how large it is.
        EXPECT_LT(rig.Player->health, 100) << "no ride: the player";
    }
    {
        CombatRig rig;
        auto board = rig.PlaceBox({5, 5, 0}, {2, 2, 2}, "XSNOWB");
        board->Health = 30;
        // Mounting fills the board slot, not the ride slot set by hand in the cases above. The
        // damage is therefore not passed on to the object under the player.
        rig.Runtime->Rides->MountBoard(*board);
        ASSERT_TRUE(rig.Runtime->Rides->board);
        const std::int32_t health = rig.Player->health;
        rig.Runtime->HurtPlayer(10);
        EXPECT_EQ(board->Health, 30);
        EXPECT_LT(rig.Player->health, health) << "on a snowboard the player is hurt";
    }
}

TEST(ScriptRuntimeContactTests, ProjectilesStartAtAPartCentreOrAModelPoint) {
    struct Case {
        const char* Name;
        Formats::Scripts::OperandList Origin;
        std::string Type;
        bool Spawns;
    };
    // The first value of an origin says how to read the second: 0 means the index of a model
    // point, and 1 here means the name of a part.
    const Case cases[] = {{"the centre of a named part", {1, "GUN"}, "XB", true},
                          {"an unknown part: the shooter's position", {1, "NOPE"}, "XB", true},
                          {"a model point", {0, 2}, "XB", true},
                          {"a type without a model", {1, "GUN"}, "GHOST", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CombatRig rig;
        auto shooter = rig.Place({{"BODY", {-1, -1, 0}, {1, 1, 4}}, {"GUN", {1, -0.5f, 3}, {3, 0.5f, 4}}}, {10, 5, 0});
        // The shooter is turned and tilted so that the start point has to follow its rotation.
        // Unrotated offsets would give another point.
        shooter->Yaw = 30;
        shooter->Pitch = 15;
        const std::size_t before = rig.Runtime->Objects.size();
        const auto projectile = rig.Runtime->FireProjectile(*shooter, c.Origin, c.Type, 104);
        if (!c.Spawns) {
            // Without a model the shot returns null and leaves the object list as it was.
            EXPECT_EQ(projectile, nullptr);
            EXPECT_EQ(rig.Runtime->Objects.size(), before);
            continue;
        }
        ASSERT_NE(projectile, nullptr);
        const Vector3 start = c.Origin[0].AsInt32() == 0 ? shooter->PartPoint(2)
                              : c.Origin[1].String() == "GUN" ? shooter->PartCenter(1)
                                                              : shooter->Position;
        EXPECT_EQ(projectile->Position, start);
        if (c.Origin[0].AsInt32() != 0 && c.Origin[1].String() == "GUN") {
            EXPECT_NE(start, shooter->Position) << "the part's centre is not the position";
        }
        EXPECT_EQ(projectile->MoveCommand, 61);
        // Masked, so that all three bits must be set while other flags are left open.
        EXPECT_EQ(projectile->Flags & 0x80820u, 0x80820u);
        EXPECT_EQ(projectile->Yaw, 30);
        EXPECT_EQ(projectile->Pitch, 15);
        EXPECT_EQ(projectile->Restart, 104) << "runs the code from its first tick";
    }
}

TEST(ScriptRuntimeContactTests, TouchDamageSkipsProjectilesAndMarksOthers) {
    CombatRig rig;
    auto toucher = rig.PlaceBox({5, 5, 0}, {4, 4, 4});
    auto projectile = rig.PlaceBox({6, 5, 0}, {1, 1, 1});
    // This bit marks a projectile; it is among those FireProjectile sets on what it spawns.
    projectile->Flags |= 0x800;
    auto victim = rig.PlaceBox({4, 5, 0}, {1, 1, 1}, "OTHER");
    toucher->Yaw = 90;
    EXPECT_TRUE(rig.Runtime->ApplyTouchDamage(*toucher, 2, 30, 0));
    EXPECT_EQ(projectile->HitEvent, 0);
    EXPECT_EQ(projectile->Health, 100);
    EXPECT_EQ(victim->HitEvent, -3);
    EXPECT_EQ(victim->HitType, -4);
    // The direction of the hit is the toucher's yaw, not the direction from one object to the
    // other.
    EXPECT_EQ(victim->HitDirection, 90);
    // The damage of 30 is taken from a health of 100.
    EXPECT_EQ(victim->Health, 70) << "another type is touched too";
}

TEST(ScriptRuntimeContactTests, AConnectorSpawnedTwiceExistsOnce) {
    CombatRig rig;
    auto controller = rig.Runtime->ArenaStateOf("HALL")->Controller;
    rig.Runtime->SpawnConnector(*controller, "DOOR", {9, 5, 0}, 0, 50, "YARD", 0);
    // Same type, place and target as the call before, with just the script position changed.
    // Neither this call nor the next adds a door, so the first one, which connects to the yard,
    // stays.
    rig.Runtime->SpawnConnector(*controller, "DOOR", {9, 5, 0}, 0, 51, "YARD", 0);
    rig.Runtime->SpawnConnector(*controller, "DOOR", {9, 5, 0}, 0, 52, "NONE", 0);
    std::int32_t doors = 0;
    for (const auto& object : rig.Runtime->Objects) {
        doors += object->TypeName == "DOOR" ? 1 : 0;
    }
    ASSERT_EQ(doors, 1);
    const auto door = rig.Runtime->Objects.front();
    EXPECT_EQ(door->Connects, "YARD");
    EXPECT_EQ(door->Flags & 0x1108000, 0x1108000u);
    EXPECT_NE(door->LockParts, 0u);
}

TEST(ScriptRuntimeContactTests, SolidsLeaveOutLockPartsAndTheRide) {
    CombatRig rig;
    auto controller = rig.Runtime->ArenaStateOf("HALL")->Controller;
    rig.Runtime->SpawnConnector(*controller, "DOOR", {5, 5, 0}, 0, 50, "YARD", 0);
    auto door = rig.Runtime->Objects.front();
    // The bit is cleared here and on the ride below so that it does not keep them out of the
    // solids. The check that follows makes sure the door counts as solid at all.
    door->Flags &= ~0x10u;
    ASSERT_TRUE(door->SolidKind().has_value());
    // Stands in the same place as the door, well inside the box asked for, so the reason for its
    // absence is that it is the current ride.
    auto ride = rig.PlaceBox({5, 5, 0}, {2, 2, 2});
    ride->Flags &= ~0x10u;
    rig.Runtime->Rides->ride = ride;
    const auto solids = rig.Player->SolidsQuery(Formats::Box{{-10, -10, -10}, {20, 20, 20}});
    // An empty answer would let the loop below pass without checking anything.
    ASSERT_FALSE(solids.empty());
    for (const auto& solid : solids) {
        // The door is cast to the interface before the addresses are compared, because a base
        // class can lie at another address than the whole object.
        EXPECT_EQ(solid.Surface.get(), static_cast<const Collision::Solids::ISurface*>(door.get()));
        EXPECT_NE(solid.Part, Tests::DoorLockPart);
    }
}

TEST(ScriptRuntimeContactTests, TheGroundObjectIsTheOneThePlayerStandsOn) {
    CombatRig rig;
    auto floor = rig.PlaceBox({5, 5, 0}, {2, 2, 2});
    rig.Player->standing_on = floor.get();
    rig.Player->on_ground = true;
    EXPECT_EQ(rig.Runtime->PlayerGroundObject(), floor.get());
    // standing_on still points to the floor here, but in the air it does not count: both fields
    // have to agree.
    rig.Player->on_ground = false;
    EXPECT_EQ(rig.Runtime->PlayerGroundObject(), nullptr);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
