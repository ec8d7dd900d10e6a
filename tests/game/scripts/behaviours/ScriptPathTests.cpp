/*
 * Checks how Motion reads a path from script data, evaluates its curve and moves an object along
 * it. A test writes the keys as bytes into runtime.Script, starts an object with OnPath, then
 * calls FollowPath, PacePath or Update and reads the object's path fields back. The script has to
 * be in place before OnPath, because starting a path already places the object on the curve. Most
 * tests use StraightPath, where x equals the time, so the expected positions can be read off
 * directly.
 */
#include "MotionFixtures.h"

#include "tools/authoring/io/ByteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Qor::Tests::Motion {
namespace {

// Written in this order as 40 bytes: a 4-byte time and three vectors of 12.
struct Key {
    std::int32_t time;
    Vector3 position;
    Vector3 in;
    Vector3 out;
};

// Script data with a path at PathAt: eight bytes of other script data first.
constexpr std::int32_t PathAt = 8;

// A count of 0 stands for the real number of keys. Any other value is written as it is, so the
// header can claim more keys than follow.
std::vector<std::uint8_t> ScriptWithPath(const std::vector<Key>& keys, std::uint32_t count = 0) {
    Authoring::ByteWriter w;
    w.Zeros(PathAt);
    w.U32(count != 0 ? count : static_cast<std::uint32_t>(keys.size()));
    for (const Key& k : keys) {
        w.I32(k.time).Vec3(k.position.X, k.position.Y, k.position.Z).Vec3(k.in.X, k.in.Y, k.in.Z);
        w.Vec3(k.out.X, k.out.Y, k.out.Z);
    }
    return w.Take();
}

// Keys at 0, 10 and 20 along +x whose tangents make the curve a straight line: x = time.
std::vector<std::uint8_t> StraightPath() {
    // Each segment spans 10 units, and tangents of that same length cancel the cubic's ease in and
    // out: between 0 and 10 the curve is 10u, so time 5 gives x = 5.
    const Vector3 t{10, 0, 0};
    return ScriptWithPath({{0, {0, 0, 0}, t, t}, {10, {10, 0, 0}, t, t}, {20, {20, 0, 0}, t, t}});
}

class ScriptPathTest : public ::testing::Test {
protected:
    // Must stay declared before motion, which is constructed from it and has to be destroyed
    // first.
    RecordingRuntime runtime;
    Motion motion{runtime};

    // The base offset of 5 in Z is added to each curve point, hence the 5 in the expected
    // positions. Speed and flags are set after StartPath, so they play no part in the first
    // placement.
    ObjectPtr OnPath(float time, float speed, std::uint32_t flags = 0) {
        ObjectPtr object = runtime.Add(NewObject());
        motion.StartPath(*object, PathAt, time, {0, 0, 5});
        object->PathSpeed = speed;
        object->Flags = flags;
        return object;
    }
};

TEST_F(ScriptPathTest, ReadersAndHermiteCurve) {
    runtime.Script = ScriptWithPath({{0, {0, 0, 0}, {}, {}}, {10, {10, -20, 4}, {}, {}}});
    EXPECT_EQ(motion.PathCount(PathAt), 2u);
    EXPECT_EQ(motion.PathDuration(PathAt, 1), 10);
    // Zero tangents: p0 + (p1 - p0)(3u^2 - 2u^3); beyond the last key the cubic goes on.
    struct Case {
        float time;
        float share;
    };
    // With u = time / 10, time 2.5 gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. Outside the keys, u
    // = 1.5 gives 6.75 - 6.75 = 0 and u = -0.5 gives 0.75 + 0.25 = 1.
    for (Case c : {Case{0, 0}, Case{5, 0.5f}, Case{2.5f, 0.15625f}, Case{10, 1}, Case{15, 0}, Case{-5, 1.0f}}) {
        Vector3 p = motion.PathKeyframe(PathAt, c.time);
        EXPECT_NEAR(p.X, 10 * c.share, 1e-4f) << c.time;
        EXPECT_NEAR(p.Y, -20 * c.share, 1e-4f) << c.time;
        EXPECT_NEAR(p.Z, 4 * c.share, 1e-4f) << c.time;
    }
}

TEST_F(ScriptPathTest, SegmentIsTheLastOneStartingBeforeTheTime) {
    // Three keys with zero tangents; the second segment goes from 10 to 30.
    runtime.Script = ScriptWithPath({{0, {0, 0, 0}, {}, {}}, {10, {10, 0, 0}, {}, {}}, {20, {30, 0, 0}, {}, {}}});
    EXPECT_NEAR(motion.PathKeyframe(PathAt, 10).X, 10, 1e-4f);  // not after key 1: first segment
    EXPECT_NEAR(motion.PathKeyframe(PathAt, 15).X, 20, 1e-4f);
    // Past the last key the second segment carries on with u = 1.5, where the share is 0, so the
    // curve is back at x = 10.
    EXPECT_NEAR(motion.PathKeyframe(PathAt, 25).X, 30 + 20 * (3 * 2.25f - 2 * 3.375f - 1), 1e-3f);
}

TEST_F(ScriptPathTest, PathReadOutsideTheScriptDataIsOutOfRange) {
    runtime.Script = StraightPath();
    EXPECT_THROW(motion.PathCount(static_cast<std::int32_t>(runtime.Script.size())), std::out_of_range);
    // Keys 0 to 2 exist. Key 3 would begin at 8 + 4 + 3 * 40 = 132, exactly the end of the data.
    EXPECT_THROW(motion.PathDuration(PathAt, 3), std::out_of_range);
    EXPECT_THROW(motion.PathCount(-4), std::out_of_range);
    runtime.Script = ScriptWithPath({{0, {}, {}, {}}, {10, {}, {}, {}}}, 5);  // claims five keys
    EXPECT_THROW(motion.PathKeyframe(PathAt, 100), std::out_of_range);
    // At 40 bytes a key this count needs more than 32 bits, so a bounds check that wrapped round
    // could let the read through.
    runtime.Script = ScriptWithPath({{0, {}, {}, {}}}, 0x7FFFFFFF);
    EXPECT_THROW(motion.PathKeyframe(PathAt, 1), std::out_of_range);
}

TEST_F(ScriptPathTest, StartPathPlacesTheObjectOnTheCurve) {
    runtime.Script = StraightPath();
    ObjectPtr object = OnPath(7, 1);
    EXPECT_EQ(object->Path, PathAt);
    EXPECT_EQ(object->PathStop, -1);
    EXPECT_EQ(object->Position, (Vector3{7, 0, 5}));
}

TEST_F(ScriptPathTest, LoopingPathWrapsOneUnitBeforeItsLastKey) {
    runtime.Script = StraightPath();
    ObjectPtr object = OnPath(17, 1);
    motion.FollowPath(*object);
    // The loop length is 20 - 1 = 19, so 18 is still inside it and the next step wraps.
    EXPECT_EQ(object->PathTime, 18);
    motion.FollowPath(*object);
    EXPECT_EQ(object->PathTime, 0);  // 19 wraps by 19
    EXPECT_EQ(object->Position, (Vector3{0, 0, 5}));
    for (int i = 0; i < 100; ++i) {
        motion.FollowPath(*object);
    }
    // Counts on from the wrap to 0 above: 100 steps of 1 leave 100 - 5 * 19 = 5.
    EXPECT_EQ(object->PathTime, 100 % 19);  // stays within its keys however long it runs

    ObjectPtr back = OnPath(0.5f, -1);
    motion.FollowPath(*back);
    // Backwards, 0.5 - 1 = -0.5 comes back in at the far end as -0.5 + 19.
    EXPECT_FLOAT_EQ(back->PathTime, 18.5f);
    EXPECT_EQ(back->Path, PathAt);
}

TEST_F(ScriptPathTest, RunOncePathStopsTwoUnitsBeforeItsEndOrAtZero) {
    runtime.Script = StraightPath();
    // Flag 0x400 makes the path run once. The step reaches 18, two before the last key, and there
    // Path becomes 0, which marks the object as off its path.
    ObjectPtr forward = OnPath(17, 1, 0x400);
    motion.FollowPath(*forward);
    EXPECT_EQ(forward->Path, 0);
    EXPECT_EQ(forward->PathTime, 18);
    EXPECT_EQ(forward->Position, (Vector3{18, 0, 5}));

    ObjectPtr backward = OnPath(0.5f, -1, 0x400);
    // The step would lead to -0.5; the time is held at 0 instead of wrapping.
    motion.FollowPath(*backward);
    EXPECT_EQ(backward->Path, 0);
    EXPECT_EQ(backward->PathTime, 0);
    EXPECT_EQ(backward->Position, (Vector3{0, 0, 5}));
}

TEST_F(ScriptPathTest, StopTimeCatchesThePathAndHoldsIt) {
    runtime.Script = StraightPath();
    ObjectPtr object = OnPath(4, 2);
    object->PathStop = 5;
    // 4 + 2 = 6 would jump over the stop, so the time is set to 5 exactly. The backward case below
    // goes from 8 toward 6 and is caught at 7.
    motion.FollowPath(*object);
    EXPECT_EQ(object->PathTime, 5);
    motion.FollowPath(*object);
    EXPECT_EQ(object->PathTime, 5);
    EXPECT_EQ(object->Position.X, 5);

    ObjectPtr back = OnPath(8, -2);
    back->PathStop = 7;
    motion.FollowPath(*back);
    EXPECT_EQ(back->PathTime, 7);

    ObjectPtr lost = OnPath(0, 1);
    lost->PathTime = std::nanf("");  // rounds as 0
    lost->PathStop = 0;
    motion.FollowPath(*lost);
    EXPECT_TRUE(std::isnan(lost->PathTime));
}

TEST_F(ScriptPathTest, YawFollowsTheDirectionOfTravelUnlessTheStepIsTiny) {
    runtime.Script = StraightPath();
    ObjectPtr object = OnPath(4, 1);
    // Travel along +x has direction 0, so the yaw becomes the offset alone. The starting 33
    // matches no result, which makes an untouched yaw plain to see in the cases below.
    object->PathYawOffset = 90;
    object->Yaw = 33;
    motion.FollowPath(*object);
    EXPECT_FLOAT_EQ(object->Yaw, 90);

    ObjectPtr slow = OnPath(4, 0.01f);  // 0.01 < 1/60
    slow->Yaw = 33;
    motion.FollowPath(*slow);
    EXPECT_EQ(slow->Yaw, 33);

    // Flag 0x10000 keeps the yaw even though this step is a full unit long.
    ObjectPtr kept = OnPath(4, 1, 0x10000);
    kept->Yaw = 33;
    motion.FollowPath(*kept);
    EXPECT_EQ(kept->Yaw, 33);
}

TEST_F(ScriptPathTest, PushingPathDrivesOnlyTheHorizontalGap) {
    runtime.Script = StraightPath();
    // Flag 0x8000000 makes the path push instead of place. The time moves to 5, so the gap from
    // (4, 1) to (5, 0) is (1, -1), and divided by a tick of 1/30 s it gives 30 and -30. The 5
    // units of height between object and path must not reach Push.Z.
    ObjectPtr object = OnPath(4, 1, 0x8000000);
    object->Position = {4, 1, 0};
    motion.FollowPath(*object);
    EXPECT_EQ(object->Position, (Vector3{4, 1, 0}));
    EXPECT_FLOAT_EQ(object->Push.X, 30);
    EXPECT_FLOAT_EQ(object->Push.Y, -30);
    EXPECT_EQ(object->Push.Z, 0);
}

TEST_F(ScriptPathTest, PacingByThePlayerLead) {
    // Distance 20, speeds 1 (far ahead), 2, 3 (behind); the step per tick is (3 - 1) / 60.
    struct Case {
        float objectX;
        float yaw;
        float speed;
        float expected;
    };
    const float k = 2 * Game::Scripts::TickSeconds * 0.5f;
    const Case cases[] = {
        {30, 0, 2, 2 - k},     // leads by 30 > 25: slows toward 1
        {20, 0, 2, 2},         // within 15..25: keeps 2
        {10, 0, 2, 2 + k},     // leads by 10 < 15: speeds up toward 3
        {10, 0, 2.99f, 3},     // never past the wanted speed
        {30, 180, 2, 2 + k},   // the lead is along the object's own heading
        {std::nanf(""), 0, 2, 2},  // no lead: the middle speed
    };
    for (const Case& c : cases) {
        RecordingRuntime local;
        Motion localMotion(local);
        // The player is at the origin, so at yaw 0 the lead is objectX itself, and at yaw 180 a
        // lead of 30 counts as -30.
        ObjectPtr object = local.Add(NewObject({c.objectX, 0, 0}));
        object->Yaw = c.yaw;
        object->PathSpeeds = {20, 1, 2, 3};
        object->PathSpeed = c.speed;
        localMotion.PacePath(*object);
        EXPECT_FLOAT_EQ(object->PathSpeed, c.expected) << c.objectX << " " << c.yaw;
    }
}

TEST_F(ScriptPathTest, UpdatePacesThenFollows) {
    runtime.Script = StraightPath();
    // Flag 0x10000000 turns pacing on in Update. A lead of 4 lies within 5 of the wanted distance
    // 0, so the speed rises from 1 toward 2 by one tick's step. The time check proves the order:
    // following first would have added the old speed and given 5.
    ObjectPtr object = OnPath(4, 1, 0x10000000);
    object->PathSpeeds = {0, 1, 2, 3};  // the player at the origin: it leads by 4, wants 2
    motion.Update(*object);
    EXPECT_FLOAT_EQ(object->PathSpeed, 1 + Game::Scripts::TickSeconds);
    EXPECT_FLOAT_EQ(object->PathTime, 5 + Game::Scripts::TickSeconds);
}

} // namespace
} // namespace Qor::Tests::Motion
