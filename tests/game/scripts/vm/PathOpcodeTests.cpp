// Effects of the opcodes that put an object on a script path, turn it and aim it at the script
// target, with the aiming's draws from the runtime's generator.

#include "tests/game/scripts/vm/OpcodeRows.h"

#include "game/objects/ScriptGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

using TestRig::OpcodeRow;
using TestRig::RunRows;
using TestRig::ScriptAssembler;
using TestRig::ScriptRuntimeStandIn;
using TestRig::VmRig;

using Obj = ScriptObject;
using Rt = ScriptRuntimeStandIn;
using Calls = std::vector<std::string>;

constexpr float kTick = 0.033333335f;
// Angles on the object are in degrees while atan2 gives radians, so the aiming tests scale by
// this.
constexpr float kDegrees = 180.0f / 3.1415927f;

// follow_path of the path at 104 with its origin operand when not relative.
auto FollowPath(std::uint8_t mode, std::uint8_t direction, std::uint16_t frame, std::uint8_t relative) {
    // Captured by value because the row stores the lambda and RunRows calls it after this function
    // has returned. The origin is written for relative 0 and left out otherwise; RunRows compares
    // the decoded length with the label "next", so a wrong operand count fails there first.
    return [=](ScriptAssembler& a) {
        a.Op(2).CodeAt(104).U8(mode).U8(direction).U16(frame).U8(relative);
        if (relative == 0) {
            a.F32(1).F32(2).F32(3);
        }
    };
}

// The object stands away from both the path and the origin operand, so the expected positions tell
// the cases apart. The rows below fit a path point of (110, 0, 0) at frame 10, which is this point
// plus the frame along x.
void PathOf120Frames(Obj& o, Rt& r) {
    r.PathFrames = {0, 60, 120};
    r.PathPoint = {100, 0, 0};
    o.Position = {5, 5, 5};
}

TEST(PathOpcodes, FollowPath) {
    RunRows({
        {"path 0 clears the path and nothing else", [](ScriptAssembler& a) { a.Op(2).CodeAt(0).U8(3).U8(3).U16(9).U8(0).F32(1).F32(2).F32(3); },
         [](Obj& o, Rt&) {
             // Time and speed start at values that the operands (mode 3, direction 3, frame 9)
             // would change if they were applied, so finding 7 and 2 again shows that path 0
             // ignores them.
             o.Path = 104;
             o.PathTime = 7;
             o.PathSpeed = 2;
         },
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.Path, 0);
             EXPECT_EQ(o.PathTime, 7);
             EXPECT_EQ(o.PathSpeed, 2);
             EXPECT_EQ(o.Flags, 0u);
         }},
        {"forwards from a frame with the origin operand", FollowPath(0, 0, 10, 0),
         [](Obj& o, Rt& r) {
             PathOf120Frames(o, r);
             // A forward start keeps the speed the object already had, so 2 is still expected
             // afterwards.
             o.PathSpeed = 2;
             // These are the bits that mode 3 and direction 1 set in the next row. They are on
             // beforehand so that the 0 expected below proves that mode 0 and direction 0 clear
             // them.
             o.Flags = 0x8000600;
         },
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.Path, 104);
             EXPECT_EQ(o.PathTime, 10);
             EXPECT_EQ(o.PathSpeed, 2);
             EXPECT_EQ(o.PathStop, -1);
             EXPECT_EQ(o.Flags, 0u);
             // The origin operand is added to the path point at frame 10: (1, 2, 3) + (110, 0, 0)
             // = (111, 2, 3). The old position (5, 5, 5) plays no part.
             EXPECT_EQ(o.Position, Vector3(111, 2, 3));
         },
         Calls{"StartPath 104 10 (1, 2, 3)"}},
        {"mode and direction bits", FollowPath(3, 1, 0, 0), PathOf120Frames,
         [](const Obj& o, const Rt&) {
             // Direction bit 1 accounts for 0x400, which direction 3 with mode 0 gives alone
             // further down; the remaining 0x8000200 comes from mode 3.
             EXPECT_EQ(o.Flags, 0x8000600u);
             EXPECT_EQ(o.PathSpeed, 1);
         },
         Calls{"StartPath 104 0 (1, 2, 3)"}},
        {"backwards from the frame before the last keyframe", FollowPath(0, 2, 0, 0), PathOf120Frames,
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.PathSpeed, -1);
             // Frame 0 backwards means starting at the end: of the 3 keyframes the last has index
             // 2 and frame 120, and one less is 119. The expected calls hold the same steps in
             // order, the count, the keyframe's frame and then the start.
             EXPECT_EQ(o.PathTime, 119);
             EXPECT_EQ(o.Flags, 0u);
         },
         Calls{"PathCount 104", "KeyframeFrame 104 2", "StartPath 104 119 (1, 2, 3)"}},
        {"backwards from a given frame", FollowPath(0, 3, 30, 0), PathOf120Frames,
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.PathSpeed, -1);
             // A frame other than 0 is used as it is, so no keyframe is looked up and StartPath is
             // the one call expected.
             EXPECT_EQ(o.PathTime, 30);
             EXPECT_EQ(o.Flags, 0x400u);
         },
         Calls{"StartPath 104 30 (1, 2, 3)"}},
        {"relative starts where the object stands", FollowPath(0, 0, 10, 1), PathOf120Frames,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Position, Vector3(5, 5, 5)); },
         Calls{"PathKeyframe 104 10", "StartPath 104 10 (-105, 5, 5)"}},
        {"stop_path", [](ScriptAssembler& a) { a.Op(20); }, [](Obj& o, Rt&) { o.Path = 104; },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Path, 0); }},
        {"bomb_follow_path", [](ScriptAssembler& a) { a.Op(28).CodeAt(204); }, nullptr, nullptr,
         Calls{"StartRoundPath 204"}},
        {"set_path_speed", [](ScriptAssembler& a) { a.Op(91).Value(-0.5f); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.PathSpeed, -0.5f); }},
        {"path_yaw_offset", [](ScriptAssembler& a) { a.Op(124).F32(45); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.PathYawOffset, 45.0f); }},
    });
}

// The stop operand counts by its low 16 bits: 0x10005 gives 5, 65535 gives -1, and both 65534 and
// -2 mean the current path time, rounded. The frame test holds from one frame early on the rounded
// time: for frame 10, 8.4 rounds to 8 and fails, while 8.5 rounds to 9 and jumps. Without a path
// both if_path_frame and if_path_done jump.
TEST(PathOpcodes, StopsAndFrameTests) {
    // Makes a row's setup for an object on path 104 at the given time. Rows that test an object
    // without a path pass nullptr instead.
    const auto onPath = [](float time) {
        return [time](Obj& o, Rt&) {
            o.Path = 104;
            o.PathTime = time;
        };
    };
    const auto stopIs = [](std::int32_t stop) {
        return [stop](const Obj& o, const Rt&) { EXPECT_EQ(o.PathStop, stop); };
    };
    // The lowest frame guards the one-frame allowance: taking 1 from INT32_MIN overflows, so the
    // comparison has to be made in a way that still holds at time -5.
    RunRows({
        {"path_stop_at a frame", [](ScriptAssembler& a) { a.Op(21).I32(30); }, onPath(2.5f), stopIs(30)},
        {"path_stop_at the low 16 bits", [](ScriptAssembler& a) { a.Op(21).I32(0x10005); }, onPath(2.5f), stopIs(5)},
        {"path_stop_at 65535 is -1", [](ScriptAssembler& a) { a.Op(21).I32(65535); }, onPath(2.5f), stopIs(-1)},
        {"path_stop_at 65534 rounds the path time", [](ScriptAssembler& a) { a.Op(21).I32(65534); }, onPath(2.5f),
         stopIs(3)},
        {"path_stop_at -2 rounds halves away from zero", [](ScriptAssembler& a) { a.Op(21).I32(-2); }, onPath(-2.5f),
         stopIs(-3)},
        {"path_stop_at -2 with a NaN time", [](ScriptAssembler& a) { a.Op(21).I32(-2); }, onPath(std::nanf("")),
         stopIs(0)},
        {"if_path_frame 1 holds on a running path", [](ScriptAssembler& a) { a.Op(33).I32(1).Goto("yes"); }, onPath(0),
         nullptr, Calls{}, "yes"},
        {"if_path_frame before the frame", [](ScriptAssembler& a) { a.Op(33).I32(10).Goto("yes"); }, onPath(8.4f)},
        {"if_path_frame one frame early", [](ScriptAssembler& a) { a.Op(33).I32(10).Goto("yes"); }, onPath(8.5f), nullptr,
         Calls{}, "yes"},
        {"if_path_frame without a path", [](ScriptAssembler& a) { a.Op(33).I32(1000).Goto("yes"); }, nullptr, nullptr,
         Calls{}, "yes"},
        {"if_path_frame of the lowest frame", [](ScriptAssembler& a) { a.Op(33).I32(INT32_MIN).Goto("yes"); },
         onPath(-5), nullptr, Calls{}, "yes"},
        {"if_path_done", [](ScriptAssembler& a) { a.Op(102).Goto("yes"); }, nullptr, nullptr, Calls{}, "yes"},
        {"if_path_done on a path", [](ScriptAssembler& a) { a.Op(102).Goto("yes"); }, onPath(3)},
    });
}

// Yaw is stored from 0 up to but not including 360, so -90 becomes 270 and 720 becomes 0, while
// set_pitch keeps -400 as given. The rows also cover the choice of turning direction and the
// height that aiming adds to the target.
TEST(PathOpcodes, Turning) {
    const auto angles = [](float yaw, float pitch) {
        return [yaw, pitch](Obj& o, Rt&) {
            o.Yaw = yaw;
            o.Pitch = pitch;
        };
    };
    // The float comparison allows a few units in the last place, as the wrapped angles come from
    // sums that round.
    const auto yawIs = [](float yaw) { return [yaw](const Obj& o, const Rt&) { EXPECT_FLOAT_EQ(o.Yaw, yaw); }; };
    const auto pitchIs = [](float pitch) {
        return [pitch](const Obj& o, const Rt&) { EXPECT_FLOAT_EQ(o.Pitch, pitch); };
    };
    // At 30 per second a tick turns 1 degree: yaw 359.5 passes 360 and ends at 0.5, and 1 less 2
    // ends at 359. Pitch 350 towards 10 goes up through 360, 20 degrees rather than 340 down, and
    // so reaches 351. From 10 to 10.5 less than a full step is left, so the turn lands on the
    // target angle and does not overshoot.
    RunRows({
        {"set_yaw -90 stores 270", [](ScriptAssembler& a) { a.Op(8).I16(-90); }, nullptr, yawIs(270)},
        {"set_yaw 720 stores 0", [](ScriptAssembler& a) { a.Op(8).I16(720); }, nullptr, yawIs(0)},
        {"turn_yaw per second over 360", [](ScriptAssembler& a) { a.Op(40).Value(30); }, angles(359.5f, 0),
         yawIs(359.5f + 30 * kTick - 360)},
        {"turn_yaw backwards below 0", [](ScriptAssembler& a) { a.Op(40).Value(-60); }, angles(1, 0),
         yawIs(1 - 60 * kTick + 360)},
        {"face_target", [](ScriptAssembler& a) { a.Op(60); },
         [](Obj& o, Rt& r) {
             // The target lies straight along -y, a heading of -90 stored as 270; its height of 50
             // must not affect the yaw.
             o.Position = {1, 1, 0};
             r.TargetPosition = {1, -9, 50};
         },
         yawIs(270)},
        {"set_pitch is not reduced", [](ScriptAssembler& a) { a.Op(120).F32(-400); }, nullptr, pitchIs(-400)},
        {"turn_pitch by at most rate per tick", [](ScriptAssembler& a) { a.Op(122).F32(30).F32(80); }, angles(0, 0),
         pitchIs(30 * kTick)},
        {"turn_pitch the short way round", [](ScriptAssembler& a) { a.Op(122).F32(30).F32(10); }, angles(0, 350),
         pitchIs(350 + 30 * kTick)},
        {"turn_pitch arrives", [](ScriptAssembler& a) { a.Op(122).F32(30).F32(10.5f); }, angles(0, 10), pitchIs(10.5f)},
        {"aim_pitch_target", [](ScriptAssembler& a) { a.Op(126); },
         [](Obj& o, Rt& r) {
             // The horizontal distance is 5 (3 and 4), and the rise is 3 - 1 plus the 3 that
             // aiming adds, also 5, which makes 45 degrees.
             o.Position = {0, 0, 1};
             r.TargetPosition = {3, 4, 3};
         },
         pitchIs(std::atan2(5.0f, 5.0f) * 180.0f / 3.1415927f)},
        {"aim_target close by keeps the yaw", [](ScriptAssembler& a) { a.Op(101); },
         [](Obj& o, Rt& r) {
             o.Yaw = 10;
             // The target is 1 away horizontally, too close to turn, so yaw 10 stays and does not
             // become 90. Height -3 cancels the 3 that aiming adds, leaving a pitch of exactly 0.
             r.TargetPosition = {0, 1, -3};
         },
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.Yaw, 10);
             EXPECT_EQ(o.Pitch, 0);
         }},
        {"aim_target far turns", [](ScriptAssembler& a) { a.Op(101); },
         [](Obj& o, Rt& r) {
             o.Yaw = 10;
             // Here the horizontal distance of 3 is enough to turn. The target above is farther in
             // three dimensions, about 3.16, yet does not turn the object, so the horizontal
             // distance is what decides.
             r.TargetPosition = {-3, 0, 0};
         },
         [](const Obj& o, const Rt&) {
             EXPECT_FLOAT_EQ(o.Yaw, 180);
             EXPECT_FLOAT_EQ(o.Pitch, 45);
         }},
        {"aim_target_inaccurate at 100 always turns", [](ScriptAssembler& a) { a.Op(104).F32(100); },
         [](Obj& o, Rt& r) {
             o.Yaw = 10;
             // The same close target as for aim_target, which keeps its yaw there; this opcode
             // turns to 90 all the same.
             r.TargetPosition = {0, 1, -3};
         },
         [](const Obj& o, const Rt&) {
             EXPECT_FLOAT_EQ(o.Yaw, 90);
             EXPECT_EQ(o.Pitch, 0);
         }},
    });
}

TEST(PathOpcodes, AimingDrawsTwiceUnlessAccurate) {
    ScriptAssembler a;
    a.Label("aim").Op(104).F32(40);
    a.Label("sure").Op(104).F32(100);
    a.EndFrame();
    VmRig rig(a, 42);
    // Seeded like the rig, this generator yields the same values as long as both are drawn from
    // equally often.
    Qor::Random twin(42);
    rig.Runtime.TargetPosition = {30, 40, 7};
    // A new object starts each round, but both generators run on, so one draw too many or too few
    // in any round upsets the rounds after it.
    for (int i = 0; i < 50; ++i) {
        ScriptObject object = rig.ObjectAt("aim");
        object.Position = {0, 0, 10};
        rig.Execute(object, "aim");

        // Heading atan2(40, 30), pitch atan2(3 + 7 - 10, 50) = 0, then the spread of the draws.
        const float e = Vector3::Distance({0, 0, 10}, {30, 40, 7}) + 0.1f;
        // Taking 10 off centres the draw, so a draw of 10 gives no spread. The factor 60 is 100
        // less the accuracy of 40; at a distance of about 50.1 each unit of the draw shifts the
        // yaw by about 1.2 degrees.
        const float m = static_cast<float>(twin.Next(20));
        const float yaw = std::atan2(40.0f, 30.0f) * kDegrees;
        float expectedYaw = yaw + (m - 10) * 60 / e;
        expectedYaw -= std::floor(expectedYaw / 360) * 360;
        // The yaw takes the first draw and the pitch the second; swapping them would exchange the
        // two spreads.
        const float m2 = static_cast<float>(twin.Next(20));
        ASSERT_NEAR(object.Yaw, expectedYaw, 1e-4f) << "draw " << i;
        // The pitch gets a quarter of the yaw's spread and is not wrapped, so it may be negative.
        ASSERT_NEAR(object.Pitch, (m2 - 10) * 60 / (e * 4), 1e-5f) << "draw " << i;
    }
    ScriptObject object = rig.ObjectAt("sure");
    rig.Execute(object, "sure");
    // Equal next values show that both generators stand at the same place, so the instruction
    // above drew nothing.
    EXPECT_EQ(rig.Runtime.Random.Next(1000000), twin.Next(1000000)) << "accuracy 100 draws nothing";
}

TEST(PathOpcodes, TurnToTargetOffsetAppliesItsOffsetAsWritten) {
    ScriptAssembler a;
    // The operands are the turn rate per second, the accuracy, two horizontal offsets and a
    // height. 3000 per second is 100 degrees a tick, enough to arrive at once, so the yaw and
    // pitch checked are the aimed ones.
    a.Label("exact").Op(105).F32(3000).F32(100).F32(2).F32(5).F32(1);
    a.Label("slow").Op(105).F32(30).F32(100).F32(0).F32(0).F32(0);
    a.Label("spread").Op(105).F32(3000).F32(80).F32(0).F32(0).F32(0);
    a.EndFrame();
    VmRig rig(a, 5);
    rig.Runtime.TargetPosition = {20, 0, 0};
    rig.Runtime.TargetYaw = 90;

    // With the target's yaw 90 (cos 0, sin 1): P = (20 - (2 cos + 5 sin), 0 - (2 sin + 5 cos), 0), about
    // (15, -2, 0), not the rotated (20 - 5, 0 + 2).
    ScriptObject object = rig.ObjectAt("exact");
    // Adds to the height operand, so the rise is 1 + 0.5 = 1.5 over a distance of about 15.1, a
    // pitch of roughly 5.7 degrees.
    object.HeightOffset = 0.5f;
    rig.Execute(object, "exact");
    const Vector2 yaw = YawVector(90);
    const Vector3 p(20 - (2 * yaw.X + 5 * yaw.Y), 0 - (2 * yaw.Y + 5 * yaw.X), 0);
    const float h = std::hypot(p.X, p.Y);
    // atan2(-2, 15) is about -7.6 degrees, which the object stores as 352.4.
    EXPECT_NEAR(object.Yaw, std::atan2(p.Y, p.X) * kDegrees + 360, 1e-3f);
    EXPECT_NEAR(object.Pitch, std::atan2(0 + 1 - 0 + 0.5f, h) * kDegrees, 1e-4f);

    // With no offset the target lies at yaw 0 and pitch 0, so both angles come down by one tick's
    // turn of 1 degree, to 89 and 19.
    ScriptObject slow = rig.ObjectAt("slow");
    slow.Yaw = 90;
    slow.Pitch = 20;
    rig.Execute(slow, "slow");
    EXPECT_FLOAT_EQ(slow.Yaw, 90 - 30 * kTick);
    EXPECT_FLOAT_EQ(slow.Pitch, 20 - 30 * kTick);

    // A new generator matches the rig's here because the two instructions run before have accuracy
    // 100 and draw nothing. Running an inaccurate one earlier would break this.
    Qor::Random twin(5);
    ScriptObject spread = rig.ObjectAt("spread");
    rig.Execute(spread, "spread");
    const float m = static_cast<float>(twin.Next(20));
    const float m2 = static_cast<float>(twin.Next(20));
    // The spread factor is 100 less the accuracy of 80, divided by 1 plus the distance of 20. The
    // pitch below multiplies the distance by 4 before adding 1, giving a divisor of 81.
    float expectedYaw = 20 * (m - 10) / (1 + 20);
    expectedYaw -= std::floor(expectedYaw / 360) * 360;
    EXPECT_NEAR(spread.Yaw, expectedYaw, 1e-4f);
    EXPECT_NEAR(spread.Pitch, 20 * (m2 - 10) / (20 * 4 + 1), 1e-5f);
}

} // namespace
} // namespace Qor::Game::Scripts
