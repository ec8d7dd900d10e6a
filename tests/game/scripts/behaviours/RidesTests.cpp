/*
 * Checks how rides begin, run and end by driving Rides through a fresh RideRig and reading back
 * the fields of the player, the ride object and the runtime double. A ride begins either through
 * Update or FindRide, which look at the contact list that Touch fills, or through a direct Mount,
 * MountBoard or MountBomber, which needs no contact. StandAt comes first where the ground matters,
 * because its steps settle the player. Tick runs whole script ticks, while a bare Update leaves
 * the player as the rides left him, before another step can change his speeds or state.
 */
#include "RideRig.h"

#include <gtest/gtest.h>

namespace Qor::Game::Scripts::RideTests {
namespace {

using State = Yelt::Yelt::State;

TEST(RidesTest, NothingIsRiddenAtFirst) {
    RideRig rig;
    auto object = rig.AddRide("XE", {});
    EXPECT_FALSE(rig.Rides->ride);
    EXPECT_FALSE(rig.Rides->IsRiding(*object));
    EXPECT_FALSE(rig.Rides->IsInBomberView(*object));
}

TEST(RidesTest, PlainRidesNeedTheGroundBoardsAndBombersDoNot) {
    struct Case {
        const char* type;
        bool onGround;
        bool mounts;
    };
    // The lower-case xd2 must mount just as XD does, and XQ must not, so an X at the front does
    // not make a ride.
    const Case cases[] = {
        {"XD", true, true},      {"xd2", true, true},      {"XD", false, false},   {"XD2", false, false},
        {"XSNOWB", false, true}, {"XE", false, true},      {"x_strike", false, true}, {"XQ", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.onGround);
        RideRig rig;
        rig.StandAt({-500, 0, 0});
        auto object = rig.AddRide(c.type, {-500, 0, 0});
        rig.Touch({object});
        // Overrides what the settling steps of StandAt left. FindRide is called directly, so no
        // player step can work the flag out again before it is read.
        rig.Player->on_ground = c.onGround;
        rig.Rides->FindRide();
        EXPECT_EQ(rig.Rides->IsRiding(*object), c.mounts);
    }
}

// AddRide inserts at the front of the runtime's object list, so that list runs opposite to the
// contact list. With XD and XSNOWB the object list starts with the board, yet the cart must win:
// the order of contact decides, not the object list or the kind of ride.
TEST(RidesTest, TheFirstRideOfTheContactListWins) {
    struct Case {
        const char* name;
        std::vector<std::string> types;
        // -1 for none.
        int winner;
        // Spoils the first object after AddRide has made it rideable; an empty string or "other"
        // changes nothing.
        std::string firstState;
    };
    const Case cases[] = {
        {"plain before board", {"XD", "XSNOWB"}, 0, ""},
        {"board before bomber", {"XSNOWB", "XE"}, 0, ""},
        {"bomber before plain", {"XE", "XD"}, 0, ""},
        {"a dead ride is skipped", {"XE", "XD"}, 1, "dead"},
        {"an unrideable object is skipped", {"XSNOWB", "XE"}, 1, "unrideable"},
        {"something else is skipped", {"BOX", "XD"}, 1, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RideRig rig;
        rig.StandAt({-500, 0, 0});
        std::vector<std::shared_ptr<QorObject>> objects;
        for (const std::string& type : c.types) {
            objects.push_back(rig.AddRide(type, {-500, 0, 0}));
        }
        if (c.firstState == "dead") {
            objects[0]->Dead = true;
        } else if (c.firstState == "unrideable") {
            objects[0]->Flags = 0;
        }
        rig.Touch(objects);
        rig.Rides->Update();
        ASSERT_TRUE(rig.Rides->ride);
        EXPECT_EQ(rig.Rides->ride, objects[static_cast<std::size_t>(c.winner)]);
    }
}

TEST(RidesTest, NoRideIsFoundWhileThePlayerFires) {
    RideRig rig;
    rig.StandAt({-500, 0, 0});
    auto object = rig.AddRide("XE", {-500, 0, 0});
    rig.Touch({object});
    // The bomber would mount in any stance, so this flag alone holds it back. It is set with no
    // player step before Update, which therefore sees just this value.
    rig.Player->firing = true;
    rig.Rides->Update();
    EXPECT_FALSE(rig.Rides->ride);
}

TEST(RidesTest, MountingSetsUpThePlayerForEachKind) {
    RideRig rig;
    rig.StandAt({-500, 0, 0});
    // The cart stands aside from the player and is turned by 90, so the checks below show that
    // mounting moves and turns him to it.
    auto plain = rig.AddRide("XD", {-490, 5, 0}, 90);
    rig.Player->forward_speed = 20;
    rig.Touch({plain});
    rig.Rides->Update();
    EXPECT_EQ(rig.Player->position, (Vector3{-490, 5, 0}));
    EXPECT_EQ(rig.Player->yaw, 90);
    EXPECT_EQ(rig.Player->forward_speed, 0);
    EXPECT_EQ(rig.Player->on_plain_ride, 1);
    EXPECT_FALSE(rig.Player->visible);
    EXPECT_NE(plain->Flags & Rides::MountedFlag, 0u);
    // A cart takes no controller: the player goes on moving by his own steps and the cart follows
    // him. Only the board and the bomber steer him through one.
    EXPECT_FALSE(rig.Player->RideController);

    RideRig boardRig;
    auto board = boardRig.AddRide("XSNOWB", {});
    board->Flags |= 0x800000 | 0x100;
    boardRig.Rides->MountBoard(*board);
    // Compares the whole flag word. Besides the rideable and mounted bits only 0x800 may be left,
    // so the mount has to clear other bits as well as set its own.
    EXPECT_EQ(board->Flags, Rides::RideableFlag | Rides::MountedFlag | 0x800u);
    EXPECT_TRUE(boardRig.Player->RideController);
    EXPECT_TRUE(boardRig.Rides->board);

    RideRig bomberRig;
    auto plane = bomberRig.AddRide("XE", {});
    bomberRig.Rides->MountBomber(*plane);
    EXPECT_TRUE(bomberRig.Player->RideController);
    EXPECT_TRUE(bomberRig.Rides->bomber);
    EXPECT_FALSE(bomberRig.Player->visible);
}

TEST(RidesTest, MountMakesAnyObjectAPlainRide) {
    RideRig rig;
    rig.StandAt({-500, 0, 0});
    auto object = rig.AddRide("BOX", {-500, 0, 0});
    // AddRide made the box rideable. Clearing that means Mount must set the flag itself, or the
    // next rides update would end the ride.
    object->Flags = 0;
    rig.Rides->Mount(*object);
    EXPECT_TRUE(rig.Rides->IsRiding(*object));
    EXPECT_NE(object->Flags & Rides::RideableFlag, 0u);
    rig.Tick();
    EXPECT_TRUE(rig.Rides->IsRiding(*object)) << "still rideable, so the ride goes on";
}

TEST(RidesTest, DeletingTheRideCostsFiftyHealthUnlessItIsABoard) {
    struct Case {
        const char* type;
        std::int32_t health;
    };
    // The player starts with 100 health, so a crash in a plane or cart leaves 50 and one on a
    // board leaves it all.
    const Case cases[] = {{"XE", 50}, {"XD", 50}, {"XSNOWB", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RideRig rig;
        rig.StandAt({-500, 0, 0});
        auto object = rig.AddRide(c.type, {-500, 0, 20});
        rig.Touch({object});
        rig.Rides->Update();
        rig.Tick(3);
        ASSERT_TRUE(rig.Rides->IsRiding(*object));
        auto other = rig.AddRide("XE", {});
        // In the XE case this second plane has the same type as the one ridden, so Crash must tell
        // them apart by identity and not by type.
        rig.Rides->Crash(*other);
        EXPECT_TRUE(rig.Rides->IsRiding(*object)) << "another object's deletion";
        rig.Rides->Crash(*object);
        EXPECT_FALSE(rig.Rides->ride);
        EXPECT_FALSE(rig.Rides->board);
        EXPECT_FALSE(rig.Rides->bomber);
        EXPECT_FALSE(rig.Player->RideController);
        EXPECT_TRUE(rig.Player->visible);
        EXPECT_EQ(rig.Player->health, c.health);
    }
}

TEST(RidesTest, ARideEndsWhenItsObjectStopsBeingRideableOrDies) {
    struct Case {
        const char* type;
        bool dies;
    };
    // A cart that merely stops being rideable is not among these cases: it throws the player off,
    // which the dismount test below covers.
    const Case cases[] = {{"XE", false}, {"XE", true}, {"XSNOWB", false}, {"XSNOWB", true}, {"XD", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.dies);
        RideRig rig;
        rig.StandAt({-500, 0, 0});
        auto object = rig.AddRide(c.type, {-500, 0, 0});
        rig.Touch({object});
        rig.Tick(2);
        ASSERT_TRUE(rig.Rides->IsRiding(*object));
        if (c.dies) {
            object->Dead = true;
        } else {
            object->Flags &= ~Rides::RideableFlag;
        }
        // With no contacts left, the update that ends the ride cannot find another to mount. The
        // health check then shows that this end, unlike a crash, costs nothing.
        rig.Player->touching.clear();
        rig.Tick();
        EXPECT_FALSE(rig.Rides->ride);
        EXPECT_FALSE(rig.Player->RideController);
        EXPECT_EQ(rig.Player->health, 100);
    }
}

TEST(RidesTest, TheBoardEndsWhenThePlayerDies) {
    RideRig rig;
    rig.StandAt({-500, 0, 0});
    auto board = rig.AddRide("XSNOWB", {-500, 0, 0});
    rig.Rides->MountBoard(*board);
    rig.Tick(2);
    rig.Player->health = 0;
    // Only the rides run here, so they must notice the death themselves; no player step comes
    // between.
    rig.Rides->Update();
    EXPECT_FALSE(rig.Rides->ride);
    EXPECT_FALSE(rig.Player->RideController);
}

TEST(RidesTest, APlainRideFollowsThePlayerAndAnimatesOnlyWhileHeMoves) {
    RideRig rig;
    auto cart = rig.BoardPlainCart();

    rig.Hold(Action::Forward);
    rig.Tick(10);
    // Tick moves the player after its rides update. One more update, with the kept position
    // renewed first as Tick does it, lets the cart be compared with where he stands now.
    rig.Runtime->KeepPlayer();
    rig.Rides->Update();
    EXPECT_GT(rig.Player->position.X, -500);
    EXPECT_EQ(cart->Position, rig.Player->position);
    EXPECT_EQ(cart->AnimationRate, 30);
    EXPECT_NE(rig.Rides->plainRideSound, 0);
    // The number of the playing loop; if it were started again on each tick, the number after five
    // more ticks would not have to be the same.
    const std::int32_t loop = rig.Rides->plainRideSound;
    rig.Tick(5);
    EXPECT_EQ(rig.Rides->plainRideSound, loop) << "the loop plays on";

    rig.ReleaseAll();
    // Sixty player steps, one second, for him to slow to a stop. A sound number of 0 then means
    // that no loop plays.
    rig.Tick(30);
    EXPECT_EQ(cart->AnimationRate, 0);
    EXPECT_EQ(rig.Rides->plainRideSound, 0);
    EXPECT_EQ(cart->Position, rig.Player->position);

    rig.Hold(Action::TurnLeft);
    rig.Tick(4);
    EXPECT_EQ(cart->AnimationRate, 30) << "turning animates too";
    // The cart keeps its yaw wrapped to one turn, so the player's is wrapped before they are
    // compared. TurnLeft is held through the last step, yet no further update is needed for the
    // yaw to match.
    EXPECT_EQ(cart->Yaw, Wrap360(rig.Player->yaw));
}

TEST(RidesTest, FiringOnAPlainRideRaisesTheAlarm) {
    RideRig rig;
    auto cart = rig.BoardPlainCart();
    rig.Hold(Action::Fire);
    rig.Tick(3);
    EXPECT_NE(cart->Flags & Rides::AlarmFlag, 0u);
    // The double only stores the last value set and counts nothing down. It starts at -1, so the 0
    // after the release proves that the rides cleared the alarm themselves.
    EXPECT_EQ(rig.Runtime->AlarmTicks, 10);
    EXPECT_TRUE(rig.Mixer.IsPlaying("ALERT"));
    rig.ReleaseAll();
    rig.Tick(2);
    EXPECT_EQ(cart->Flags & Rides::AlarmFlag, 0u);
    EXPECT_EQ(rig.Runtime->AlarmTicks, 0);
}

TEST(RidesTest, TheDismountJumpThrowsThePlayerOff) {
    RideRig rig;
    auto cart = rig.BoardPlainCart();
    rig.Hold(Action::Forward);
    rig.Tick(2);
    cart->Flags &= ~Rides::RideableFlag;
    // No player step follows, so the speeds and state below are those the throw gave, not yet
    // changed by movement.
    rig.Rides->Update();
    EXPECT_FALSE(rig.Rides->ride);
    EXPECT_EQ(rig.Rides->plainRideSound, 0);
    EXPECT_EQ(rig.Player->on_plain_ride, 0);
    EXPECT_TRUE(rig.Player->visible);
    EXPECT_EQ(rig.Player->vertical_speed, 40);
    EXPECT_FLOAT_EQ(rig.Player->forward_speed, 20.001f);
    EXPECT_FALSE(rig.Player->on_ground);
    EXPECT_EQ(rig.Player->state, State::RunJump);
    // Pins the number of the state as well as its name, so that reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(rig.Player->state), 6);
}

TEST(RidesTest, TheBomberCarriesThePlayerAndItsClosedViewHidesThePlane) {
    RideRig rig;
    auto plane = rig.AddRide("XE", {-200, 0, 150}, 30);
    rig.Rides->MountBomber(*plane);
    rig.Tick();
    EXPECT_EQ(rig.Player->position, plane->Position);
    // Moves the plane by hand and calls Sync alone, which must carry both the position and the yaw
    // over to the player.
    plane->Position = {-180, 0, 150};
    plane->Yaw = 40;
    rig.Rides->Sync();
    EXPECT_EQ(rig.Player->position, plane->Position);
    EXPECT_EQ(rig.Player->yaw, 40);
    EXPECT_FALSE(rig.Rides->IsInBomberView(*plane));
    // One tick was not enough to close the view; with these it has had 62, or 124 player steps.
    rig.Tick(61);
    EXPECT_EQ(rig.Rides->bomber->view, 0);
    EXPECT_TRUE(rig.Rides->IsInBomberView(*plane));
    EXPECT_NE(plane->Flags & Rides::BomberViewFlag, 0u);
    EXPECT_EQ(rig.Player->overhead_height, 0.0f);

    // Ending the ride must undo what the closed view set. The player is left in Still, not thrown
    // into a jump as from a cart.
    plane->Flags &= ~Rides::RideableFlag;
    rig.Rides->Update();
    EXPECT_FALSE(rig.Rides->ride);
    EXPECT_FALSE(rig.Player->RideController);
    EXPECT_EQ(plane->Flags & Rides::BomberViewFlag, 0u);
    EXPECT_FALSE(rig.Player->overhead_height);
    EXPECT_TRUE(rig.Player->visible);
    EXPECT_EQ(rig.Player->state, State::Still);
}

} // namespace
} // namespace Qor::Game::Scripts::RideTests
