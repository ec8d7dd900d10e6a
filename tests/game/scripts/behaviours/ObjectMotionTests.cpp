/*
 * Drives Motion one tick at a time over hand-built objects, then checks what changed on the object
 * and which calls reached the runtime. A test first sets the answers RecordingRuntime will give
 * (trees, floor, player, target, fan, level), adds an object with its flags and speeds, and calls
 * Update; the later tests call Sweep directly with a displacement. Results are read from the
 * object's fields and from runtime.Log, which grows across updates, so a test that compares the
 * whole log starts with an empty one or clears it between phases.
 */
#include "MotionFixtures.h"

#include "game/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Qor::Tests::Motion {
namespace {

using Game::Collision::Bsp;
using Game::Scripts::MotionFlags::Bounces;
using Game::Scripts::MotionFlags::Collides;
using Game::Scripts::MotionFlags::Crusher;
using Game::Scripts::MotionFlags::Gravity;

// A thirtieth of a second, going by the numbers below: a velocity of 60 moves an object 2 units in
// one tick.
constexpr float Dt = Game::Scripts::TickSeconds;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// The tree is built for arena "A", so tests store it under runtime.Trees["A"], where their objects
// are unless a test changes Arena. With no entry there, Sweep lets objects move unhindered.
std::shared_ptr<Bsp> TreeOf(const std::vector<Collision::Face>& faces) {
    return std::make_shared<Bsp>(Collision::ChainArena("A", faces));
}

// A floor at height 0 over a wide square.
std::shared_ptr<Bsp> FloorTree() { return TreeOf({Collision::Floor(-100, -100, 100, 100, 0)}); }

class ObjectMotionTest : public ::testing::Test {
protected:
    // Must stay above motion: members are initialised in declaration order, and motion is built
    // from this one. GoogleTest makes a new fixture per test, so logs and trees do not carry over.
    RecordingRuntime runtime;
    Motion motion{runtime};
};

TEST_F(ObjectMotionTest, EffectObjectShowsItsFramesAndGoesOnTheLastTick) {
    ObjectPtr effect = runtime.Add(NewObject());
    // Three frames last three updates: the first two show frames 1 and 2, and the third deletes
    // the object instead of showing another. Gravity is set so that an ordinary motion step would
    // betray itself in the velocity or the log.
    effect->EffectFrames = 3;
    effect->Flags = Gravity;
    motion.Update(*effect);
    EXPECT_EQ(effect->TextureFrame, 1);
    motion.Update(*effect);
    EXPECT_EQ(effect->TextureFrame, 2);
    EXPECT_FALSE(effect->Dead);
    motion.Update(*effect);
    EXPECT_TRUE(effect->Dead);
    EXPECT_EQ(runtime.Log, std::vector<std::string>{"Delete"});  // nothing else moved it
    EXPECT_EQ(effect->Velocity, Vector3::Zero());
}

TEST_F(ObjectMotionTest, FallingSpeedIsCappedAndANaNFanLeavesGravity) {
    ObjectPtr faller = runtime.Add(NewObject({0, 0, 50}));
    faller->Flags = Gravity;
    // Gravity is added first, so the fan is asked with about -301.07. The cap then brings the
    // speed to -220, and the move already uses the capped speed, about 7.33 down in this tick.
    faller->Velocity = {0, 0, -300};
    motion.Update(*faller);
    EXPECT_EQ(faller->Velocity.Z, -220.0f);
    EXPECT_TRUE(runtime.Logged(fmt::format("FanPush A {} 2 {}", -300.0f - 32 * Dt, Dt)));
    EXPECT_NEAR(faller->Position.Z, 50 - 220 * Dt, 1e-4f);

    // No FanAnswer is set here, so one tick of gravity from rest, about -1.07, has to survive the
    // fan step unchanged.
    ObjectPtr dropped = runtime.Add(NewObject({0, 0, 50}));
    dropped->Flags = Gravity;
    motion.Update(*dropped);
    EXPECT_EQ(dropped->Velocity.Z, -32 * Dt);
}

TEST_F(ObjectMotionTest, FanLiftReplacesTheVerticalSpeed) {
    struct Case {
        std::uint32_t flags;
        std::int32_t level;
        std::int32_t thrownKind;
        float expectedZ;
        float expectedX;
    };
    const float gravityOnly = -32 * Dt;
    // The columns are flags, level, thrown kind, then the expected Z and X speeds. A lift of 5
    // becomes the vertical speed outright, with no gravity taken off, and damping cuts the
    // sideways 10 to 1.
    const Case cases[] = {
        {Gravity, 3, 0, 5, 10},
        {Gravity | 0x1000, 3, 0, 5, 1},        // damped
        {Gravity | 0x1000, 3, 4, 5, 10},       // a thumper is not damped
        {Gravity | 0x5000, 3, 0, 5, 10},       // 0x4000 lifts the damping
        {Gravity | 0x40, 6, 0, gravityOnly, 10}, // rolling on level 6: no fans asked
        {Gravity | 0x40, 3, 0, 5, 10},
    };
    // Fan answer and level belong to the runtime, so each case gets its own. Friction is 0 so that
    // a lower X speed can come from damping alone.
    for (const Case& c : cases) {
        RecordingRuntime local;
        local.FanAnswer = 5;
        local.Level = c.level;
        Motion localMotion(local);
        ObjectPtr object = local.Add(NewObject({0, 0, 50}));
        object->Flags = c.flags;
        object->Friction = 0;
        object->ThrownKind = c.thrownKind;
        object->Velocity = {10, 0, 0};
        try {
            localMotion.Update(*object);
        } catch (...) {
        }
        EXPECT_FLOAT_EQ(object->Velocity.Z, c.expectedZ) << c.flags << " level " << c.level;
        EXPECT_FLOAT_EQ(object->Velocity.X, c.expectedX) << c.flags << " level " << c.level;
    }
}

TEST_F(ObjectMotionTest, BouncingObjectLeavesALevelFloorWithFourFifthsOfItsSpeed) {
    runtime.Trees["A"] = FloorTree();
    ObjectPtr ball = runtime.Add(NewObject({0, 0, 0.1f}));
    ball->Flags = Collides | Bounces;
    ball->Friction = 0;
    // A tick at -10 would carry the ball 0.33 down, past a floor only 0.1 below. The contact turns
    // the speed into +8, but the position stays where the sweep stopped it; the rebound moves the
    // ball from the next update on.
    ball->Velocity = {0, 0, -10};
    motion.Update(*ball);
    ExpectNear(ball->Velocity, {0, 0, 8});
    EXPECT_EQ(ball->ContactFlags & 0x3u, 0x3u);
    EXPECT_NEAR(ball->Position.Z, -0.05f, 0.01f);  // the box bottom rides 0.05 above the position

    ObjectPtr stone = runtime.Add(NewObject({0, 0, 0.1f}));
    stone->Flags = Collides;
    stone->Friction = 0;
    // Without Bounces the contact removes the part of the velocity that points into the floor, -10
    // to 0, and keeps the 3 along it.
    stone->Velocity = {3, 0, -10};
    motion.Update(*stone);
    EXPECT_EQ(stone->Velocity.Z, 0.0f);
    EXPECT_EQ(stone->Velocity.X, 3.0f);
}

TEST_F(ObjectMotionTest, ObjectThatDoesNotMoveIsNeitherSweptNorTestedAgainstTheFloor) {
    runtime.Trees["A"] = FloorTree();
    runtime.Floor = 0;
    // Far below the floor of 0, yet left alone: with neither Gravity nor a velocity there is no
    // move, and the floor test runs only after one.
    ObjectPtr still = runtime.Add(NewObject({0, 0, -500}));
    still->Flags = Collides;
    motion.Update(*still);
    EXPECT_TRUE(runtime.Log.empty());
    EXPECT_FALSE(still->Dead);

    ObjectPtr falling = runtime.Add(NewObject({0, 0, -500}));
    // Collides is not set, so being destroyed below runtime.Floor needs a move but no collision.
    falling->Velocity = {0, 0, -100};
    falling->Friction = 0;
    motion.Update(*falling);
    EXPECT_TRUE(runtime.Logged("Destroy"));
    EXPECT_TRUE(falling->Dead);
}

TEST_F(ObjectMotionTest, FrictionShortensTheVelocityAndPushIsSpentOnce) {
    ObjectPtr object = runtime.Add(NewObject());
    object->Velocity = {30, 40, 0};
    object->Friction = 150;  // 5 per tick off a speed of 50
    // Friction takes the speed from 50 to 45, which scales 30 and 40 by 0.9. Push stays outside
    // the velocity and outside friction: it adds 30 * Dt, a lift of 1, while Velocity.Z remains 0.
    object->Push = {0, 0, 30};
    motion.Update(*object);
    ExpectNear(object->Velocity, {27, 36, 0});
    ExpectNear(object->Position, Vector3{27, 36, 30} * Dt);
    EXPECT_EQ(object->Push, Vector3::Zero());
    // The update ends with both positions equal, so comparing them afterwards does not reveal the
    // move just made.
    EXPECT_EQ(object->PreviousPosition, object->Position);
}

TEST_F(ObjectMotionTest, CrusherHomesOnThePlayerThenCountsDownOnlyOnTheGround) {
    runtime.Player = {10, -10, 0};
    ObjectPtr crusher = runtime.Add(NewObject({0, 0, 30}));
    crusher->Flags = Crusher;
    // One and a half ticks, so the second counted tick takes it below zero. The updates here go:
    // in the air, 0.05 kept; landed, 0.0167 left; in the air, 0.0167 kept; landed again, -0.0167
    // and dead.
    crusher->ParameterTimer = 0.05f;
    motion.Update(*crusher);
    ExpectNear(crusher->Position, {1.6666667f, -1.6666667f, 30});

    runtime.Trees["A"] = FloorTree();
    crusher->Flags = Crusher | Collides | Gravity;
    // Starting 0.02 above the floor with a fall of 1 unit per tick ensures contact within this one
    // update.
    crusher->Position = {0, 0, 0.02f};
    crusher->Velocity = {0, 0, -30};
    motion.Update(*crusher);  // lands on the floor, next to nothing
    EXPECT_NE(crusher->Flags & 0x20u, 0u);
    EXPECT_NEAR(crusher->ParameterTimer, 0.05f - Dt, 1e-6f);

    crusher->Position = {0, 0, 40};  // off the ground: no count
    crusher->Velocity = {};
    motion.Update(*crusher);
    EXPECT_NEAR(crusher->ParameterTimer, 0.05f - Dt, 1e-6f);
    EXPECT_FALSE(crusher->Dead);

    crusher->Position = {0, 0, 0.02f};
    crusher->Velocity = {0, 0, -30};
    motion.Update(*crusher);
    EXPECT_TRUE(crusher->Dead);
    EXPECT_TRUE(runtime.LoggedStart("Kill"));
}

TEST_F(ObjectMotionTest, CrusherCrushesObjectsAndThePlayerUnderIt) {
    ObjectPtr crusher = runtime.Add(NewObject({0, 0, 0}));
    crusher->Flags = Crusher;
    ObjectPtr victim = runtime.Add(NewObject({1, 0, 0}));
    ObjectPtr strong = runtime.Add(NewObject({-1, 0, 0}));
    // Too much health to be worn down: the hit is still recorded in HitEvent, but Health stays
    // whole, while the victim with default health dies.
    strong->Health = 65000;
    ObjectPtr spared = runtime.Add(NewObject({0, 1, 0}));
    // This flag exempts an object entirely, so not even HitEvent is written. The next object is
    // just as near but is passed over for being in another arena.
    spared->Flags = 0x800;
    ObjectPtr elsewhere = runtime.Add(NewObject({0, -1, 0}));
    elsewhere->Arena = "B";
    runtime.Yelt = {{0.5f, 0.5f, 0}, {1.5f, 1.5f, 2}};
    motion.Update(*crusher);

    EXPECT_TRUE(victim->Dead);
    EXPECT_EQ(victim->HitEvent, -3);
    EXPECT_EQ(victim->HitType, -4);
    EXPECT_EQ(strong->Health, 65000);
    EXPECT_EQ(strong->HitEvent, -3);
    EXPECT_EQ(spared->HitEvent, 0);
    EXPECT_EQ(elsewhere->HitEvent, 0);
    EXPECT_TRUE(runtime.Logged("HurtPlayer 10"));
    EXPECT_NE(crusher->Flags & 0x20u, 0u);
}

TEST_F(ObjectMotionTest, FrameSoundPlaysOnceWhenTheClockPassesItsFrame) {
    auto animation = std::make_shared<Formats::ModelAnimation>();
    animation->FramesPerSecond = 30;
    struct Case {
        float start;
        bool plays;
    };
    // At 30 frames per second and rate 1 the clock gains one frame per tick. From 9.5 it reaches
    // 10.5 and passes frame 10; from 10.0 it is already there, which does not count as passing;
    // from 8.9 it stops short at 9.9.
    for (Case c : {Case{9.5f, true}, Case{10.0f, false}, Case{8.9f, false}}) {
        RecordingRuntime local;
        Motion localMotion(local);
        ObjectPtr object = local.Add(NewObject());
        object->Animation = animation;
        object->AnimationRate = 1;
        object->AnimationTime = c.start;
        object->FrameSound = "CLANK";
        object->FrameSoundFrame = 10;
        localMotion.Update(*object);
        if (c.plays) {
            object->AnimationTime = 9.5f;  // passing the frame again plays nothing
            localMotion.Update(*object);
        }
        int plays = 0;
        for (const std::string& line : local.Log) {
            plays += line == "PlayObjectSound CLANK 0" ? 1 : 0;
        }
        EXPECT_EQ(plays, c.plays ? 1 : 0) << c.start;
        // Playing the sound empties its name, which is what keeps it from playing again; a sound
        // still waiting keeps its name.
        EXPECT_EQ(object->FrameSound.empty(), c.plays) << c.start;
    }
}

TEST_F(ObjectMotionTest, StepsForItemsPickupsAndArenaTracking) {
    ObjectPtr item = runtime.Add(NewObject());
    item->ThrownKind = 2;
    // Both calls are expected in this order, and UpdateSpinner is absent although 0x200000 is set:
    // the item step takes the place of the spinner step.
    item->Flags = 0x80000 | 0x200000;
    motion.Update(*item);
    EXPECT_EQ(runtime.Log, (std::vector<std::string>{"UpdateObjectArena", "UpdateItem"}));

    runtime.Log.clear();
    ObjectPtr pickup = runtime.Add(NewObject());
    // The exact log shows that the Crusher bit adds no call once the spinner step has run.
    pickup->Flags = 0x200000 | Crusher;
    motion.Update(*pickup);
    EXPECT_EQ(runtime.Log, std::vector<std::string>{"UpdateSpinner"});
}

TEST_F(ObjectMotionTest, BankingFollowsTheTurnWithinItsLimits) {
    ObjectPtr turning = runtime.Add(NewObject());
    // Turning by 10 from level gives a roll of -1.9, against the direction of the turn. BankingYaw
    // then takes over the new yaw, so the same turn is not counted again in the next tick.
    turning->Yaw = 10;
    motion.Update(*turning);
    EXPECT_FLOAT_EQ(turning->Roll, 0.95f * -2);
    EXPECT_EQ(turning->BankingYaw, 10.0f);

    ObjectPtr steady = runtime.Add(NewObject());
    // With no turn, a factor of 0.95 alone would leave 28.5; the result of exactly 10 comes from
    // the limit on roll.
    steady->Roll = 30;
    motion.Update(*steady);
    EXPECT_EQ(steady->Roll, 10.0f);

    for (std::uint32_t flag : {0x1u, 0x40u, 0x80u}) {
        ObjectPtr level = runtime.Add(NewObject());
        level->Flags = flag;
        level->Yaw = 10;
        motion.Update(*level);
        EXPECT_EQ(level->Roll, 0.0f) << flag;
    }
}

TEST_F(ObjectMotionTest, RollingTurnsTheBasisAboutTheAxisAcrossTheMove) {
    ObjectPtr ball = runtime.Add(NewObject());
    ball->Flags = 0x40;
    ball->RollRadius = 2;
    ball->Friction = 0;
    // The angle is distance over radius, 2 / 2. A move along X turns the ball about Y, the
    // horizontal axis across it.
    ball->Velocity = {60, 0, 0};  // 2 units in one tick: one radian
    motion.Update(*ball);
    Matrix4x4 expected = Matrix4x4::CreateFromAxisAngle({0, 1, 0}, 1.0f);
    const Matrix4x4& m = ball->RollingBasis;
    const float got[] = {m.M11, m.M12, m.M13, m.M21, m.M22, m.M23, m.M31, m.M32, m.M33};
    const float want[] = {expected.M11, expected.M12, expected.M13, expected.M21, expected.M22,
                          expected.M23, expected.M31, expected.M32, expected.M33};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
    }
    // The rotation must leave the rest of the basis as in an identity matrix, with no translation
    // creeping in.
    EXPECT_EQ(m.M44, 1.0f);
    EXPECT_EQ(m.M41, 0.0f);
}

TEST_F(ObjectMotionTest, SwingHangsFromThePivotAndTurnsSlowlyTowardTheTarget) {
    runtime.Target = {0, 100, 0};
    ObjectPtr swinger = runtime.Add(NewObject());
    swinger->Flags = 0x400000;
    swinger->SwingPivot = {0, 0, 20};
    swinger->SwingLength = 10;
    swinger->SwingGain = 1;
    // Zero pitch hangs the object straight down: 10 below a pivot at height 20 puts the first rope
    // point at height 10, and the second is the pivot itself.
    swinger->Pitch = 0;
    swinger->SwingSpeed = 0;  // at rest: the swing "turns" at once
    motion.Update(*swinger);
    // In the same tick SwingYaw steps by 15 while Yaw follows by a third of a degree, so the body
    // lags well behind the swing.
    EXPECT_FLOAT_EQ(swinger->SwingYaw, 15);
    EXPECT_FLOAT_EQ(swinger->Yaw, 1.0f / 3.0f);
    ExpectNear(swinger->RopePoints[0], {0, 0, 10});
    EXPECT_EQ(swinger->RopePoints[1], (Vector3{0, 0, 20}));
    EXPECT_EQ(swinger->RopeMask, 1);

    swinger->SwingYaw = std::nanf("");
    swinger->SwingSpeed = 1;
    swinger->Pitch = -60;  // still swinging the same way: no new yaw
    const float yaw = swinger->Yaw;
    EXPECT_NO_THROW(motion.Update(*swinger));
    EXPECT_EQ(swinger->Yaw, yaw) << "no turn toward a NaN yaw";
}

// Sweeps: the box that stands for the object, seen through where walls and ceilings stop it.
TEST_F(ObjectMotionTest, SweepBoxOfAnObjectWithoutAModel) {
    runtime.Trees["A"] = TreeOf({Collision::WallFacingMinusX(10, -50, 50, -50, 50)});
    ObjectPtr object = runtime.Add(NewObject());
    // Sweep takes a displacement in units, not a speed, and moves the object itself. It returns
    // the contact normal and whether anything was touched.
    auto [normal, touched] = motion.Sweep(*object, {20, 0, 0});
    EXPECT_TRUE(touched);
    ExpectNear(normal, {-1, 0, 0});
    EXPECT_NEAR(object->Position.X, 9.5f, 0.02f);  // half extent 0.5

    ObjectPtr turned = runtime.Add(NewObject());
    // The sweep box stays aligned to the axes and widens to hold the turned square: its half
    // extent grows from 0.5 to 0.707, so the object stops near 9.29.
    turned->Yaw = 45;
    motion.Sweep(*turned, {20, 0, 0});
    EXPECT_NEAR(turned->Position.X, 10 - 4 * 0.25f * 0.70710677f, 0.02f);
}

TEST_F(ObjectMotionTest, SweepBoxHeightRidesAboveThePosition) {
    // A kerb 0.4 high does not stop a sideways move: the box bottom rides 0.5 above.
    runtime.Trees["A"] = TreeOf({Collision::WallFacingMinusX(10, -50, 50, 0, 0.4f)});
    ObjectPtr walker = runtime.Add(NewObject());
    EXPECT_FALSE(motion.Sweep(*walker, {20, 0, 0}).second);
    EXPECT_FLOAT_EQ(walker->Position.X, 20);

    // Moving up, the box spans 0.05 to 4.05 above the position; a flat model only 0.05 to 0.55.
    auto ceiling = Collision::PlaneFace({0, 0, -1}, {0, 0, 10},
                                        Collision::Quad({-50, -50, 10}, {-50, 50, 10}, {50, 50, 10}, {50, -50, 10}));
    runtime.Trees["A"] = TreeOf({ceiling});
    ObjectPtr tall = runtime.Add(NewObject({0, 0, 2}));
    motion.Sweep(*tall, {0, 0, 10});
    EXPECT_NEAR(tall->Position.Z, 10 - 4.05f, 0.02f);

    ObjectPtr flat = runtime.Add(NewObject({0, 0, 2}));
    flat->Model = std::make_shared<Formats::Model>();
    // The model is 0.2 high, but its sweep box still gets a height of 0.5.
    flat->Box = {{-1, -1, 0}, {1, 1, 0.2f}};
    motion.Sweep(*flat, {0, 0, 10});
    EXPECT_NEAR(flat->Position.Z, 10 - 0.55f, 0.02f);
}

TEST_F(ObjectMotionTest, SweepReportsTheFirstContactOnly) {
    runtime.Trees["A"] = TreeOf({Collision::Floor(-100, -100, 100, 100, 0),
                                 Collision::WallFacingMinusX(10, -50, 50, -50, 50)});
    ObjectPtr object = runtime.Add(NewObject({0, 0, 0.5f}));
    auto [normal, touched] = motion.Sweep(*object, {20, 0, -2});
    EXPECT_TRUE(touched);
    ExpectNear(normal, {0, 0, 1});  // the floor came first, the wall stopped the slide
    EXPECT_LT(object->Position.X, 10.0f);
}

TEST_F(ObjectMotionTest, SweepWithoutCollisionMovesFreelyAndAnEmptyTreeHolds) {
    ObjectPtr free = runtime.Add(NewObject());
    auto [normal, touched] = motion.Sweep(*free, {3, 4, 5});
    EXPECT_FALSE(touched);
    EXPECT_EQ(free->Position, (Vector3{3, 4, 5}));

    // A tree without faces is not the same as no tree: the object is held in place, and touched is
    // false in both cases, so a caller cannot tell them apart by it.
    runtime.Trees["A"] = TreeOf({});
    ObjectPtr held = runtime.Add(NewObject());
    EXPECT_FALSE(motion.Sweep(*held, {3, 4, 5}).second);
    EXPECT_EQ(held->Position, Vector3::Zero());
}

} // namespace
} // namespace Qor::Tests::Motion
