// Effects of the opcodes that test the player, the script target and the other objects of the
// arena, and cast rays for walls and floors.

#include "tests/game/scripts/vm/OpcodeRows.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Three objects of type XB in the arena (one of them disobeying, one dead, one with no health),
// one in another arena and one of another type.
void Crowd(Obj& o, Rt& r) {
    // The running object has the counted type and health too, so counting itself would give 3
    // where if_count_alive expects 2.
    o.TypeName = "XB";
    o.Health = 10;
    // The set holds a bare pointer; it stays valid because AddObject also puts the owning pointer
    // into the runtime's object list.
    r.Disobeying.insert(AddObject(r, "xb").get());
    AddObject(r, "XB")->Health = 0;
    // The spelling varies on purpose of the match: if_count_alive asks for "xb" and can come to 2
    // only if case is ignored.
    AddObject(r, "Xb");
    AddObject(r, "XB")->Dead = true;
    // Obeys and is alive, so a count that overlooked the arena would come out one too high.
    AddObject(r, "XB", 0, "ARENA2");
    AddObject(r, "GUARD");
}

// Rows ending in "yes" expect the jump, the others expect execution to go on at the next
// instruction. A count of 0 is a valid match, tested once with an object that exists but disobeys
// and once with a type that nobody has.
TEST(QueryOpcodes, CountsOfObjects) {
    RunRows({
        {"if_count_objects counts those that obey", [](ScriptAssembler& a) { a.Op(10).Pstr("XB").U8(2).Goto("yes"); },
         Crowd, nullptr, Calls{}, "yes"},
        {"if_count_objects another count", [](ScriptAssembler& a) { a.Op(10).Pstr("XB").U8(3).Goto("yes"); }, Crowd},
        {"if_count_objects 0 when none obeys", [](ScriptAssembler& a) { a.Op(10).Pstr("GUARD").U8(0).Goto("yes"); },
         [](Obj&, Rt& r) { r.Disobeying.insert(AddObject(r, "GUARD").get()); }, nullptr, Calls{}, "yes"},
        {"if_count_alive counts health above 0 and not itself",
         [](ScriptAssembler& a) { a.Op(119).Pstr("xb").Cond(5, 2).Goto("yes"); }, Crowd, nullptr, Calls{}, "yes"},
        {"if_count_alive none", [](ScriptAssembler& a) { a.Op(119).Pstr("NOBODY").Cond(5, 0).Goto("yes"); }, Crowd,
         nullptr, Calls{}, "yes"},
    });
}

// The sight rows check that range and angle reach the runtime unchanged, with 65535 still
// unsigned, and that the query is made whatever its answer. The arena row relies on case: "arena1"
// counts as different from the object's "ARENA1", unlike the type names in the counts above.
TEST(QueryOpcodes, PlayerAndLeader) {
    // The rectangle rows use heights of 99 and -5 to show that z is ignored there, while the box
    // rows fail as soon as z passes the upper edge, 1.5 against 1.
    const auto player = [](Vector3 p) { return [p](Obj&, Rt& r) { r.PlayerPosition = p; }; };
    RunRows({
        {"if_sees_yelt", [](ScriptAssembler& a) { a.Op(14).U16(300).U8(45).Goto("yes"); },
         [](Obj&, Rt& r) { r.SeesPlayer = true; }, nullptr, Calls{"CanSeePlayer 300 45"}, "yes"},
        {"if_sees_yelt unseen", [](ScriptAssembler& a) { a.Op(14).U16(300).U8(45).Goto("yes"); }, nullptr, nullptr,
         Calls{"CanSeePlayer 300 45"}},
        {"if_not_sees_yelt", [](ScriptAssembler& a) { a.Op(57).U16(65535).U8(180).Goto("yes"); }, nullptr, nullptr,
         Calls{"CanSeePlayer 65535 180"}, "yes"},
        {"if_yelt_looks_at_me", [](ScriptAssembler& a) { a.Op(87).U16(10).U16(200).U8(30).Goto("yes"); },
         [](Obj&, Rt& r) { r.PlayerLooks = true; }, nullptr, Calls{"IsPlayerLookingAt 10 200 30"}, "yes"},
        {"if_yelt_in_rect inclusive low edges",
         [](ScriptAssembler& a) { a.Op(96).F32(0).F32(0).F32(10).F32(10).Goto("yes"); }, player({0, 0, 99}), nullptr,
         Calls{}, "yes"},
        {"if_yelt_in_rect inclusive high edges",
         [](ScriptAssembler& a) { a.Op(96).F32(0).F32(0).F32(10).F32(10).Goto("yes"); }, player({10, 10, -5}), nullptr,
         Calls{}, "yes"},
        {"if_yelt_in_rect outside", [](ScriptAssembler& a) { a.Op(96).F32(0).F32(0).F32(10).F32(10).Goto("yes"); },
         player({10.001f, 5, 0})},
        {"if_yelt_in_box", [](ScriptAssembler& a) { a.Op(103).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1).Goto("yes"); },
         player({1, 0, 0.5f}), nullptr, Calls{}, "yes"},
        {"if_yelt_in_box above", [](ScriptAssembler& a) { a.Op(103).F32(0).F32(0).F32(0).F32(1).F32(1).F32(1).Goto("yes"); },
         player({1, 0, 1.5f})},
        {"if_player_on_me", [](ScriptAssembler& a) { a.Op(114).Goto("yes"); },
         [](Obj& o, Rt& r) { r.GroundObject = &o; }, nullptr, Calls{}, "yes"},
        {"if_player_on_me on another", [](ScriptAssembler& a) { a.Op(114).Goto("yes"); },
         [](Obj&, Rt& r) { r.GroundObject = AddObject(r, "LIFT").get(); }},
        {"if_not_in_player_arena", [](ScriptAssembler& a) { a.Op(123).Goto("yes"); },
         [](Obj&, Rt& r) { r.CurrentArena = "arena1"; }, nullptr, Calls{}, "yes"},
        {"if_not_in_player_arena same", [](ScriptAssembler& a) { a.Op(123).Goto("yes"); }},
        {"if_no_leader with a live leader", [](ScriptAssembler& a) { a.Op(34).Goto("yes"); },
         [](Obj& o, Rt&) {
             o.Leader = std::make_shared<ScriptObject>();
             // A command other than 0 is set so that the check can tell whether it was kept; with
             // a live leader it stays 30 and no jump is taken.
             o.MoveCommand = 30;
         },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.MoveCommand, 30); }},
        {"if_no_leader with a dead leader", [](ScriptAssembler& a) { a.Op(34).Goto("yes"); },
         [](Obj& o, Rt&) {
             o.Leader = std::make_shared<ScriptObject>();
             // A leader that is dead counts as none: the command drops to 0 and the action runs,
             // just as when the pointer is empty.
             o.Leader->Dead = true;
             o.MoveCommand = 30;
         },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.MoveCommand, 0); }, Calls{}, "yes"},
        {"if_no_leader without one", [](ScriptAssembler& a) { a.Op(34).Goto("yes"); },
         [](Obj& o, Rt&) { o.MoveCommand = 30; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.MoveCommand, 0); }, Calls{},
         "yes"},
    });
}

// The distance is measured in three dimensions, and the angle is the smallest one between the
// object's yaw and the heading to the target, so it stays within 0 to 180.
TEST(QueryOpcodes, TargetDistanceAndAngle) {
    // Leaves the object's position alone, so the target's coordinates serve as the offset from it:
    // (3, 4, 0) is 5 away, and (3, 4, 1) about 5.1.
    const auto target = [](Vector3 t, float yaw) {
        return [t, yaw](Obj& o, Rt& r) {
            r.TargetPosition = t;
            o.Yaw = yaw;
        };
    };
    const float d350 = 350.0f * 3.1415927f / 180.0f;
    // A point 10 away at heading 350. Seen from yaw 10 the plain difference is 340, which has to
    // fold to 20 across the 0 mark.
    const Vector3 at350(10 * std::cos(d350), 10 * std::sin(d350), 0);
    RunRows({
        {"if_target_dist", [](ScriptAssembler& a) { a.Op(45).Cond(5, 5).Goto("yes"); }, target({3, 4, 0}, 0), nullptr,
         Calls{}, "yes"},
        {"if_target_dist counts height", [](ScriptAssembler& a) { a.Op(45).Cond(1, 5).Goto("yes"); },
         target({3, 4, 1}, 0)},
        {"if_target_angle behind is 180", [](ScriptAssembler& a) { a.Op(62).Cond(5, 180).Goto("yes"); },
         target({-10, 0, 0}, 0), nullptr, Calls{}, "yes"},
        {"if_target_angle 350 from yaw 10 is 20", [](ScriptAssembler& a) { a.Op(62).Cond(5, 20).Goto("yes"); },
         target(at350, 10), nullptr, Calls{}, "yes"},
        {"if_target_angle ahead", [](ScriptAssembler& a) { a.Op(62).Cond(1, 1).Goto("yes"); }, target({10, 0, 0}, 0),
         nullptr, Calls{}, "yes"},
    });
}

// The move command chooses how touching is decided: with 61 the contact flag counts and the boxes
// do not, otherwise it is the other way round. The ray rows check the start and end points handed
// to the runtime.
TEST(QueryOpcodes, TouchAndRays) {
    const auto at = [](Vector3 p, float yaw, std::uint32_t flags) {
        return [p, yaw, flags](Obj& o, Rt& r) {
            o.Position = p;
            o.Yaw = yaw;
            o.Flags = flags;
            r.RayNormal = Vector3(0, 0, 1);
        };
    };
    // With flag 0x4 the wall ray starts 2 higher, so (1, 2, 3) becomes (1, 2, 5) and a length of
    // 10 at yaw 0 ends at (11, 2, 5). The row at 180 degrees leaves its calls unchecked, since the
    // sine of 180 in float is not exactly 0 and would show in the text. The floor ray goes
    // straight down, from 3 to 3 - 5 = -2.
    RunRows({
        {"if_touching_yelt of a projectile reads its contact", [](ScriptAssembler& a) { a.Op(108).Goto("yes"); },
         [](Obj& o, Rt&) {
             o.MoveCommand = 61;
             // The contact flag alone must be enough here, as this row sets no boxes.
             o.ContactFlags = 4;
         },
         nullptr, Calls{}, "yes"},
        {"if_touching_yelt of a projectile ignores boxes", [](ScriptAssembler& a) { a.Op(108).Goto("yes"); },
         [](Obj& o, Rt& r) {
             o.MoveCommand = 61;
             // These boxes overlap, so a test that looked at them would jump; the row expects no
             // jump because the contact flag is not set.
             r.ObjectBox = {{0, 0, 0}, {2, 2, 2}};
             r.PlayerCollisionBox = {{1, 1, 1}, {3, 3, 3}};
         }},
        {"if_touching_yelt boxes overlap", [](ScriptAssembler& a) { a.Op(108).Goto("yes"); },
         [](Obj& o, Rt& r) {
             // The flag is set in this row and the next, though only the boxes differ between
             // them: overlapping ones jump and separate ones do not, so the flag has no say.
             o.ContactFlags = 4;
             r.ObjectBox = {{0, 0, 0}, {2, 2, 2}};
             r.PlayerCollisionBox = {{1, 1, 1}, {3, 3, 3}};
         },
         nullptr, Calls{}, "yes"},
        {"if_touching_yelt boxes apart", [](ScriptAssembler& a) { a.Op(108).Goto("yes"); },
         [](Obj& o, Rt& r) {
             o.ContactFlags = 4;
             r.ObjectBox = {{0, 0, 0}, {1, 1, 1}};
             r.PlayerCollisionBox = {{2, 2, 2}, {3, 3, 3}};
         }},
        {"if_wall from 2 above for a colliding object", [](ScriptAssembler& a) { a.Op(115).F32(0).F32(10).Goto("yes"); },
         at({1, 2, 3}, 0, 0x4), nullptr, Calls{"RayHits (1, 2, 5) (11, 2, 5)"}, "yes"},
        {"if_wall at its position otherwise", [](ScriptAssembler& a) { a.Op(115).F32(180).F32(4).Goto("yes"); },
         at({1, 2, 3}, 0, 0), nullptr, std::nullopt, "yes"},
        {"if_wall no hit", [](ScriptAssembler& a) { a.Op(115).F32(0).F32(10).Goto("yes"); }, nullptr, nullptr,
         Calls{"RayHits (0, 0, 0) (10, 0, 0)"}},
        {"if_floor_below", [](ScriptAssembler& a) { a.Op(121).F32(5).Goto("yes"); }, at({1, 2, 3}, 0, 0), nullptr,
         Calls{"RayHits (1, 2, 3) (1, 2, -2)"}, "yes"},
    });
}

// Uses its own rig and not a table row, because the end point carries a rounding remainder and
// only parts of the recorded text can be compared.
TEST(QueryOpcodes, WallRayTurnsWithYawPlusAngle) {
    ScriptAssembler a;
    a.Label("op").Op(115).F32(30).F32(10).Goto("yes");
    a.Label("yes").EndFrame();
    TestRig::VmRig rig(a);
    // The label here only provides an object; the instruction to run is chosen by the label given
    // to Execute.
    ScriptObject object = rig.ObjectAt("yes");
    object.Yaw = 60;

    rig.Execute(object, "op");

    // Stops the test when nothing was recorded, as the lines below index the first call.
    ASSERT_EQ(rig.Runtime.Calls.size(), 1u);
    // Yaw 60 + angle 30 points along +y.
    EXPECT_EQ(rig.Runtime.Calls[0].substr(0, 20), "RayHits (0, 0, 0) (-");
    // In float the cosine of 90 degrees is a tiny negative number, so x prints as a minus sign and
    // digits that are left open. The y and z parts are exact enough to be matched as text.
    EXPECT_NE(rig.Runtime.Calls[0].find(", 10, 0)"), std::string::npos) << rig.Runtime.Calls[0];
}

} // namespace
} // namespace Qor::Game::Scripts
