// Effects of the opcodes that set an object's motion command and destination, its speeds, its
// velocity and push, and its position.

#include "tests/game/scripts/vm/OpcodeRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::Game::Scripts {
namespace {

using TestRig::AddObject;
using TestRig::OpcodeRow;
using TestRig::RunRows;
using TestRig::ScriptAssembler;
using TestRig::ScriptRuntimeStandIn;

using Obj = ScriptObject;
using Rt = ScriptRuntimeStandIn;
using Calls = std::vector<std::string>;

// The command is captured by value, so the returned check stays valid after this helper has
// returned and RunRows calls it later.
auto CommandIs(std::int32_t command) {
    return [command](const Obj& o, const Rt&) { EXPECT_EQ(o.MoveCommand, command); };
}

// Gives a row a starting state in which the path and speed are both nonzero. An opcode that should
// clear them then shows it, and one that should keep them can be told apart from one that resets
// everything.
auto OnPathWithCommand(std::int32_t command) {
    return [command](Obj& o, Rt&) {
        o.MoveCommand = command;
        o.Path = 104;
        o.Speed = 9;
    };
}

// A row that ends in "yes" expects the jump to be taken. Opcodes 43 and 78 both finish with the
// runtime call MoveNearTarget, but only 43 first asks the runtime for a point, passing on its two
// operands, 20 and 45. 78 takes its destination straight from its operands. if_move_done jumps
// when the command is 0 and falls through while 78 is still set. A failed find_cover_spot also
// drops the running command, here from 43 to 0.
TEST(MovementOpcodes, MoveCommands) {
    RunRows({
        {"move_to_target", [](ScriptAssembler& a) { a.Op(6); }, nullptr, CommandIs(6)},
        {"alarm", [](ScriptAssembler& a) { a.Op(15); }, nullptr, CommandIs(15)},
        {"stop_motion", [](ScriptAssembler& a) { a.Op(75); }, OnPathWithCommand(43), CommandIs(0)},
        {"move_near_target in the player's arena", [](ScriptAssembler& a) { a.Op(43).F32(20).F32(45); },
         [](Obj& o, Rt& r) {
             o.Path = 104;
             // The test runtime's answer to PointNearTarget. It must reach MoveDestination
             // unchanged.
             r.NearTargetPoint = {5, 6, 7};
         },
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.MoveDestination, Vector3(5, 6, 7));
             EXPECT_EQ(o.MoveCommand, 43);
             // A new destination drops the path the object was following, so 104 becomes 0.
             EXPECT_EQ(o.Path, 0);
         },
         Calls{"PointNearTarget 20 45", "MoveNearTarget"}},
        {"move_near_target elsewhere changes nothing", [](ScriptAssembler& a) { a.Op(43).F32(20).F32(45); },
         [](Obj& o, Rt& r) {
             o.Path = 104;
             // The object is no longer in the runtime's current arena, which is the condition that
             // turns the opcode into a no-op.
             r.CurrentArena = "ARENA2";
         },
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.MoveCommand, 0);
             // The path must survive too: clearing it before the arena test would leave the object
             // with neither a path nor a destination.
             EXPECT_EQ(o.Path, 104);
         }},
        {"move_to", [](ScriptAssembler& a) { a.Op(78).F32(1).F32(2).F32(3); }, OnPathWithCommand(6),
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.MoveDestination, Vector3(1, 2, 3));
             // The row starts with command 6, so this shows that a running command is replaced and
             // not kept.
             EXPECT_EQ(o.MoveCommand, 78);
             EXPECT_EQ(o.Path, 0);
         },
         Calls{"MoveNearTarget"}},
        {"find_cover_spot found", [](ScriptAssembler& a) { a.Op(46).Goto("yes"); },
         [](Obj&, Rt& r) { r.CoverSpot = Vector3(4, 4, 0); },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.MoveDestination, Vector3(4, 4, 0)); }, Calls{"FindCoverSpot"}, "yes"},
        {"find_cover_spot none", [](ScriptAssembler& a) { a.Op(46).Goto("yes"); }, OnPathWithCommand(43), CommandIs(0),
         Calls{"FindCoverSpot"}},
        {"if_move_done", [](ScriptAssembler& a) { a.Op(44).Goto("yes"); }, nullptr, nullptr, Calls{}, "yes"},
        {"if_move_done while moving", [](ScriptAssembler& a) { a.Op(44).Goto("yes"); }, OnPathWithCommand(78)},
        {"set_move_x 2 stops at once", [](ScriptAssembler& a) { a.Op(88).U8(2); }, OnPathWithCommand(88),
         [](const Obj& o, const Rt&) {
             // An operand of 2 does not store command 88 for later. It clears the command, the
             // speed of 9 and the path within the same instruction.
             EXPECT_EQ(o.MoveCommand, 0);
             EXPECT_EQ(o.Speed, 0);
             EXPECT_EQ(o.Path, 0);
         }},
        {"set_move_x drives", [](ScriptAssembler& a) { a.Op(88).U8(5); }, OnPathWithCommand(0),
         [](const Obj& o, const Rt&) {
             // Other operands, here 5, are kept in MoveParameter for the running command. The
             // speed stays at 9, unlike in the stop case, while the path is dropped in both.
             EXPECT_EQ(o.MoveCommand, 88);
             EXPECT_EQ(o.MoveParameter, 5);
             EXPECT_EQ(o.Speed, 9);
             EXPECT_EQ(o.Path, 0);
         }},
    });
}

// The string operand names the leader as type, underscore and number, and the two bytes before it
// are the attach points. When nothing matches, neither the leader nor the command is changed, so a
// command of 0 is how the rows recognise a failed search.
TEST(MovementOpcodes, AttachTo) {
    RunRows({
        {"attach_to by type and number ignoring case", [](ScriptAssembler& a) { a.Op(74).U8(1).U8(2).Pstr("XB_1003"); },
         [](Obj&, Rt& r) {
             AddObject(r, "xb", 1003);
             AddObject(r, "XB", 1003)->Health = 5;
         },
         [](const Obj& o, const Rt& r) {
             // The last match in the list wins.
             EXPECT_EQ(o.Leader, r.Objects[1]);
             // The points are stored in operand order.
             EXPECT_EQ(o.AttachPoints, (std::array<std::int32_t, 2>{1, 2}));
             EXPECT_EQ(o.MoveCommand, 74);
         }},
        {"attach_to a leading zero matches nothing", [](ScriptAssembler& a) { a.Op(74).U8(1).U8(2).Pstr("XB_01003"); },
         [](Obj&, Rt& r) { AddObject(r, "XB", 1003); },
         [](const Obj& o, const Rt&) {
             // The number has to be written as the object's number prints: "01003" does not find
             // 1003, although both have the same numeric value.
             EXPECT_EQ(o.Leader, nullptr);
             EXPECT_EQ(o.MoveCommand, 0);
         }},
        {"attach_to a negative number", [](ScriptAssembler& a) { a.Op(74).U8(0).U8(0).Pstr("door_-2"); },
         [](Obj&, Rt& r) { AddObject(r, "DOOR", -2); }, CommandIs(74)},
        {"attach_to skips the dead and other arenas", [](ScriptAssembler& a) { a.Op(74).U8(0).U8(0).Pstr("XB_1"); },
         [](Obj&, Rt& r) {
             // Each candidate has the right name and one reason to be passed over: the first is
             // dead, the second is alive but in another arena.
             AddObject(r, "XB", 1)->Dead = true;
             AddObject(r, "XB", 1, "ARENA2");
         },
         CommandIs(0)},
    });
}

// accel_toward_point shares its amount out by the sum of the axis distances, not by the
// straight-line distance. With amount 4 and the point (3, 0, 1) the sum is 4, so the shares are 4
// * 3 / 4 = 3, 0 and 4 * 1 / 4 = 1. At the point itself the sum is 0, so there is nothing to
// divide by and the velocity must stay as it was.
TEST(MovementOpcodes, SpeedsVelocityAndPush) {
    RunRows({
        {"set_max_speed", [](ScriptAssembler& a) { a.Op(50).Value(70); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.MaxSpeed, 70.0f); }},
        {"set_accel from a variable", [](ScriptAssembler& a) { a.Op(51).Variable(0, 2); },
         [](Obj&, Rt& r) { r.GlobalVariables[2] = 12; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.Acceleration, 12.0f); }},
        {"set_decel", [](ScriptAssembler& a) { a.Op(52).Value(3); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Deceleration, 3.0f); }},
        {"set_speed", [](ScriptAssembler& a) { a.Op(53).Value(-4); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Speed, -4.0f); }},
        {"set_gravity", [](ScriptAssembler& a) { a.Op(55).Value(0); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Gravity, 0.0f); }},
        {"set_friction", [](ScriptAssembler& a) { a.Op(82).Value(8); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Friction, 8.0f); }},
        {"set_pos", [](ScriptAssembler& a) { a.Op(79).F32(1).F32(-2).F32(3); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Position, Vector3(1, -2, 3)); }},
        {"if_vel_z", [](ScriptAssembler& a) { a.Op(38).Cond(1, 0).Goto("yes"); },
         [](Obj& o, Rt&) { o.Velocity.Z = -1; }, nullptr, Calls{}, "yes"},
        {"if_dest_dist counts height in the air", [](ScriptAssembler& a) { a.Op(54).Cond(1, 4).Goto("yes"); },
         [](Obj& o, Rt&) { o.MoveDestination = {3, 0, 4}; }},
        {"if_dest_dist on the ground is flat", [](ScriptAssembler& a) { a.Op(54).Cond(1, 4).Goto("yes"); },
         [](Obj& o, Rt&) {
             // From the origin this point is 5 away with height counted and 3 away without it.
             // Cond(1, 4) holds for 3 but not for 5, so the jump shows which distance was used.
             o.MoveDestination = {3, 0, 4};
             // Bit 2 marks the object as standing on the ground, which takes height out of the
             // distance.
             o.ContactFlags = 2;
         },
         nullptr, Calls{}, "yes"},
        {"push_forward", [](ScriptAssembler& a) { a.Op(39).Value(10); },
         [](Obj& o, Rt&) { o.Push = {1, 1, 1}; },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Push, Vector3(11, 1, 1)); }},
        {"push_forward turned", [](ScriptAssembler& a) { a.Op(39).Value(10); }, [](Obj& o, Rt&) { o.Yaw = 90; },
         [](const Obj& o, const Rt&) {
             // At yaw 0 the whole push goes to X and adds to what is there, 1 + 10 = 11. At 90
             // degrees it goes to Y. The cosine of 90 degrees is not exactly 0 in floating point,
             // hence the tolerance.
             EXPECT_NEAR(o.Push.X, 0, 1e-5f);
             EXPECT_FLOAT_EQ(o.Push.Y, 10);
             EXPECT_EQ(o.Push.Z, 0);
         }},
        {"add_vel_local keeps its signs", [](ScriptAssembler& a) { a.Op(80).F32(1).F32(2).F32(3); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Velocity, Vector3(-1, -2, 3)); }},
        {"add_vel_local turned", [](ScriptAssembler& a) { a.Op(80).F32(1).F32(2).F32(3); },
         [](Obj& o, Rt&) { o.Yaw = 90; },
         [](const Obj& o, const Rt&) {
             // x: -a cos - b sin; y: -b cos - a sin.
             EXPECT_NEAR(o.Velocity.X, -2, 1e-5f);
             // With a = 1 and b = 2 at 90 degrees the cosine is 0 and the sine 1, so x is -2 and y
             // is -1. At yaw 0 the same operands give -1 and -2. Z is added with its own sign in
             // both cases.
             EXPECT_NEAR(o.Velocity.Y, -1, 1e-5f);
         }},
        {"push_hit_dir mode 1 is per second", [](ScriptAssembler& a) { a.Op(81).U8(1).Value(30); },
         [](Obj& o, Rt&) { o.HitDirection = 0; },
         [](const Obj& o, const Rt&) { EXPECT_FLOAT_EQ(o.Velocity.X, 1); }},
        {"push_hit_dir mode 0 is whole", [](ScriptAssembler& a) { a.Op(81).U8(0).Value(30); },
         [](Obj& o, Rt&) { o.HitDirection = 180; },
         [](const Obj& o, const Rt&) {
             // Mode 0 adds the full 30 along the hit direction, and 180 degrees turns it to -X.
             // Mode 1 scales it by the step of 1/30 second, so the same 30 adds only 1.
             EXPECT_FLOAT_EQ(o.Velocity.X, -30);
             EXPECT_NEAR(o.Velocity.Y, 0, 1e-4f);
             EXPECT_EQ(o.Velocity.Z, 0);
         }},
        {"accel_toward_point splits by the summed distances", [](ScriptAssembler& a) { a.Op(93).F32(4).F32(3).F32(0).F32(1); },
         nullptr, [](const Obj& o, const Rt&) { EXPECT_EQ(o.Velocity, Vector3(3, 0, 1)); }},
        {"accel_toward_point at the point", [](ScriptAssembler& a) { a.Op(93).F32(4).F32(0).F32(0).F32(0); },
         [](Obj& o, Rt&) { o.Velocity = {1, 2, 3}; },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Velocity, Vector3(1, 2, 3)); }},
    });
}

} // namespace
} // namespace Qor::Game::Scripts
