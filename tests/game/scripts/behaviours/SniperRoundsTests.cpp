// The sniper rounds over a slab world and boxed script objects: slots, homing, hits, the
// lobbed grenade and the views the sniper view reads.

#include "game/scripts/behaviours/SniperRounds.h"
#include "tests/game/scripts/behaviours/RoundsFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Qor::Tests::Rounds {
namespace {

using Game::Scripts::SniperRounds;

// Ticks the rounds until the slot's round has ended (or the limit).
int FlyUntilEnded(SniperRounds& rounds, std::size_t slot, int limit = 1000) {
    // The limit keeps a round that does not end from hanging the test, and the count returned then
    // equals the limit. An ended round stays in its slot for a while, so its state can still be
    // read after the last update.
    int ticks = 0;
    while (rounds.slots[slot]->state == SniperRounds::Flying && ticks < limit) {
        rounds.Update(1);
        ++ticks;
    }
    return ticks;
}

// One update of 1 is a tick of 1/30 s. With the slabs cleared and the floor sunk to -1e9, the wall
// is the only thing in reach, so the other two rounds live out their full 75 ticks. All three are
// fired before the first update, which lets one tick count time every slot.
TEST(SniperRoundsTest, ThreeSlotsFreeThirtyOrFortyFiveTicksAfterTheirEnd) {
    RoundsRuntime runtime;
    runtime.Slabs.clear();
    runtime.Floor = -1e9f;
    auto wall = runtime.AddBox({30, 0, 0}, {-1, -5, -5}, {1, 5, 5}, 1000);
    SniperRounds rounds(runtime);
    ASSERT_TRUE(rounds.Fire(0, {}, 0, 0, nullptr));       // into the wall: survives
    ASSERT_TRUE(rounds.Fire(0, {}, 90, 0, nullptr));      // into nothing: spent after 75 ticks
    ASSERT_TRUE(rounds.Fire(2, {}, 180, 0, nullptr));     // a grenade: explodes after 75 ticks
    // All three slots are taken and none has ended yet, so the fourth shot is refused through the
    // return value rather than replacing an older round.
    EXPECT_FALSE(rounds.Fire(1, {}, 0, 0, nullptr));
    // A plain round covers 1100 / 30 = 36.7 units in a tick, so the first update already carries
    // it past the wall's near face at x = 29. The hit takes 40 from the wall's 1000 health.
    rounds.Update(1);
    EXPECT_EQ(rounds.slots[0]->state, SniperRounds::HitSurvivor);
    EXPECT_FALSE(rounds.Fire(1, {}, 0, 0, nullptr)); // a lingering round still holds its slot
    EXPECT_EQ(wall->Health, 960);
    EXPECT_EQ(runtime.Stats.SniperHits, 1);
    // These 44 updates bring the total to 45, which is 44 ticks after the hit. The round is freed
    // by the next one, 45 ticks after its end.
    for (int tick = 1; tick < 45; ++tick) {
        rounds.Update(1);
    }
    EXPECT_EQ(rounds.slots[0]->state, SniperRounds::HitSurvivor);
    rounds.Update(1);
    EXPECT_EQ(rounds.slots[0]->state, SniperRounds::Free);
    EXPECT_EQ(rounds.slots[1]->state, SniperRounds::Flying);
    // The count so far is 46 updates, and these 29 bring it to 75, where the flight time of the
    // two rounds that met nothing runs out. The plain round then counts as spent, while the
    // grenade explodes.
    for (int tick = 46; tick < 75; ++tick) {
        rounds.Update(1);
    }
    EXPECT_EQ(rounds.slots[1]->state, SniperRounds::Spent);
    EXPECT_EQ(rounds.slots[2]->state, SniperRounds::Exploded);
    // This has to be a copy: it is compared again 29 ticks later to show that a lingering round no
    // longer moves. Its expected Y is 36.7 * 75 = 2750, since yaw 90 points along +Y.
    const Vector3 last = rounds.slots[1]->position;
    EXPECT_NEAR(last.Y, 1100.0f / 30 * 75, 1.0f);
    // Spent and exploded rounds linger for 30 ticks, not the 45 of a round whose victim survived.
    // After 29 updates the slots are still held, and the thirtieth frees both.
    for (int tick = 0; tick < 29; ++tick) {
        rounds.Update(1);
    }
    EXPECT_EQ(rounds.slots[1]->state, SniperRounds::Spent);
    EXPECT_EQ(rounds.slots[1]->position, last);
    rounds.Update(1);
    EXPECT_EQ(rounds.slots[1]->state, SniperRounds::Free);
    EXPECT_EQ(rounds.slots[2]->state, SniperRounds::Free);
}

TEST(SniperRoundsTest, ARoundFallingTwoHundredBelowTheFloorIsSpentAtOnce) {
    RoundsRuntime runtime;
    runtime.Slabs.clear();
    runtime.Floor = 0;
    SniperRounds rounds(runtime);
    // Pitch 90 points straight down. One tick takes the round from -190 to about -226.7, past the
    // limit 200 under the floor at 0, so it ends long before its 75 ticks are over.
    ASSERT_TRUE(rounds.Fire(0, {0, 0, -190}, 0, 90, nullptr));
    rounds.Update(1);
    EXPECT_EQ(rounds.slots[0]->state, SniperRounds::Spent);
    EXPECT_LT(rounds.slots[0]->position.Z, -200);
}

// Both shots start at z = 20 and could reach about -16.7 in their single tick, so each path
// crosses the floor and the box top. The distance to the two surfaces alone decides which one is
// hit.
TEST(SniperRoundsTest, AWorldHitAtTheSameDistanceAsAnObjectWins) {
    RoundsRuntime runtime;
    // The floor at 0 and a box whose top is at 0, both met by a shot straight down.
    auto object = runtime.AddBox({0, 0, -10}, {-2, -2, 0}, {2, 2, 10});
    SniperRounds rounds(runtime);
    ASSERT_TRUE(rounds.Fire(0, {0, 0, 20}, 0, 90, nullptr));
    rounds.Update(1);
    EXPECT_EQ(rounds.slots[0]->state, SniperRounds::Spent);
    EXPECT_EQ(object->HitEvent, 0);
    EXPECT_EQ(runtime.Count("GroupHit"), 1u);
    // The round stops one unit short of the surface it went into.
    EXPECT_NEAR(rounds.slots[0]->position.Z, 1.0f, 1e-4f);
    EXPECT_EQ(runtime.Calls.back().A, 3);
    EXPECT_EQ(runtime.Calls.back().B, 1);

    // With the object a little higher, the object is hit first.
    RoundsRuntime second;
    // The box top is now at 1, so the object is met after 19 units and the floor only after 20.
    // Its health of 10 is less than the 40 of damage, and the result stops at 0 instead of going
    // to -30.
    auto higher = second.AddBox({0, 0, -9}, {-2, -2, 0}, {2, 2, 10}, 10);
    SniperRounds again(second);
    ASSERT_TRUE(again.Fire(0, {0, 0, 20}, 0, 90, nullptr));
    again.Update(1);
    EXPECT_EQ(again.slots[0]->state, SniperRounds::Killed);
    EXPECT_EQ(higher->Health, 0);
    EXPECT_EQ(higher->HitEvent, 1);
    // Shot parts are numbered from 1, so the box's first part is reported as 1.
    EXPECT_EQ(higher->ShotPart, 1);
    // The whole log is compared, which fixes the order as well: the kill is counted before the
    // object is killed.
    EXPECT_EQ(second.Log, (std::vector<std::string>{"CountKill TARGET", "Kill 180"}));
}

// The health value decides this, not the Indestructible flag, which is set in all three cases. An
// object with 64999 still loses 40 and ends at 64959, while 65000 and 70000 stay as they are. The
// hit is counted and the ricochet played either way.
TEST(SniperRoundsTest, IndestructibleObjectsAreHitButNotDamaged) {
    for (std::int32_t health : {64999, 65000, 70000}) {
        SCOPED_TRACE(health);
        RoundsRuntime runtime;
        runtime.Slabs.clear();
        auto object = runtime.AddBox({30, 0, 0}, {-1, -1, -1}, {1, 1, 1}, health);
        object->Indestructible = true;
        object->Labels[1] = "CLANG";
        SniperRounds rounds(runtime);
        ASSERT_TRUE(rounds.Fire(0, {}, 0, 0, nullptr));
        rounds.Update(1);
        EXPECT_EQ(runtime.Stats.SniperHits, 1);
        EXPECT_EQ(object->Health, health == 64999 ? 64959 : health);
        EXPECT_EQ(object->HitType, 0);
        // The shot point lies on the near face of the box, 30 - 1 = 29, and not at the object's
        // centre.
        EXPECT_EQ(object->ShotPoint.X, 29);
        EXPECT_EQ(rounds.slots[0]->state, SniperRounds::HitSurvivor);
        ASSERT_EQ(runtime.Calls.back().Name, "Ricochet CLANG");
        EXPECT_EQ(runtime.Calls.back().B, 1);
    }
}

// The grenade takes no health from the object itself: damage is left to the blast, which is told
// what was struck. This runtime only records blasts, so the health must still be 100 afterwards.
// One explosion makes two blasts of equal radius, 25 for kinds 2 and 3 and 50 for kind 4.
TEST(SniperRoundsTest, GrenadesPassTheObjectTheyHitToTheBlast) {
    struct Case {
        std::int32_t Kind;
        float Pitch;
        float Radius;
    };
    for (const Case& c : {Case{2, 0, 25}, Case{3, 0, 25}, Case{4, 0, 50}}) {
        SCOPED_TRACE(c.Kind);
        RoundsRuntime runtime;
        runtime.Slabs.clear();
        auto object = runtime.AddBox({30, 0, 0}, {-1, -3, -3}, {1, 3, 3});
        SniperRounds rounds(runtime);
        ASSERT_TRUE(rounds.Fire(c.Kind, {}, 0, c.Pitch, nullptr));
        // A single update is not enough for every kind. The lobbed one leaves at 150 a second, or
        // 5 units a tick, and needs about six ticks to reach the near face at x = 29.
        FlyUntilEnded(rounds, 0);
        EXPECT_EQ(rounds.slots[0]->state, SniperRounds::Exploded);
        ASSERT_EQ(runtime.Count("Blast"), 2u);
        for (const Call& call : runtime.Calls) {
            if (call.Name == "Blast") {
                EXPECT_EQ(call.Object, object);
                EXPECT_EQ(call.Radius, c.Radius);
            }
        }
        EXPECT_EQ(runtime.Count("Explosion"), 1u);
        EXPECT_EQ(runtime.Count("SoundAt EXPLODE"), 1u);
        EXPECT_EQ(object->Health, 100);
    }
}

TEST(SniperRoundsTest, ALobbedGrenadeStopsBouncingAndExplodesWithinFifteenTicksOfRest) {
    RoundsRuntime runtime;
    SniperRounds rounds(runtime);
    // A negative pitch aims upward. The launch speed of 150 is split into a level part, 150 * cos
    // 30 = 129.9, and a rising part, 150 * sin 30 = 75, which are kept apart so that the fall
    // changes only the second.
    ASSERT_TRUE(rounds.Fire(4, {0, 0, 10}, 0, -30, nullptr));
    EXPECT_NEAR(rounds.slots[0]->speed, 150 * std::cos(30 * 3.1415927f / 180), 1e-3f);
    EXPECT_NEAR(rounds.slots[0]->verticalSpeed, 75, 1e-3f);
    int restTick = -1;
    int ticks = 0;
    while (rounds.slots[0]->state == SniperRounds::Flying && ticks < 450) {
        rounds.Update(1);
        ++ticks;
        const auto& round = *rounds.slots[0];
        // The grenade rests and bounces with its centre half a unit above the floor at 0, so no
        // update may leave it lower than that.
        EXPECT_GE(round.position.Z, 0.5f - 1e-3f);
        // Rest is recognised from the lifetime having dropped to 15 or less while the round still
        // flies. Coming to rest shortens the time left, so the explosion must follow within 15
        // ticks of the first such tick and before the loop's cap of 450.
        if (restTick < 0 && round.lifetime <= 15 && round.state == SniperRounds::Flying) {
            restTick = ticks;
        }
    }
    ASSERT_GT(restTick, 0);
    EXPECT_LE(ticks - restTick, 15);
    EXPECT_LT(ticks, 450);
    EXPECT_EQ(rounds.slots[0]->state, SniperRounds::Exploded);
    EXPECT_GT(runtime.Count("GroupHit"), 1u);
    // The last bounced grenade is remembered even after it has exploded, as long as it lingers in
    // its slot.
    EXPECT_EQ(rounds.lastBounced, rounds.slots[0]);
    EXPECT_EQ(rounds.slots[0]->verticalSpeed, 0);
}

// The target stands at right angles to the shot, so the round has to turn by about 90 degrees. The
// head is found by its part name, here in lower case, and its index 1 counts from 0, while the
// shot part checked at the end counts from 1 and is therefore 2.
TEST(SniperRoundsTest, AHomingRoundHoldsSixTicksThenTurnsAndPaces) {
    RoundsRuntime runtime;
    runtime.Slabs.clear();
    runtime.Floor = -1e9f;
    auto target = runtime.AddBox({0, 400, 0}, {-1, -1, -1}, {1, 1, 1}, 10,
                                 {BoxPart("BODY", {-1, -1, -1}, {1, 1, 1}), BoxPart("head", {-1, -1, 4}, {1, 1, 6})});
    SniperRounds rounds(runtime);
    ASSERT_TRUE(rounds.Fire(1, {}, 0, 0, target));
    // The reference stays good through the whole flight, because the ended round lingers in its
    // slot when the last checks read it.
    const auto& round = *rounds.slots[0];
    EXPECT_EQ(round.headPart, 1);
    for (int tick = 0; tick < 6; ++tick) {
        rounds.Update(1);
        EXPECT_EQ(round.yaw, 0);
        EXPECT_EQ(round.speed, 400);
    }
    // The seventh update is the first that steers. The turn rate grows by 540 / 30 = 18 degrees a
    // second and the yaw by 18 / 30 = 0.6 degrees.
    rounds.Update(1);
    // 540 per s² for one tick, turning 18/30 degrees; slowing toward 100 at 500 per s².
    EXPECT_NEAR(round.turnRate, 18, 1e-3f);
    EXPECT_NEAR(round.yaw, 0.6f, 1e-4f);
    EXPECT_NEAR(round.speed, 400 - 500.0f / 30, 1e-3f);
    EXPECT_LT(round.pitch, 0); // the head is above: pitch up (negative)
    float previousSpeed = round.speed;
    bool fast = false;
    for (int tick = 0; tick < 200 && round.state == SniperRounds::Flying; ++tick) {
        rounds.Update(1);
        // A gain in speed is made at 200 per s², or 6.67 a tick, slower than the loss at 500 per
        // s². The flag proves that the round did speed up again at some point; otherwise this
        // check could pass without having run.
        if (round.speed > previousSpeed) {
            EXPECT_NEAR(round.speed - previousSpeed, 200.0f / 30, 1e-3f);
            fast = true;
        }
        EXPECT_LE(round.speed, 400);
        EXPECT_GE(round.speed, 100);
        previousSpeed = round.speed;
    }
    EXPECT_TRUE(fast);
    EXPECT_EQ(round.state, SniperRounds::Killed);
    EXPECT_EQ(target->ShotPart, 2); // the head
}

// A dead target does not prevent the shot, but no head is looked up, which leaves the part at -1.
// The first update then drops the target, well before the homing would begin, and the yaw stays at
// 45.
TEST(SniperRoundsTest, AHomingRoundWhoseTargetDiesFliesStraightOn) {
    RoundsRuntime runtime;
    runtime.Slabs.clear();
    runtime.Floor = -1e9f;
    auto target = std::make_shared<QorObject>();
    target->Dead = true;
    SniperRounds rounds(runtime);
    ASSERT_TRUE(rounds.Fire(3, {}, 45, 0, target));
    EXPECT_EQ(rounds.slots[0]->headPart, -1);
    rounds.Update(1);
    EXPECT_FALSE(rounds.slots[0]->target);
    EXPECT_EQ(rounds.slots[0]->yaw, 45);
}

// The bad yaw is accepted on firing and does no harm in the six ticks of straight flight. The
// error comes with the seventh update, when the homing first works with the heading. The exception
// is caught by hand because its text is checked too.
TEST(SniperRoundsTest, ANotANumberHeadingStopsTheUpdateWithTheDomainError) {
    RoundsRuntime runtime;
    runtime.Slabs.clear();
    auto target = runtime.AddBox({0, 400, 0}, {-1, -1, -1}, {1, 1, 1});
    SniperRounds rounds(runtime);
    ASSERT_TRUE(rounds.Fire(1, {}, std::nanf(""), 0, target));
    for (int tick = 0; tick < 6; ++tick) {
        rounds.Update(1);
    }
    try {
        rounds.Update(1);
        ADD_FAILURE() << "no domain error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Function does not accept floating point Not-a-Number values.");
    }
}

TEST(SniperRoundsTest, ViewsOfFreeFlyingLingeringAndEndedRounds) {
    RoundsRuntime runtime;
    runtime.Slabs.clear();
    runtime.Models["SW_SHOT"] = BoxModel({-0.1f, -0.1f, -0.5f}, {0.1f, 0.1f, 0.5f});
    auto victim = runtime.AddBox({30, 0, 0}, {-1, -5, -5}, {1, 5, 5}, 10);
    SniperRounds rounds(runtime);
    // Slot 2 has not been fired, so its view is empty with mode 0. An index past the three slots
    // throws instead of giving an empty view.
    const auto free = rounds.BlendedPosition(2, 0.5f);
    EXPECT_EQ(free.Mode, 0);
    EXPECT_EQ(free.Point, Vector3{});
    EXPECT_EQ(free.Direction, Vector3{});
    EXPECT_EQ(free.Time, 0);
    EXPECT_THROW(rounds.BlendedPosition(3, 0), std::out_of_range);

    ASSERT_TRUE(rounds.Fire(0, {}, 350, 0, nullptr));
    ASSERT_TRUE(rounds.Fire(0, {0, 200, 0}, 90, 0, nullptr));
    ASSERT_EQ(rounds.FlyingObjects().size(), 2u);
    EXPECT_EQ(rounds.FlyingObjects()[0]->TypeName, "SW_SHOT");
    EXPECT_EQ(rounds.FlyingObjects()[0]->Flags, 64u);
    rounds.slots[0]->yaw = 0; // fly straight into the victim, from a previous heading of 350
    rounds.slots[0]->previousYaw = 350;
    rounds.Update(1);
    EXPECT_EQ(rounds.slots[0]->state, SniperRounds::Killed);
    // Only flying rounds are drawn as objects, so the killed one leaves the list at once, although
    // its slot is still held.
    ASSERT_EQ(rounds.FlyingObjects().size(), 1u);
    // The flying round blends its tracer and turns the short way.
    const auto& second = *rounds.slots[1];
    const auto view = rounds.BlendedPosition(1, 0.5f);
    EXPECT_EQ(view.Mode, 1);
    EXPECT_NEAR(view.Point.Y, (second.tail.Y + second.previousTail.Y) / 2, 1e-3f);
    // The tracer view blends the tail, but the model's pose blends the round's own position. M42
    // is the Y of the translation. At a blend of 1 the pose must be exactly the current world
    // matrix.
    const Matrix4x4 pose = rounds.BlendedPose(*second.modelObject, 0.5f);
    EXPECT_NEAR(pose.M42, (second.position.Y + second.previousPosition.Y) / 2, 1e-3f);
    EXPECT_EQ(rounds.BlendedPose(*second.modelObject, 1), second.modelObject->WorldMatrix());

    // The killed round keeps mode 1 for the 30 ticks after its end. From then on the slot reports
    // mode 3 with a zero point and a running time, which tells it from the mode 0 of a slot that
    // was never used.
    for (int tick = 1; tick <= 30; ++tick) {
        EXPECT_EQ(rounds.BlendedPosition(0, 0.5f).Mode, 1) << tick;
        rounds.Update(1);
    }
    const auto ended = rounds.BlendedPosition(0, 0.5f);
    EXPECT_EQ(ended.Mode, 3);
    EXPECT_EQ(ended.Point, Vector3{});
    const float time = ended.Time;
    rounds.Update(1);
    EXPECT_EQ(rounds.BlendedPosition(0, 0.5f).Time, time + 1);
}

// The argument is an offset into the script data, and 0 stands for no path. The call does nothing
// without rounds or before the first bounce, and a grenade already on a path keeps it, so the
// later 16 does not replace the 8.
TEST(SniperRoundsTest, FollowPathTakesTheLastBouncedLobbedGrenade) {
    RoundsRuntime runtime;
    SniperRounds rounds(runtime);
    rounds.FollowPath(8);
    ASSERT_TRUE(rounds.Fire(4, {0, 0, 2}, 0, 0, nullptr));
    rounds.FollowPath(8);
    EXPECT_EQ(rounds.slots[0]->path, 0);
    // This loop has no tick limit and relies on the runtime's default slabs: the grenade needs a
    // floor to bounce on.
    while (!rounds.lastBounced) {
        rounds.Update(1);
    }
    rounds.FollowPath(8);
    EXPECT_EQ(rounds.slots[0]->path, 8);
    EXPECT_EQ(rounds.slots[0]->pathTime, 0);
    rounds.FollowPath(16);
    EXPECT_EQ(rounds.slots[0]->path, 8);
}

TEST(SniperRoundsTest, AGrenadeOnAPathWithoutKeysExplodesWhereItIs) {
    RoundsRuntime runtime;
    // A count of 0 at 48 after bytes that would read as a time for key -1.
    runtime.Script.assign(52, 0x11);
    // The last four of the 52 bytes become the zero count, while the bytes before them stay
    // nonzero.
    std::fill(runtime.Script.begin() + 48, runtime.Script.end(), 0);
    SniperRounds rounds(runtime);
    ASSERT_TRUE(rounds.Fire(4, {0, 0, 2}, 0, 0, nullptr));
    while (!rounds.lastBounced) {
        rounds.Update(1);
    }
    rounds.FollowPath(48);
    ASSERT_EQ(rounds.slots[0]->path, 48);
    const Vector3 before = rounds.slots[0]->position;
    // With no key to move to, the next update explodes the grenade in place instead of reading a
    // position, so the copy taken before must match exactly.
    rounds.Update(1);
    EXPECT_EQ(rounds.slots[0]->state, SniperRounds::Exploded);
    EXPECT_EQ(rounds.slots[0]->position, before);
}

} // namespace
} // namespace Qor::Tests::Rounds
