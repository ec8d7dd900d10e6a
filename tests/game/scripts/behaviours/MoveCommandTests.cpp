/*
 * Tests how object motion carries out each move command against the recording runtime. Some tests
 * run whole ticks through Update; others call one stage directly, such as PlanRoute, CheckStuck,
 * HandleStuck or RunMoveCommand. For a walk these stages form a chain: planning picks a waypoint,
 * repeated contacts set the stuck bit 0x8, and stuck handling looks for a detour, creeps on or
 * gives up. A finished or abandoned move shows as MoveCommand None. Objects, trees, rays and log
 * stay in the runtime for the length of one test, so tests with several steps clear or replace
 * them in between.
 */
#include "MotionFixtures.h"

#include "game/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Qor::Tests::Motion {
namespace {

using Game::Collision::Bsp;
using namespace Game::Scripts::MoveCommands;

// Speeds are units a second, so a tick moves speed * Dt: at 300 that is 10 units.
constexpr float Dt = Game::Scripts::TickSeconds;

std::shared_ptr<Bsp> TreeOf(const std::vector<Collision::Face>& faces) {
    return std::make_shared<Bsp>(Collision::ChainArena("A", faces));
}

// The test framework builds a new fixture for each test, so nothing carries over between tests.
// The runtime is declared before the motion because members are built in that order and the motion
// is constructed from it.
class MoveCommandTest : public ::testing::Test {
protected:
    RecordingRuntime runtime;
    Motion motion{runtime};

    ObjectPtr Mover(Vector3 position, std::int32_t command, Vector3 destination) {
        ObjectPtr object = runtime.Add(NewObject(position));
        object->MoveCommand = command;
        object->MoveDestination = destination;
        // The waypoint starts at the destination, as after planning over a clear line. Left at its
        // default, a mover would head for the origin first.
        object->Waypoint = destination;
        return object;
    }

    // Runs whole motion ticks until the move ends; returns the ticks taken.
    int RunUntilDone(TestObject& object, int limit = 600) {
        for (int tick = 1; tick <= limit; ++tick) {
            motion.Update(object);
            if (object.MoveCommand == None) {
                return tick;
            }
        }
        // The limit was reached with the move still going on. Callers expect a value above 0, so
        // this fails their check.
        return -1;
    }
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// A NaN that reaches a sign takes no step there: the tick goes on without an exception.
void ExpectNoThrow(const std::function<void()>& action) {
    EXPECT_NO_THROW(action());
}

TEST_F(MoveCommandTest, WalkerStopsWithinFiveUnitsWithoutSnapping) {
    runtime.Trees["A"] = TreeOf({Collision::Floor(-200, -200, 200, 200, 0)});
    ObjectPtr walker = Mover({0, 0, 0}, MoveTo, {20, 0, 0});
    walker->Flags = Game::Scripts::MotionFlags::Gravity | Game::Scripts::MotionFlags::Collides;
    walker->MaxSpeed = 2;  // at 2 or less contacts never count as stuck
    EXPECT_GT(RunUntilDone(*walker), 0);
    // The distance is the sum of the x and y gaps, not the straight length. A gap above 0 shows
    // that the walker was not put onto its destination.
    float gap = std::fabs(walker->Position.X - 20) + std::fabs(walker->Position.Y);
    EXPECT_LT(gap, 5.0f);
    EXPECT_GT(gap, 0.0f);
    EXPECT_EQ(walker->Speed, 0);
}

TEST_F(MoveCommandTest, StraightFlyerSnapsOntoItsDestination) {
    ObjectPtr flyer = Mover({0, 0, 0}, MoveTo, {10, 5, 3});
    flyer->Flags = Game::Scripts::MotionFlags::KeepYaw;
    flyer->Friction = 1000;  // the push alone moves it
    flyer->Yaw = 123;
    // With KeepYaw the flyer moves along the line without turning, which is why the yaw of 123
    // must survive the whole flight.
    EXPECT_GT(RunUntilDone(*flyer), 0);
    EXPECT_EQ(flyer->Position, (Vector3{10, 5, 3}));
    EXPECT_EQ(flyer->Yaw, 123);
}

TEST_F(MoveCommandTest, FlyerTurnsAndClimbsInShares) {
    ObjectPtr flyer = Mover({0, 0, 0}, MoveTo, {0, 30, 40});
    flyer->Speed = 10;
    motion.RunMoveCommand(*flyer);
    // The destination lies at heading 90, but one tick turns the flyer by 6 degrees at most.
    EXPECT_FLOAT_EQ(flyer->Yaw, 6);
    // One tick of acceleration comes first: 10 + 10 / 30 = 10.33. The way is 30 across and 40 up,
    // and the speed is split by their sum of 70, not by the straight length of 50. So 40/70 of it,
    // about 5.90, goes up, and 30/70, about 4.43, goes forward along the yaw already turned to 6
    // degrees.
    float speed = 10 + 10 * Dt;
    EXPECT_FLOAT_EQ(flyer->Push.Z, 40.0f / 70.0f * speed);
    EXPECT_NEAR(flyer->Push.X, 30.0f / 70.0f * speed * std::cos(6 * Game::Scripts::Pi / 180), 1e-4f);

    ObjectPtr lost = Mover({0, 0, 0}, MoveTo, {1, 1, std::nanf("")});
    ExpectNoThrow([&] { motion.RunMoveCommand(*lost); });
    EXPECT_EQ(lost->MoveCommand, MoveTo);
}

// A wall across x = 3 (z 0 to 20) between the start and a destination at x = 10.
std::shared_ptr<Bsp> WallTree(float halfWidth) {
    return TreeOf({Collision::WallFacingMinusX(3, -halfWidth, halfWidth, 0, 20)});
}

TEST_F(MoveCommandTest, RouteAroundAWallTriesBothSidesOfTheMiddleMinusFirst) {
    // The detour points lie beside the middle, at x = 5. A ray from the origin to {5, -d} crosses
    // the wall at x = 3 with y = -0.6 d. At d = 5 that is 3.0, inside the half width of 3.2; at d
    // = 6 it is 3.6, just past the edge.
    runtime.Trees["A"] = WallTree(3.2f);
    ObjectPtr walker = Mover({0, 0, 0}, MoveTo, {10, 0, 0});
    motion.PlanRoute(*walker);
    // Distances 1 to 5 are blocked on both sides; 6 on the minus side is clear both ways.
    EXPECT_EQ(walker->Waypoint, (Vector3{5, -6, 8}));
    ASSERT_GE(runtime.Rays.size(), 3u);
    // Ray 0 is the straight line to the destination. The detour rays follow, minus side before
    // plus side at each distance, and they run at height 8.
    EXPECT_EQ(runtime.Rays[1].second, (Vector3{5, -1, 8}));
    EXPECT_EQ(runtime.Rays[2].second, (Vector3{5, 1, 8}));

    runtime.Rays.clear();
    // A wall too wide to get round: the 11 distances on two sides are tried in vain and the
    // waypoint falls back to the destination. The stuck count and contact bits are set beforehand
    // to show that planning clears them.
    runtime.Trees["A"] = WallTree(100);
    walker->StuckCount = 2;
    walker->ContactFlags = 0x8;
    motion.PlanRoute(*walker);
    EXPECT_EQ(walker->Waypoint, walker->MoveDestination);
    EXPECT_EQ(runtime.Rays.size(), 1u + 22u);  // each blocked at its first leg
    EXPECT_EQ(runtime.Rays.back().second, (Vector3{5, 11, 8}));
    EXPECT_EQ(walker->StuckCount, 0);
    EXPECT_EQ(walker->ContactFlags, 0u);

    // Without a tree no ray hits anything, so the first one settles the route.
    runtime.Trees.clear();
    runtime.Rays.clear();
    motion.PlanRoute(*walker);
    EXPECT_EQ(runtime.Rays.size(), 1u);  // a clear line: straight
}

TEST_F(MoveCommandTest, StuckRules) {
    struct Case {
        std::int32_t command;
        bool flying;
        float speed;
        int contactTicks;
        bool stuck;
    };
    // The objects here do not move, so the contacts decide. The common rule trips at the 16th
    // contact and a walking AdvanceSpot at the 9th, while a flying one keeps to the common rule. A
    // walking MoveNearTarget trips at its first contact even at speed 0, so the low-speed
    // exception does not cover it.
    const Case cases[] = {
        {MoveNearTarget, false, 0, 1, true},   // stuck at its first contact
        {MoveNearTarget, true, 5, 15, false},  // flying: the common rule
        {MoveTo, false, 5, 15, false},
        {MoveTo, false, 5, 16, true},
        {AdvanceSpot, false, 5, 8, false},
        {AdvanceSpot, false, 5, 9, true},
        {AdvanceSpot, true, 5, 9, false},
        {MoveTo, false, 2, 40, false},  // too slow to count
    };
    for (const Case& c : cases) {
        ObjectPtr object = NewObject();
        object->MoveCommand = c.command;
        object->Speed = c.speed;
        for (int i = 0; i < c.contactTicks; ++i) {
            // The contact bit is set again before each check, as a tick that touches something
            // would do.
            object->ContactFlags |= 0x1;
            motion.CheckStuck(*object, c.flying);
        }
        EXPECT_EQ((object->ContactFlags & 0x8) != 0, c.stuck) << c.command << " " << c.flying << " " << c.contactTicks;
        if (c.command == MoveNearTarget && !c.flying) {
            EXPECT_EQ(object->StuckTicks, 30);
        }
    }

    ObjectPtr moving = NewObject();
    moving->MoveCommand = MoveTo;
    moving->Speed = 4;
    moving->PreviousPosition = {-0.2f, 0, 0};  // 0.2 a tick: 3.2 over 16 ticks >= 2
    for (int i = 0; i < 16; ++i) {
        moving->ContactFlags |= 0x1;
        motion.CheckStuck(*moving, false);
    }
    EXPECT_EQ(moving->ContactFlags & 0x8, 0u);
    // The counted ticks start over once enough way was made, so earlier contacts do not add to
    // later ones.
    EXPECT_EQ(moving->StuckTicks, 0);
}

TEST_F(MoveCommandTest, StuckHandling) {
    ObjectPtr advancer = Mover({0, 0, 0}, AdvanceSpot, {50, 0, 0});
    advancer->ContactFlags = 0x8;
    advancer->Speed = 5;
    motion.HandleStuck(*advancer, 0);
    EXPECT_EQ(advancer->MoveCommand, None);  // gives up at once
    EXPECT_EQ(advancer->ContactFlags, 0u);

    ObjectPtr turning = Mover({0, 0, 0}, MoveTo, {50, 0, 0});
    turning->ContactFlags = 0x8;
    // The second argument is how far the object turned in this tick, in degrees.
    motion.HandleStuck(*turning, 3);
    EXPECT_EQ(turning->StuckCount, 0);  // turning 3 degrees or more is not stuck

    // No detour gets round a wall this wide, so the first call leaves the mover where it is, with
    // a count of 2.
    runtime.Trees["A"] = WallTree(100);
    ObjectPtr mover = Mover({0, 0, 0}, MoveTo, {10, 0, 0});
    mover->ContactFlags = 0x8;
    mover->Speed = 30;
    motion.HandleStuck(*mover, 0);  // a detour is sought (none is clear)
    EXPECT_EQ(mover->StuckCount, 2);
    EXPECT_EQ(mover->Position, Vector3::Zero());
    motion.HandleStuck(*mover, 0);  // then it creeps through the wall
    EXPECT_EQ(mover->StuckCount, 3);
    // The creep ignores the wall: 30 * Dt is 1 unit along x, and the MoveTo goes on.
    EXPECT_FLOAT_EQ(mover->Position.X, 30 * Dt);
    EXPECT_EQ(mover->MoveCommand, MoveTo);

    ObjectPtr other = Mover({0, 0, 0}, MoveNearTarget, {10, 0, 0});
    other->ContactFlags = 0x8;
    // At the same count of 2 at which a MoveTo creeps on, a MoveNearTarget ends its move and
    // stops.
    other->StuckCount = 2;
    other->Speed = 30;
    motion.HandleStuck(*other, 0);
    EXPECT_EQ(other->MoveCommand, None);
    EXPECT_EQ(other->Speed, 0);
}

TEST_F(MoveCommandTest, StuckCreepGoesTowardTheWaypointWhateverTheSpeedsSign) {
    struct Case {
        const char* name;
        float speed;
        Vector3 waypoint;
        Vector3 expected;
    };
    // One unit. The creep works on each axis by itself: x and y each move a full step toward the
    // waypoint, while z has only half a step to go and stops there without overshooting. A
    // negative speed gives the same steps, since its size counts and the waypoint sets the
    // direction. At speed 0 there is no step.
    const float step = 30 * Dt;
    const std::vector<Case> cases = {
        {"forward speed", 30, {10, -10, 0.5f * step}, {step, -step, 0.5f * step}},
        {"backward speed", -30, {10, -10, 0.5f * step}, {step, -step, 0.5f * step}},
        {"no speed", 0, {10, -10, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectPtr mover = Mover({0, 0, 0}, MoveTo, c.waypoint);
        mover->ContactFlags = 0x8;
        mover->StuckCount = 2;
        mover->Speed = c.speed;
        motion.HandleStuck(*mover, 0);
        ExpectNear(mover->Position, c.expected);
    }
}

TEST_F(MoveCommandTest, DetourOffTargetGoesBackToTheDestination) {
    // The waypoint differs from the destination, so the mover is already on a detour. Getting
    // stuck there sends it straight for the destination again. From the bits 0x9 only the stuck
    // bit goes and the contact bit 0x1 stays.
    ObjectPtr mover = Mover({0, 0, 0}, MoveTo, {10, 0, 0});
    mover->Waypoint = {5, -6, 8};
    mover->ContactFlags = 0x9;
    mover->StuckTicks = 16;
    motion.FindDetour(*mover);
    EXPECT_EQ(mover->Waypoint, mover->MoveDestination);
    EXPECT_EQ(mover->ContactFlags, 0x1u);
    EXPECT_EQ(mover->StuckTicks, 0);

    runtime.Trees["A"] = WallTree(3.2f);
    // This call depends on the one before, which put the waypoint back on the destination.
    motion.FindDetour(*mover);  // on target: beside the three-quarter point first
    // That is x = 7.5. A ray from the origin to a point there crosses the wall with 0.4 of its
    // sideways offset, so it takes more than 8 units to pass the half width of 3.2. The test
    // checks only that the minus side was taken.
    EXPECT_EQ(mover->Waypoint.X, 0.25f * 0 + 0.75f * 10);
    EXPECT_LT(mover->Waypoint.Y, 0.0f);
}

TEST_F(MoveCommandTest, JumpTwentyUnitsDownPeaksTenAboveTheStart) {
    ObjectPtr jumper = Mover({0, 0, 20}, None, {30, 40, 0});
    // Already facing the destination, so the jump starts in this very call without turning first.
    jumper->Yaw = Game::Scripts::HeadingTo({0, 0, 0}, {30, 40, 0});
    motion.TurnAndJump(*jumper, 90);
    EXPECT_EQ(jumper->MoveCommand, Jump);
    float up = jumper->Velocity.Z;
    // A peak 10 above the start needs an upward speed of sqrt(2 * 32 * 10), about 25.3. The fall
    // from there is 30 units and ends at about 43.8.
    EXPECT_NEAR(up * up / (2 * 32), 10, 1e-4f);
    float down = std::sqrt(2 * 32 * 20 + up * up);
    // Time up plus time down: (25.3 + 43.8) / 32, about 2.16 s.
    EXPECT_NEAR(jumper->Parameter, (up + down) / 32, 1e-5f);
    float t = jumper->Parameter;
    // The jump covers 50 units across while friction takes 64 a second off the speed, so 50 = v *
    // t - 32 * t * t. That gives v of about 92.3, split 0.6 and 0.8 along the 30 by 40 direction.
    float v = (64 * 0.5f * t * t + 50) / t;
    EXPECT_NEAR(jumper->Velocity.X, v * 0.6f, 1e-3f);
    EXPECT_NEAR(jumper->Velocity.Y, v * 0.8f, 1e-3f);

    ObjectPtr waiting = Mover({0, 0, 0}, None, {0, 10, 0});
    motion.TurnAndJump(*waiting, 90);  // 90 degrees away, 3 a tick
    EXPECT_FLOAT_EQ(waiting->Yaw, 3);
    // The jump does not start until the object faces its destination, so after this tick it has
    // merely turned.
    EXPECT_EQ(waiting->MoveCommand, None);

    ObjectPtr lost = Mover({0, 0, 0}, None, {std::nanf(""), 0, 0});
    ExpectNoThrow([&] { motion.TurnAndJump(*lost, 90); });
}

TEST_F(MoveCommandTest, JumpEndsOnLandingAfterHalfItsFlight) {
    ObjectPtr jumper = Mover({0, 0, 0}, Jump, {});
    // A flight of four ticks with the landing bit set from the start. The first tick is a quarter
    // of the flight and the bit is ignored, so contact at take-off does not end the jump. The
    // second tick reaches half, and the jump ends with its velocity cleared.
    jumper->Parameter = 4 * Dt;
    jumper->Velocity = {1, 2, 3};
    jumper->ContactFlags = 0x2;
    motion.RunMoveCommand(*jumper);
    EXPECT_EQ(jumper->MoveCommand, Jump);
    motion.RunMoveCommand(*jumper);
    EXPECT_EQ(jumper->MoveCommand, None);
    EXPECT_EQ(jumper->Velocity, Vector3::Zero());
}

TEST_F(MoveCommandTest, ChainLinkWhoseEarlierLinkWentDropsItsLeader) {
    ObjectPtr leader = runtime.Add(NewObject({0, 0, 0}));
    leader->Points = {{0, 0, 0}, {0, 0, -2}};
    auto model = std::make_shared<Formats::Model>();
    model->Points.resize(2);  // two points: the chain hangs from point 1
    leader->Model = model;
    leader->Yaw = 10;
    std::vector<ObjectPtr> links;
    for (int id = 2; id >= 0; --id) {  // newest first in the list
        ObjectPtr link = runtime.Add(NewObject({50, 50, 50}));
        link->InstanceId = id;
        link->Leader = leader;
        link->MoveCommand = Chain;
        link->Points = {{0, 0, 0}, {0, 0, -2}};
        // Inserting at the front undoes the reversed creation order, so links[i] is the link with
        // InstanceId i.
        links.insert(links.begin(), link);
    }
    EXPECT_EQ(motion.CollectFollowers(*leader).size(), 3u);
    // The runtime's list holds link 2 first, so this shows that followers come back ordered by
    // InstanceId.
    EXPECT_EQ(motion.CollectFollowers(*leader)[0], links[0]);

    motion.RunMoveCommand(*links[0]);  // link 0 hangs the chain from the leader
    ExpectNear(links[0]->Position, {0, 0, -2});
    // Each link hangs from point 1 of the one above, 2 units lower: the leader's is at z = -2 and
    // link 0's at -4. The single call for link 0 places the later links too, each turned 90
    // degrees further than the one before: 100, then 190, from the leader's yaw of 10.
    ExpectNear(links[1]->Position, {0, 0, -4});
    EXPECT_FLOAT_EQ(links[1]->Yaw, 100);
    EXPECT_FLOAT_EQ(links[2]->Yaw, 190);

    motion.RunMoveCommand(*links[2]);
    // A later link keeps its command as long as the link before it is alive. Once link 1 is dead,
    // link 2 lets go of the leader even though the leader still lives.
    EXPECT_EQ(links[2]->MoveCommand, Chain);
    links[1]->Dead = true;
    motion.RunMoveCommand(*links[2]);
    EXPECT_EQ(links[2]->MoveCommand, None);
    EXPECT_EQ(links[2]->Leader, nullptr);

    leader->Model = std::make_shared<Formats::Model>();  // one point or none: point 0
    links[0]->Position = {};
    links[1]->Dead = false;
    motion.RunMoveCommand(*links[0]);
    ExpectNear(links[0]->Position, {0, 0, 0});

    leader->Dead = true;
    motion.RunMoveCommand(*links[0]);
    EXPECT_EQ(links[0]->Leader, nullptr);
}

TEST_F(MoveCommandTest, FormationFollowsTheLeadersFrame) {
    ObjectPtr leader = runtime.Add(NewObject({100, 0, 10}));
    leader->Yaw = 90;
    // At yaw 90 the leader faces +y. The x of the offset goes to its right, which is +x here, and
    // the y goes behind it, so 3 becomes -3.
    ExpectNear(Motion::LocalPoint(*leader, {2, 3, 1}), {102, -3, 11});
    ObjectPtr wing = Mover({0, 0, 0}, Formation, {});
    wing->Leader = leader;
    wing->Waypoint = {0, 10, 5};  // 10 behind, 5 up
    motion.RunMoveCommand(*wing);
    ExpectNear(wing->MoveDestination, {100, -10, 15});
    EXPECT_EQ(wing->Push.Z, 1);

    // Half a unit short of its place.
    wing->Position = {100, -10.5f, 15};  // within one tick's reach: put there
    wing->Push = {};
    wing->Yaw = 0;
    motion.RunMoveCommand(*wing);
    ExpectNear(wing->Position, {100, -10, 15});
    EXPECT_FLOAT_EQ(wing->Yaw, 6);  // toward the leader's yaw, plain difference

    // A NaN yaw must not keep the wing from taking its place; the yaw itself stays NaN.
    wing->Yaw = std::nanf("");
    wing->Position = {100, -10.5f, 15};
    ExpectNoThrow([&] { motion.RunMoveCommand(*wing); });
    ExpectNear(wing->Position, {100, -10, 15});
    EXPECT_TRUE(std::isnan(wing->Yaw));
    leader->Dead = true;
    motion.RunMoveCommand(*wing);
    EXPECT_EQ(wing->MoveCommand, None);
}

TEST_F(MoveCommandTest, ChaseMovesPerTickWithoutSweeping) {
    runtime.Target = {100, 0, -8};  // aimed 8 higher: z 0
    ObjectPtr chaser = Mover({0, 0, 1}, ChaseTarget, {});
    chaser->Speed = 1;
    motion.RunMoveCommand(*chaser);
    // 22.5 * 0.0074074 adds about 0.1667, giving 1.1667. The chaser moves by this whole amount in
    // one tick without multiplying by Dt, and sinks toward the aimed height by a quarter of it, to
    // about 0.708.
    EXPECT_FLOAT_EQ(chaser->Speed, 1 + 22.5f * 0.0074074f);
    EXPECT_FLOAT_EQ(chaser->Position.X, chaser->Speed);
    EXPECT_FLOAT_EQ(chaser->Position.Z, 1 - 0.25f * chaser->Speed);

    ObjectPtr behind = Mover({0, 0, 0}, ChaseTarget, {});
    // Replacing the target here is harmless to the first chaser, whose checks are done. The new
    // one lies behind an object that faces +x.
    runtime.Target = {-10, 5, -8};
    behind->Speed = 1;
    motion.RunMoveCommand(*behind);
    EXPECT_EQ(behind->Yaw, 0);  // behind and near: keeps yaw and speed
    EXPECT_EQ(behind->Speed, 1);

    runtime.Target = {10, 0, std::nanf("")};
    const float z = chaser->Position.Z;
    ExpectNoThrow([&] { motion.RunMoveCommand(*chaser); });
    EXPECT_EQ(chaser->Position.Z, z) << "no step toward a NaN height";
}

TEST_F(MoveCommandTest, ProjectileFliesUntilItHitsThePlayerTheWorldOrItsTime) {
    // The bolt's box reaches 1 unit to each side in x, so the player's box from 9 to 11 grows to 8
    // to 12. The step of 10 units would end at x = 10, but the sweep stops it at 8.
    runtime.Yelt = {{9, -1, -1}, {11, 1, 1}};
    ObjectPtr bolt = Mover({0, 0, 0}, Projectile, {});
    bolt->Speed = 300;  // 10 a tick
    bolt->Parameter = 1;
    bolt->TouchDamage = 10;
    motion.RunMoveCommand(*bolt);
    EXPECT_EQ(bolt->ContactFlags & 0x4, 0x4u);
    ExpectNear(bolt->Position, {8, 0, 0});  // the grown box's entry
    EXPECT_TRUE(runtime.Logged("HurtPlayer 10"));
    EXPECT_TRUE(runtime.Logged("Kill 0"));

    // Cleared so that the "Kill 0" found below comes from the second projectile.
    runtime.Log.clear();
    runtime.Trees["A"] = TreeOf({Collision::WallFacingMinusX(5, -50, 50, -50, 50)});
    ObjectPtr shot = Mover({0, 0, 0}, Projectile, {});
    shot->Speed = 300;
    shot->Parameter = 1;
    motion.RunMoveCommand(*shot);
    // The wall at x = 5 comes before the player's grown box at 8. The position itself stops at the
    // wall, without the 1 unit of the projectile's box taken off.
    ExpectNear(shot->Position, {5, 0, 0}, 1e-3f);
    EXPECT_TRUE(runtime.Logged("Kill 0"));

    ObjectPtr spent = Mover({0, 50, 0}, Projectile, {});
    // Less life than one tick, so it ends at once. It has no speed and meets nothing.
    spent->Parameter = Dt / 2;
    motion.RunMoveCommand(*spent);
    EXPECT_TRUE(spent->Dead);
}

TEST_F(MoveCommandTest, AttachedAndDrivenObjects) {
    ObjectPtr carrier = runtime.Add(NewObject({10, 0, 0}));
    carrier->Points = {{0, 0, 0}, {0, 0, 5}};
    carrier->Yaw = 30;
    carrier->Pitch = 5;
    ObjectPtr rider = Mover({0, 0, 0}, Attached, {});
    rider->Leader = carrier;
    rider->AttachPoints[0] = 0;
    // Point 1 belongs to the carrier and lies 5 above it. The rider has just one point, its own
    // point 0, and that is brought to {10, 0, 5}.
    rider->AttachPoints[1] = 1;
    rider->Points = {{0, 0, 0}};
    motion.RunMoveCommand(*rider);
    EXPECT_EQ(rider->Position, (Vector3{10, 0, 5}));
    EXPECT_EQ(rider->Yaw, 30);
    EXPECT_EQ(rider->Pitch, 5);
    // Health at 0 is enough to end the attachment; the carrier is not marked Dead.
    carrier->Health = 0;
    motion.RunMoveCommand(*rider);
    EXPECT_EQ(rider->MoveCommand, None);

    ObjectPtr car = Mover({0, 0, 0}, Drive, {});
    car->MoveParameter = 1;
    car->Flags = Game::Scripts::MotionFlags::Gravity;
    motion.RunMoveCommand(*car);
    EXPECT_FLOAT_EQ(car->Speed, 10 * Dt);
    EXPECT_FLOAT_EQ(car->Push.X, car->Speed);
    // Parameter 1 drove the car forward. With 0 it slows down, and the command ends by itself
    // within three ticks.
    car->MoveParameter = 0;
    for (int i = 0; i < 3 && car->MoveCommand == Drive; ++i) {
        motion.RunMoveCommand(*car);
    }
    EXPECT_EQ(car->MoveCommand, None);
}

TEST_F(MoveCommandTest, AlarmSoundsEveryThirtyTwoTicksInTheCurrentArena) {
    ObjectPtr siren = Mover({1, 2, 3}, Alarm, {});
    // 64 is a multiple of 32, so the sound plays. At 65 it does not, but the alarm ticks are still
    // renewed to 10.
    runtime.Ticks = 64;
    motion.RunMoveCommand(*siren);
    EXPECT_TRUE(runtime.Logged("PlaySoundAt ALERT 1 2 3"));
    EXPECT_EQ(runtime.AlarmTicks, 10);
    runtime.Log.clear();
    runtime.Ticks = 65;
    runtime.AlarmTicks = 3;
    motion.RunMoveCommand(*siren);
    EXPECT_TRUE(runtime.Log.empty());
    EXPECT_EQ(runtime.AlarmTicks, 10);
    // Outside the current arena the siren does nothing, so the 3 set next must remain.
    siren->Arena = "B";
    runtime.AlarmTicks = 3;
    motion.RunMoveCommand(*siren);
    EXPECT_EQ(runtime.AlarmTicks, 3);
}


TEST_F(MoveCommandTest, WalkerBehindAWallGetsRoundItByItsStuckHandling) {
    runtime.Trees["A"] = TreeOf({Collision::Floor(-500, -500, 500, 500, 0),
                                 Collision::WallFacingMinusX(10, -5, 5, -1, 20)});
    ObjectPtr walker = Mover({0, 0, 0}, MoveTo, {20, 0, 0});
    walker->Flags = Game::Scripts::MotionFlags::Gravity | Game::Scripts::MotionFlags::Collides;
    walker->MaxSpeed = 10;
    // Mover sets a straight route, so the plan is made here by hand before the first tick.
    motion.PlanRoute(*walker);
    bool stuck = false;
    int tick = 0;
    for (; tick < 300 && walker->MoveCommand != None; ++tick) {
        Vector3 before = walker->Position;
        motion.Update(*walker);
        // Collected after each tick, because stuck handling clears the bit again. Without the
        // check on it below, the test could pass with a walk that was not stuck once.
        stuck = stuck || (walker->ContactFlags & 0x8) != 0;
        // Looks at the tick that crosses the wall's plane. The wall spans y -5 to 5, so a crossing
        // beyond 5 went round its end, while a creep through it would be caught here.
        if (before.X < 10 && walker->Position.X >= 10) {
            EXPECT_GT(std::fabs(walker->Position.Y), 5.0f) << "through the wall at tick " << tick;
        }
    }
    EXPECT_EQ(walker->MoveCommand, None);
    EXPECT_TRUE(stuck);
    EXPECT_LT(std::fabs(walker->Position.X - 20) + std::fabs(walker->Position.Y), 5.0f);
}

} // namespace
} // namespace Qor::Tests::Motion
