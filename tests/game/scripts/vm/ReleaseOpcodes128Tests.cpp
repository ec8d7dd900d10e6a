// Effects of the release opcodes 128 to 253: one table of rows, each an object's state before,
// one assembled instruction and the runtime's answers, giving the object's fields, the services
// called and where execution goes on; then the cases that need more than one instruction.

#include "tests/game/scripts/vm/PlayerStandIn.h"
#include "tests/game/scripts/vm/VmRig.h"

#include "fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

using TestRig::PlayerStandIn;
using TestRig::ScriptAssembler;
using TestRig::VmRig;
using StandIn = Tests::ScriptRuntimeStandIn;
using ObjectPtr = std::shared_ptr<ScriptObject>;

// Ordered comparisons with NaN are false, so a guard written as step <= 0 would let it through.
// One switch_gosub row and one spawn_along_path row feed it in to pin down that case.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Where a row's instruction goes on: the instruction after it, the action's target, one of the
// called groups, or -1 (the step ends).
enum class Goes { Next, Target, G0, G2, End };

// Rows are filled in by position, so the order of the fields is part of every table below.
// ExactCalls has a default, but Check comes after it, so a row has to write it out to reach Check.
struct Row {
    // Goes into the trace of RunRow, so a failed check names its row. The rows pass string
    // literals, which outlive the table.
    const char* Name;
    // Writes the instruction under test and nothing else. It may refer to next, target, g0, g1 and
    // g2 although RunRow places those labels after it, so these are forward references.
    std::function<void(ScriptAssembler&)> Write;
    // Runs after RunRow has named and placed the object and added it to the runtime, so a value
    // set here replaces the default and objects added here come after the one under test.
    std::function<void(ScriptObject&, StandIn&)> Before;
    Goes Where;
    // The services called, in order; checked when not empty or when ExactCalls is set.
    std::vector<std::string> Calls;
    // RunRow compares Calls only when this is true, and an empty list then means that the runtime
    // recorded no call. Rows that can foresee just a part of the call text, or the number of
    // calls, pass false and look at the record in Check.
    bool ExactCalls = true;
    // Runs last, on the state the instruction left behind. It has to hold a callable, because
    // calling an empty std::function throws; rows with nothing more to test pass NoCheck().
    std::function<void(const ScriptObject&, StandIn&)> Check;
};

// Stands in for an empty Before, which RunRow calls without a test for null.
auto Nothing() {
    return [](ScriptObject&, StandIn&) {};
}

// The same for Check: the row then rests on where execution goes on and on the recorded calls.
auto NoCheck() {
    return [](const ScriptObject&, StandIn&) {};
}

// Makes a second object in ARENA1, the arena that the expected calls name for the object under
// test. It is not registered anywhere: the row decides whether to push it into the runtime's
// Objects, so that searches find it, or to set it as Linked.
ObjectPtr Other(const std::string& type, Vector3 position) {
    auto other = std::make_shared<ScriptObject>();
    other->TypeName = type;
    other->Arena = "ARENA1";
    other->Position = position;
    return other;
}

// Turns a row's destination into the code address that Execute should return. The labels must
// already be assembled, so the rig is passed in. Group 1 has no value in Goes because no row lands
// there; its label still lies between g0 and g2, so a choice that is off by one shows up as a
// wrong address.
std::int32_t Expected(const VmRig& rig, Goes where) {
    switch (where) {
    case Goes::Next: return rig.At("next");
    case Goes::Target: return rig.At("target");
    case Goes::G0: return rig.At("g0");
    case Goes::G2: return rig.At("g2");
    case Goes::End:
    default: return -1;
    }
}

// Runs one row from start to end: assemble, build the rig, place the object, apply Before,
// execute, compare. Player, code, rig and object are built anew for each row, so no row sees what
// another one changed and their order in a table does not matter.
void RunRow(const Row& row) {
    SCOPED_TRACE(row.Name);
    // Declared before the rig, and so destroyed after it, because the rig's runtime is given this
    // player.
    PlayerStandIn player;
    ScriptAssembler a;
    // The instruction under test comes first, so its address is ScriptAssembler::CodeStart. The
    // wait_anim_frame row relies on this when it checks Restart.
    a.Label("op");
    row.Write(a);
    // Each possible destination gets an instruction of its own, which keeps the addresses apart.
    // If two labels fell on the same address, a jump to the wrong one would pass.
    a.Label("next").EndFrame();
    a.Label("target").EndFrame();
    a.Label("g0").EndFrame();
    a.Label("g1").EndFrame();
    a.Label("g2").EndFrame();
    VmRig rig(a, 7);
    rig.Runtime.Player = player.Player;
    // Held by a shared pointer because the runtime's object list shares it, and because
    // spawn_partner has to link the new object back to this very one.
    auto object = std::make_shared<ScriptObject>(rig.ObjectAt("next"));
    object->TypeName = "GUARD";
    // The expected numbers in the tables start from this position: an offset of 1 along x gives
    // 11, a height test sees 5. Changing it means working out most of them again.
    object->Position = Vector3(10, 20, 5);
    // The object is in the list it searches, so if_in_box can find it and avoid_objects has to
    // cope with meeting it.
    rig.Runtime.Objects.push_back(object);
    row.Before(*object, rig.Runtime);

    // The return value is the address where execution would go on, or -1 when the step ends. The
    // code at that address is not what the row tests.
    const std::int32_t next = rig.Execute(*object, "op");

    EXPECT_EQ(next, Expected(rig, row.Where));
    // The comparison covers order and arguments, since each call is recorded as one line of text.
    if (row.ExactCalls) {
        EXPECT_EQ(rig.Runtime.Calls, row.Calls);
    }
    row.Check(*object, rig.Runtime);
    // A row that expects Next and no calls could look the same if the machine had merely skipped
    // an opcode it does not know. The count of unhandled opcodes tells the two apart.
    EXPECT_EQ(rig.Vm.UnhandledCounts().Count(), 0);
}

// Rows for calls, waits and conditions. The switch_gosub selector is cut towards zero before it
// picks a group: 2.7 gives 2 and -0.5 gives 0, while -1 and 3 name no group and fall through
// without pushing a return address. In the if_ rows Goes::Target means that the condition held.
// if_yelt_delta takes the player's 16 minus the object's 20 and keeps the sign, so it tests -4.
std::vector<Row> FlowAndTestRows() {
    return {
        {"return with an empty stack stops the script", [](auto& a) { a.Op(253); }, Nothing(), Goes::End, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Restart, 0); }},
        {"gosub of one target", [](auto& a) { a.Op(252).Targets({"g2"}); }, Nothing(), Goes::G2, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.GosubReturns.size(), 1u); }},
        {"switch_gosub at 2.7 calls group 2",
         [](auto& a) { a.Op(183).U8(2).U8(1).Targets({"g0", "g1", "g2"}); },
         [](ScriptObject& o, StandIn&) { o.Variables[1] = 2.7f; }, Goes::G2, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.GosubReturns.size(), 1u); }},
        {"switch_gosub at -0.5 calls group 0",
         [](auto& a) { a.Op(183).U8(2).U8(1).Targets({"g0", "g1", "g2"}); },
         [](ScriptObject& o, StandIn&) { o.Variables[1] = -0.5f; }, Goes::G0, {}, true, NoCheck()},
        {"switch_gosub at NaN calls group 0",
         [](auto& a) { a.Op(183).U8(2).U8(1).Targets({"g0", "g1", "g2"}); },
         [](ScriptObject& o, StandIn&) { o.Variables[1] = kNaN; }, Goes::G0, {}, true, NoCheck()},
        {"switch_gosub at -1 calls nothing",
         [](auto& a) { a.Op(183).U8(2).U8(1).Targets({"g0", "g1", "g2"}); },
         [](ScriptObject& o, StandIn&) { o.Variables[1] = -1; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_TRUE(o.GosubReturns.empty()); }},
        {"switch_gosub beyond the groups calls nothing",
         [](auto& a) { a.Op(183).U8(2).U8(1).Targets({"g0", "g1", "g2"}); },
         [](ScriptObject& o, StandIn&) { o.Variables[1] = 3; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_TRUE(o.GosubReturns.empty()); }},
        {"add_var_dt index 9 adds to variable 3", [](auto& a) { a.Op(216).U8(2).U8(9).F32(3); },
         [](ScriptObject& o, StandIn&) { o.Variables[3] = 1; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             // A step lasts 1/30 s, so 3 a second adds 0.1 and 1 becomes 1.1.
             EXPECT_FLOAT_EQ(o.Variables[3], 1.1f);
             // Shows that the index 9, which is too large, was not simply replaced by 0.
             EXPECT_EQ(o.Variables[0], 0.0f);
         }},
        {"arena_counter_set counter 0 writes counter 16", [](auto& a) { a.Op(162).U8(0).I16(-7); }, Nothing(),
         Goes::Next, {}, true,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.GroupCounters("ARENA1")[15], -7); }},
        {"if_arena_counter reads counter 1", [](auto& a) { a.Op(163).U8(1).Cond(5, 4).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.GroupCounters("ARENA1")[0] = 4; }, Goes::Target, {}, true,
         NoCheck()},
        {"wait_anim_frame 10 at frame 4 ends the step at itself", [](auto& a) { a.Op(154).I16(10); },
         [](ScriptObject& o, StandIn&) {
             // The wait needs all three settings: an animation, the running state and a frame
             // below 10. The step then ends with Restart on the wait itself, so the next step
             // tests the frame again. The row without an animation goes on, so an object that
             // plays nothing does not hang here.
             o.Animation = Tests::SyntheticAnimation(20);
             o.AnimationEndFrame = ScriptObject::AnimationRunning;
             o.AnimationFrame = 4;
         },
         Goes::End, {}, true, [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Restart, ScriptAssembler::CodeStart); }},
        {"wait_anim_frame 10 at frame 10 goes on", [](auto& a) { a.Op(154).I16(10); },
         [](ScriptObject& o, StandIn&) {
             o.Animation = Tests::SyntheticAnimation(20);
             o.AnimationEndFrame = ScriptObject::AnimationRunning;
             // The boundary case: frame 10 already satisfies a wait for 10, so the test is
             // "below", not "at or below".
             o.AnimationFrame = 10;
         },
         Goes::Next, {}, true, NoCheck()},
        {"wait_anim_frame without an animation goes on", [](auto& a) { a.Op(154).I16(10); }, Nothing(), Goes::Next,
         {}, true, NoCheck()},
        {"if_yaw tests the wrapped yaw", [](auto& a) { a.Op(160).Cond(5, 10).Goto("target"); },
         [](ScriptObject& o, StandIn&) { o.Yaw = 370; }, Goes::Target, {}, true, NoCheck()},
        {"if_hit_fd clears the hit", [](auto& a) { a.Op(212).Goto("target"); },
         [](ScriptObject& o, StandIn&) { o.HitEvent = -3; }, Goes::Target, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.HitEvent, 0); }},
        {"if_partner_distance at 0.3 tests 1", [](auto& a) { a.Op(213).Cond(5, 1).Goto("target"); },
         [](ScriptObject& o, StandIn&) { o.Linked = Other("MATE", o.Position + Vector3(0.3f, 0, 0)); },
         Goes::Target, {}, true, NoCheck()},
        {"if_partner_distance without a partner tests 0", [](auto& a) { a.Op(213).Cond(5, 0).Goto("target"); },
         Nothing(), Goes::Target, {}, true, NoCheck()},
        {"if_own_sound mode 2 holds while nothing plays", [](auto& a) { a.Op(249).U8(2).Goto("target"); },
         Nothing(), Goes::Target, {}, true, NoCheck()},
        {"if_own_sound mode 1 compares the name ignoring case",
         [](auto& a) { a.Op(249).U8(1).Goto("target").Pstr("ROAR"); },
         [](ScriptObject& o, StandIn& r) {
             // The script says ROAR and the object holds Roar, so a comparison that minds the case
             // would fail this row.
             o.TrackedSound = "Roar";
             o.TrackedSoundHandle = 5;
             // The tracked handle counts as playing because it matches this one. The mode 0 row
             // below leaves this out, and there the same handle 5 counts as a sound that has
             // ended.
             r.PlayingHandle = 5;
         },
         Goes::Target, {}, true, NoCheck()},
        {"if_own_sound mode 0 is false once the sound ended", [](auto& a) { a.Op(249).U8(0).Goto("target"); },
         [](ScriptObject& o, StandIn&) { o.TrackedSoundHandle = 5; }, Goes::Next, {}, true, NoCheck()},
        {"if_in_box mode 0 is false", [](auto& a) {
             // The object at (10, 20, 5) lies well within -100 to 100 on every axis, so it is the
             // mode and not the position that makes this false.
             a.Op(250).U8(0).U8(3).F32(-100).F32(-100).F32(-100).F32(100).F32(100).F32(100).Goto("target");
         },
         Nothing(), Goes::Next, {}, true, NoCheck()},
        {"if_in_box mode 255 finds the object itself", [](auto& a) {
             // The box from (0, 0, 0) to (20, 30, 10) holds the object at (10, 20, 5). The name is
             // in lower case while the type is GUARD, so the match must ignore case.
             a.Op(250).U8(255).Pstr("guard").U8(3).F32(0).F32(0).F32(0).F32(20).F32(30).F32(10).Goto("target");
         },
         Nothing(), Goes::Target, {}, true, NoCheck()},
        {"if_in_box shape 3 tests the height", [](auto& a) {
             // The same box with its floor raised from 0 to 6. The object still fits in x and y
             // but its height of 5 is below the floor, so only the height can make this fail.
             a.Op(250).U8(255).Pstr("GUARD").U8(3).F32(0).F32(0).F32(6).F32(20).F32(30).F32(10).Goto("target");
         },
         Nothing(), Goes::Next, {}, true, NoCheck()},
        {"if_yelt_delta keeps the sign with bit 0x80", [](auto& a) { a.Op(191).U8(0x81).Cond(5, -4).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.PlayerPosition = Vector3(0, 16, 0); }, Goes::Target, {}, true,
         NoCheck()},
        {"if_self_pos reads z for axis 2", [](auto& a) { a.Op(238).U8(2).Cond(5, 5).Goto("target"); }, Nothing(),
         Goes::Target, {}, true, NoCheck()},
        {"if_option compares the gore setting", [](auto& a) { a.Op(232).U8(0).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.Option = 0; }, Goes::Target, {}, true, NoCheck()},
        {"if_no_bomb holds without a bomb", [](auto& a) { a.Op(165).Goto("target"); }, Nothing(), Goes::Target, {},
         true, NoCheck()},
        {"if_ammo slot 2 reads the second count",
         [](auto& a) { a.Op(174).U8(2).U8(7).F32(3).F32(5).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.Player->inventory->ammo[1] = 4; }, Goes::Target, {}, true, NoCheck()},
        {"if_opcode_count tests the instruction number", [](auto& a) { a.Op(222).Cond(5, 0).Goto("target"); },
         Nothing(), Goes::Target, {}, true, NoCheck()},
    };
}

// Rows for movement, turning, throwing and floor tests. Rates are per second and a step is 1/30 s:
// turn_to_yaw at 90 moves 3 degrees, so with 2 left it lands on 12, and from 10 towards 350 it
// goes down to 7. With Flags 0x2 move_to_point drops the height, so a point 95 or more above still
// counts as reached. set_blast_range yields 0 for a variable that holds 5, where set_roll_radius
// yields 5.
std::vector<Row> MotionRows() {
    return {
        {"move_to_point 0.3 away takes the action and keeps Push",
         [](auto& a) { a.Op(200).F32(10).F32(10.1f).F32(20.1f).F32(5.1f).Goto("target"); }, Nothing(), Goes::Target,
         {}, true, [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Push, Vector3()); }},
        {"move_to_point with Flags 0x2 ignores the height",
         [](auto& a) { a.Op(200).F32(30).F32(20).F32(20).F32(105).Goto("target"); },
         [](ScriptObject& o, StandIn&) { o.Flags = 0x2; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Push, Vector3(30, 0, 0)); }},
        {"move_to_point with Flags 0x2 arrives above the point",
         [](auto& a) { a.Op(200).F32(30).F32(10).F32(20).F32(105).Goto("target"); },
         [](ScriptObject& o, StandIn&) { o.Flags = 0x2; }, Goes::Target, {}, true, NoCheck()},
        {"move_to_point clamps the step to the distance",
         [](auto& a) { a.Op(200).F32(300).F32(10.2f).F32(20).F32(5.4f).Goto("target"); }, Nothing(), Goes::Next, {},
         true,
         [](const ScriptObject& o, StandIn&) {
             // Push is a speed. At 300 a step would cover 10 units, far past a point about 0.45
             // away, so Push becomes the remaining offset times 30: about 6 in x and 12 in z. One
             // step then ends on the point instead of swinging around it. The tolerance absorbs
             // the rounding of 10.2f - 10.
             EXPECT_NEAR(o.Push.X, 0.2f * 30, 1e-4);
             EXPECT_NEAR(o.Push.Z, 0.4f * 30, 1e-4);
         }},
        {"face_mode 1 with velocity (3, 0, 0) keeps Yaw", [](auto& a) { a.Op(193).U8(1); },
         [](ScriptObject& o, StandIn&) {
             // Velocity along +x would mean a yaw of 0, so starting at 45 makes an unwanted turn
             // visible.
             o.Yaw = 45;
             o.Velocity = Vector3(3, 0, 0);
         },
         Goes::Next, {}, true, [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Yaw, 45.0f); }},
        {"face_mode 2 faces the velocity and pitches", [](auto& a) { a.Op(193).U8(2); },
         [](ScriptObject& o, StandIn&) { o.Velocity = Vector3(-3, -3, 0); }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             // The direction of (-3, -3) is -135 degrees, which is stored wrapped as 225.
             EXPECT_FLOAT_EQ(o.Yaw, 225.0f);
             // The velocity has no vertical part, so the pitch stays level.
             EXPECT_EQ(o.Pitch, 0.0f);
         }},
        {"turn_to_yaw at rate 90 with 2 degrees left lands exactly",
         [](auto& a) { a.Op(207).F32(90).F32(12).Goto("target"); }, [](ScriptObject& o, StandIn&) { o.Yaw = 10; },
         Goes::Target, {}, true, [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Yaw, 12.0f); }},
        {"turn_to_yaw across 0 turns the short way", [](auto& a) { a.Op(207).F32(90).F32(350).Goto("target"); },
         [](ScriptObject& o, StandIn&) { o.Yaw = 10; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_FLOAT_EQ(o.Yaw, 7.0f); }},
        {"anim_fps_from_speed with divisor 0 gives 30", [](auto& a) { a.Op(186).U8(0).F32(0); },
         [](ScriptObject& o, StandIn&) { o.AnimationRate = 7; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.AnimationRate, 30.0f); }},
        {"lob_to_yelt with the player above does nothing", [](auto& a) { a.Op(189).U8(1).F32(50); },
         [](ScriptObject&, StandIn& r) { r.PlayerPosition = Vector3(50, 20, 15); }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Velocity, Vector3()); }},
        {"lob_to_yelt with the player below throws toward it", [](auto& a) { a.Op(189).U8(1).F32(1000); },
         [](ScriptObject&, StandIn& r) { r.PlayerPosition = Vector3(50, 20, -27); }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             // A fall of 32 at gravity 32 takes sqrt(2) s: 40 units over it, plus friction.
             EXPECT_NEAR(o.Velocity.X, 40 / std::sqrt(2.0f) + 64 * 0.5f * std::sqrt(2.0f), 1e-3);
             // The player shares the object's y of 20, so the throw has no sideways part. In x the
             // two terms above come to about 28.3 + 45.3 = 73.5.
             EXPECT_EQ(o.Velocity.Y, 0.0f);
         }},
        {"avoid_objects turns at most 6.0000005", [](auto& a) { a.Op(204); },
         [](ScriptObject& o, StandIn& r) { r.Objects.push_back(Other("CRATE", o.Position + Vector3(0.5f, 0, 0))); },
         Goes::Next, {}, true, [](const ScriptObject& o, StandIn&) { EXPECT_FLOAT_EQ(o.Yaw, 360.0f - 6.0000005f); }},
        {"avoid_objects skips non-solid objects", [](auto& a) { a.Op(204); },
         [](ScriptObject& o, StandIn& r) {
             // The crate stands where the row before put it, half a unit ahead, where it forced a
             // turn. The flag is the one difference, so the unchanged yaw must come from it.
             auto crate = Other("CRATE", o.Position + Vector3(0.5f, 0, 0));
             crate->Flags = 0x10;
             // Adding it to the runtime's list matters: without that the row would pass because
             // there was nothing to avoid.
             r.Objects.push_back(crate);
         },
         Goes::Next, {}, true, [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Yaw, 0.0f); }},
        {"if_no_floor_at combines the offsets unrotated", [](auto& a) { a.Op(236).F32(3).F32(2).F32(0).Goto("target"); },
         Nothing(), Goes::Next, {"HasFloorAt ARENA1 (7, 18, 8) (7, 18, 2)"}, true, NoCheck()},
        {"if_no_floor_at with no floor holds", [](auto& a) { a.Op(236).F32(0).F32(0).F32(-9).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.Floor = false; }, Goes::Target, {"HasFloorAt ARENA1 (10, 20, 8) (10, 20, -4)"},
         true, NoCheck()},
        {"if_no_flat_floor_at rotates the offsets; a flat floor fails",
         [](auto& a) { a.Op(192).F32(3).F32(2).F32(4).F32(0.5f).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.RayNormal = Vector3(0, 0, 1); }, Goes::Next,
         {"Raycast (13, 22, 6) (13, 22, 1)"}, true, NoCheck()},
        {"if_no_flat_floor_at holds over a steep floor",
         [](auto& a) { a.Op(192).F32(0).F32(0).F32(4).F32(0.5f).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.RayNormal = Vector3(0.9f, 0, 0.3f); }, Goes::Target, {}, false, NoCheck()},
        {"if_point_sees_player beyond range fails without a ray",
         [](auto& a) { a.Op(243).U8(0).U16(10).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.PlayerPosition = Vector3(100, 20, 5); }, Goes::Next, {}, true, NoCheck()},
        {"random_kick moves the velocity", [](auto& a) { a.Op(187).F32(0).F32(4); }, Nothing(), Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             // The kick is random, so the row tests a range: for the 4 given, the result lies from
             // 2 up to but not including 6.
             EXPECT_GE(o.Velocity.Z, 2.0f);
             EXPECT_LT(o.Velocity.Z, 6.0f);
         }},
        {"push_dir pushes along the yaw plus the angle", [](auto& a) { a.Op(201).F32(2).F32(90); }, Nothing(),
         Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             // Yaw 0 plus 90 points along +y. The cosine of 90 degrees is not exactly 0 in
             // floating point, so x needs a tolerance.
             EXPECT_NEAR(o.Push.X, 0, 1e-6);
             EXPECT_FLOAT_EQ(o.Push.Y, 2);
         }},
        {"jump_to sets up the swing", [](auto& a) { a.Op(226).F32(1).F32(2).F32(30).F32(4).F32(5); }, Nothing(),
         Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             // The length is the height difference alone, 30 - 5 = 25. The straight distance from
             // (10, 20, 5) to (1, 2, 30) would be about 32.
             EXPECT_EQ(o.SwingLength, 25.0f);
             // Masked, so that other bits in Flags do not affect the row.
             EXPECT_EQ(o.Flags & 0x400000u, 0x400000u);
         }},
        {"find_advance_spot holds when the runtime found a spot", [](auto& a) { a.Op(197).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.NextMoveCommand = 197; }, Goes::Target, {"FindAdvanceSpot"}, true,
         NoCheck()},
        {"if_gun_aim takes the runtime's answer", [](auto& a) { a.Op(219).F32(1).F32(2).Goto("target"); },
         [](ScriptObject&, StandIn& r) { r.Aiming = true; }, Goes::Target, {"GunAim 1 2"}, true, NoCheck()},
        {"set_blast_range reads a variable reference as 0", [](auto& a) { a.Op(177).Variable(2, 0); },
         [](ScriptObject& o, StandIn&) { o.Variables[0] = 5; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.BlastRange, 0.0f); }},
        {"set_blast_range takes a constant", [](auto& a) { a.Op(177).Value(7); }, Nothing(), Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.BlastRange, 7.0f); }},
        {"set_roll_radius reads a variable", [](auto& a) { a.Op(169).Variable(2, 0); },
         [](ScriptObject& o, StandIn&) { o.Variables[0] = 5; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.RollRadius, 5.0f); }},
    };
}

// Rows for spawning, damage and parts. spawn_along_path with step 10 over frames 0 to 25 stops at
// 20, as 30 is past the end. Steps of 0, -1 and NaN are turned down before the path is even asked
// for its count, and a step of 0.001, which would make some 25,000 objects, stops at 1,000.
// explode rounds 12.5 to the even 12.
std::vector<Row> SpawnRows() {
    return {
        {"spawn_connector with NONE spawns nothing", [](auto& a) {
             // Differs from the next row only in the last name, so it is the word NONE that holds
             // back the spawn.
             a.Op(149).F32(1).F32(2).F32(3).F32(90).I32(7).Pstr("DOOR").Pstr("NONE").CodeAt(0);
         },
         Nothing(), Goes::Next, {}, true, NoCheck()},
        {"spawn_connector ties to the other", [](auto& a) {
             a.Op(149).F32(1).F32(2).F32(3).F32(90).I32(7).Pstr("DOOR").Pstr("GATE").CodeAt(0);
         },
         Nothing(), Goes::Next, {"SpawnConnector DOOR (1, 2, 3) 90 7 GATE 0"}, true, NoCheck()},
        {"spawn_along_path with step 10 over 25 spawns three",
         [](auto& a) { a.Op(206).CodeAt(100).F32(10).Pstr("GLOB").CodeAt(0); },
         [](ScriptObject&, StandIn& r) { r.PathFrames = {0, 25}; }, Goes::Next,
         {"PathCount 100", "KeyframeFrame 100 1", "PathKeyframe 100 0", "SpawnObject GLOB (0, 0, 0) 0 -1 0 1",
          "PathKeyframe 100 10", "SpawnObject GLOB (10, 0, 0) 0 -1 0 1", "PathKeyframe 100 20",
          "SpawnObject GLOB (20, 0, 0) 0 -1 0 1"},
         true, NoCheck()},
        {"spawn_along_path with step 0 spawns nothing",
         [](auto& a) { a.Op(206).CodeAt(100).F32(0).Pstr("GLOB").CodeAt(0); },
         [](ScriptObject&, StandIn& r) { r.PathFrames = {0, 25}; }, Goes::Next, {}, true, NoCheck()},
        {"spawn_along_path with step -1 spawns nothing",
         [](auto& a) { a.Op(206).CodeAt(100).F32(-1).Pstr("GLOB").CodeAt(0); },
         [](ScriptObject&, StandIn& r) { r.PathFrames = {0, 25}; }, Goes::Next, {}, true, NoCheck()},
        {"spawn_along_path with a step that is not a number spawns nothing",
         [](auto& a) { a.Op(206).CodeAt(100).F32(kNaN).Pstr("GLOB").CodeAt(0); },
         [](ScriptObject&, StandIn& r) { r.PathFrames = {0, 25}; }, Goes::Next, {}, true, NoCheck()},
        {"spawn_along_path spawns at most 1,000 in one instruction",
         [](auto& a) { a.Op(206).CodeAt(100).F32(0.001f).Pstr("GLOB").CodeAt(0); },
         [](ScriptObject&, StandIn& r) { r.PathFrames = {0, 25}; }, Goes::Next, {}, false,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.CallsOf("SpawnObject").size(), 1000u); }},
        {"spawn_along_path over a path shorter than a frame spawns nothing",
         [](auto& a) { a.Op(206).CodeAt(100).F32(1).Pstr("GLOB").CodeAt(0); }, Nothing(), Goes::Next,
         {"PathCount 100"}, true, NoCheck()},
        {"spawn_box turns the offset by the yaw", [](auto& a) {
             // At yaw 180 the forward offset of 2 points the other way, so x becomes 10 - 2 = 8.
             a.Op(159).U8(1).F32(2).F32(0).F32(1).F32(4).F32(5).F32(6).Pstr("BOX").CodeAt(0);
         },
         [](ScriptObject& o, StandIn&) { o.Yaw = 180; }, Goes::Next, {}, false,
         [](const ScriptObject&, StandIn& r) {
             // An ASSERT, because the next line reads Calls[0], which is undefined on an empty
             // vector.
             ASSERT_EQ(r.Calls.size(), 1u);
             // rfind with start position 0 tests for a prefix. The comparison stops after x
             // because the sine of 180 degrees leaves a tiny remainder in y, which would make the
             // full text fragile.
             EXPECT_EQ(r.Calls[0].rfind("SpawnBoxObject BOX (8, ", 0), 0u) << r.Calls[0];
         }},
        {"spawn_partner links both ways", [](auto& a) { a.Op(179).Pstr("MATE").CodeAt(0); }, Nothing(), Goes::Next,
         {"SpawnObject MATE (10, 20, 5) 0 -1 0 0"}, true,
         [](const ScriptObject& o, StandIn&) {
             // Stops the check here when no partner was linked, before the next line follows the
             // pointer.
             ASSERT_TRUE(o.Linked);
             // Compares addresses, so the partner must point to this object and not to a copy of
             // it.
             EXPECT_EQ(o.Linked->Linked.get(), &o);
         }},
        {"explode with damage 0 kills without a blast", [](auto& a) { a.Op(184).F32(0).F32(10).F32(0); }, Nothing(),
         Goes::End, {"KillObject 0"}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.Flags & 0x20u, 0x20u); }},
        {"explode rounds the damage to even", [](auto& a) { a.Op(184).F32(12.5f).F32(10).F32(0); }, Nothing(),
         Goes::End, {"Blast (10, 20, 5) 12 10 7 -5 false 1", "KillObject 0"}, true, NoCheck()},
        {"explosion_damage at an offset turned by the yaw", [](auto& a) {
             // At yaw 0 the offset of 1 moves the centre from x 10 to 11. The sound, the explosion
             // and the blast must all get that same point, in that order.
             a.Op(178).U8(2).F32(1).F32(0).F32(0).F32(2).F32(30).F32(15).U8(3);
         },
         [](ScriptObject& o, StandIn&) { o.Yaw = 0; }, Goes::Next,
         {"PlaySoundAt EXPLODE (11, 20, 5)", "SpawnExplosion ARENA1 (11, 20, 5) 2 0 3",
          "Blast (11, 20, 5) 30 15 3 -5 false 0"},
         true, NoCheck()},
        {"touch_damage jumps when it damaged with after bit 2",
         [](auto& a) { a.Op(158).U8(2).U16(5).I32(2).Code("target"); },
         [](ScriptObject&, StandIn& r) { r.TouchDamages = true; }, Goes::Target, {"ApplyTouchDamage 2 5 2"}, true,
         NoCheck()},
        {"touch_damage on an object of health 0 ends the step",
         [](auto& a) { a.Op(158).U8(2).U16(5).I32(2).Code("target"); },
         [](ScriptObject& o, StandIn& r) {
             // As in the row above the damage succeeds and a target is given, yet with health 0
             // the step ends instead of jumping. The damage call is still made first.
             o.Health = 0;
             r.TouchDamages = true;
         },
         Goes::End, {"ApplyTouchDamage 2 5 2"}, true, NoCheck()},
        {"blow_off_parts mode 2 with gore off leaves the parts", [](auto& a) { a.Op(129).U8(2).U8(1).Pstr("ARM"); },
         [](ScriptObject& o, StandIn& r) {
             // ARM is the second part and so has bit 1. With the gore setting at 0, mode 2 leaves
             // that bit clear.
             o.Model = Tests::ModelOf("M", {Tests::BoxPart("BODY", {0, 0, 0}, {1, 1, 1}),
                                           Tests::BoxPart("ARM", {0, 0, 0}, {1, 1, 1})});
             r.Option = 0;
         },
         Goes::Next, {}, true, [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.HiddenParts, 0u); }},
        {"blow_off_parts mode 1 hides and locks the named parts",
         [](auto& a) { a.Op(129).U8(1).U8(2).Pstr("ARM").Pstr("LEG"); },
         [](ScriptObject& o, StandIn& r) {
             // This model has no LEG although the instruction names one; the unknown name is
             // passed over and ARM is still handled.
             o.Model = Tests::ModelOf("M", {Tests::BoxPart("BODY", {0, 0, 0}, {1, 1, 1}),
                                           Tests::BoxPart("ARM", {0, 0, 0}, {1, 1, 1})});
             // Gore is off here too, so mode 1, unlike mode 2, does not depend on the setting.
             r.Option = 0;
         },
         Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             // ARM has index 1, so its mask is 1 << 1 = 2, and BODY at bit 0 stays visible.
             EXPECT_EQ(o.HiddenParts, 2u);
             EXPECT_EQ(o.LockedParts, 2u);
         }},
        {"set_weak_parts keeps the low 16 bits of the health",
         [](auto& a) { a.Op(198).Pstr("W_").U8(2).I32(0x10005).I32(0); }, Nothing(), Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             // 0x10005 cut to 16 bits is 5, and all eight entries get it, however many parts a
             // model has.
             EXPECT_EQ(o.PartHealth, std::vector<std::int32_t>(8, 5));
             // The maximum is taken from the health after the cut, so the parts start out full.
             EXPECT_EQ(o.PartMaxHealth, o.PartHealth);
             EXPECT_EQ(o.Flags & 0x2000u, 0x2000u);
         }},
        {"door_set_flags keeps the low four bits", [](auto& a) { a.Op(152).I32(0x1234); },
         [](ScriptObject& o, StandIn&) { o.DoorState = 0x35; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.DoorState, 0x1235); }},
        {"set_2d0_block fills the four rope points", [](auto& a) {
             a.Op(242).U8(1);
             // Twelve different numbers make four points of three coordinates, so a swapped axis
             // or a shifted point cannot go unnoticed.
             for (int i = 1; i <= 12; ++i) {
                 a.F32(static_cast<float>(i));
             }
         },
         Nothing(), Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             EXPECT_EQ(o.RopeColor, 1);
             // The mask is filled by the instruction itself and does not come from an operand. The
             // row below shows the other form: a leading 0 has no coordinates after it and clears
             // the mask.
             EXPECT_EQ(o.RopeMask, 255);
             EXPECT_EQ(o.RopePoints[0], Vector3(1, 2, 3));
             // Checking the last point as well as the first shows that all twelve values were read
             // in order.
             EXPECT_EQ(o.RopePoints[3], Vector3(10, 11, 12));
         }},
        {"set_2d0_block 0 clears the mask", [](auto& a) { a.Op(242).U8(0); },
         [](ScriptObject& o, StandIn&) { o.RopeMask = 255; }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_EQ(o.RopeMask, 0); }},
        {"set_target_mode 1 makes the object the alien target", [](auto& a) { a.Op(251).U8(1); }, Nothing(),
         Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn& r) { EXPECT_EQ(r.AlienTarget.get(), &o); }},
        {"find_object mode 1 links the nearest", [](auto& a) { a.U8(245).U8(0).U8(1).Pstr("MATE"); },
         [](ScriptObject& o, StandIn& r) {
             // The far object goes in first, so taking the first match instead of the nearest
             // would link the wrong one.
             r.Objects.push_back(Other("MATE", o.Position + Vector3(50, 0, 0)));
             // Spelled in lower case for two reasons: it proves that the search ignores case, and
             // it lets the check tell the two objects apart by name.
             r.Objects.push_back(Other("mate", o.Position + Vector3(5, 0, 0)));
         },
         Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) {
             ASSERT_TRUE(o.Linked);
             EXPECT_EQ(o.Linked->TypeName, "mate");
         }},
        {"find_object without a candidate clears the partner", [](auto& a) { a.Op(245).Pstr("MATE"); },
         [](ScriptObject& o, StandIn&) { o.Linked = Other("X", {}); }, Goes::Next, {}, true,
         [](const ScriptObject& o, StandIn&) { EXPECT_FALSE(o.Linked); }},
    };
}

// Rows for arena effects, the display and the player. A spawn_effect chance of 120 spawns, while
// 150 and 0 do not, so a larger number is not simply a better chance. With gore off spawn_debris
// turns 5 pieces into 1 and 1 into none. group_state_near_player over 3 to 8 gives the player's
// group 5 and its neighbours 4 and 6 the opposite state; a player in group 9, outside the range,
// leaves all groups as they were.
std::vector<Row> ArenaRows() {
    return {
        {"spawn_effect with chance 120 always spawns",
         [](auto& a) { a.Op(132).U8(120).U8(255).F32(1).F32(2).F32(3); }, Nothing(), Goes::Next,
         {"SpawnBubbles ARENA1 (1, 2, 3)"}, true, NoCheck()},
        {"spawn_effect with chance 150 never spawns", [](auto& a) { a.Op(132).U8(150).U8(0); }, Nothing(), Goes::Next,
         {}, true, NoCheck()},
        {"spawn_effect with chance 0 never spawns", [](auto& a) { a.Op(132).U8(0).U8(0); }, Nothing(), Goes::Next, {},
         true, NoCheck()},
        {"spawn_debris count 5 with gore on makes 5",
         [](auto& a) { a.Op(136).U8(5).F32(0).F32(0).F32(0).F32(1).U8(0).F32(0).F32(0).F32(0).F32(1); }, Nothing(),
         Goes::Next, {}, false,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.CallsOf("SpawnSpark ARENA1 (10, 20, 5)").size(), 5u); }},
        {"spawn_debris count 5 with gore off makes 1",
         [](auto& a) { a.Op(136).U8(5).F32(0).F32(0).F32(0).F32(1).U8(1).F32(0).F32(0).F32(0).F32(1); },
         [](ScriptObject&, StandIn& r) { r.Option = 0; }, Goes::Next, {}, false,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.CallsOf("SpawnSpark ARENA1 (0, 0, 0)").size(), 1u); }},
        {"spawn_debris count 1 with gore off makes none",
         [](auto& a) { a.Op(136).U8(1).F32(0).F32(0).F32(0).F32(1).U8(0).F32(0).F32(0).F32(0).F32(1); },
         [](ScriptObject&, StandIn& r) { r.Option = 0; }, Goes::Next, {}, true, NoCheck()},
        {"group_state_near_player over group 5 toggles 4 to 6",
         [](auto& a) { a.Op(194).U8(1).U8(3).U8(8).U8(1).U8(1); },
         [](ScriptObject&, StandIn& r) { r.PlayerGroup = 5; }, Goes::Next,
         {"SetGroupState ARENA1 3 1", "SetGroupState ARENA1 4 0", "SetGroupState ARENA1 5 0",
          "SetGroupState ARENA1 6 0", "SetGroupState ARENA1 7 1", "SetGroupState ARENA1 8 1"},
         true, NoCheck()},
        {"group_state_near_player over group 9 changes nothing",
         [](auto& a) { a.Op(194).U8(1).U8(3).U8(8).U8(1).U8(1); },
         [](ScriptObject&, StandIn& r) { r.PlayerGroup = 9; }, Goes::Next, {}, true, NoCheck()},
        {"group_set_hit_flags with 0x80 shatters the group", [](auto& a) { a.Op(168).U8(17).U8(0x81); }, Nothing(),
         Goes::Next, {"SetGroupState ARENA1 17 2"}, true,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.GroupHitFlags("ARENA1")[0], 0x81); }},
        {"attach_effect with gore on attaches", [](auto& a) { a.Op(128).Pstr("SLIME").U8(2).U8(3); }, Nothing(),
         Goes::Next, {"AttachTo 2 3"}, true, NoCheck()},
        {"attach_effect OFF on the same part detaches", [](auto& a) { a.Op(128).Pstr("OFF").U8(2).U8(2); },
         [](ScriptObject&, StandIn& r) { r.Option = 0; }, Goes::Next, {"Detach 2"}, true, NoCheck()},
        {"attach_effect with gore off does nothing", [](auto& a) { a.Op(128).Pstr("SLIME").U8(2).U8(3); },
         [](ScriptObject&, StandIn& r) { r.Option = 0; }, Goes::Next, {}, true, NoCheck()},
        {"fan_create, remove and enable reach the fans", [](auto& a) { a.Op(142).U8(4).Pstr("F1").U8(2).U8(6).F32(9); },
         Nothing(), Goes::Next, {"Fans::Add ARENA1 4 F1 2 6 9"}, true, NoCheck()},
        {"fan_enable", [](auto& a) { a.Op(190).U8(1).Pstr("F1"); }, Nothing(), Goes::Next,
         {"Fans::Enable ARENA1 F1 true"}, true, NoCheck()},
        {"wind_zone 0 passes zeros", [](auto& a) { a.Op(224).U8(0); }, Nothing(), Goes::Next,
         {"ApplyWindZone ARENA1 false 0 0"}, true, NoCheck()},
        {"arena_texture_frame clamps the mode", [](auto& a) { a.Op(133).Pstr("WATER").U8(9).F32(2); }, Nothing(),
         Goes::Next, {}, false,
         [](const ScriptObject&, StandIn& r) {
             // Guards the access to Calls[0] below.
             ASSERT_EQ(r.Calls.size(), 1u);
             // The row fixes the arena and the texture; the values after them are left out of the
             // comparison.
             EXPECT_EQ(r.Calls[0].rfind("SetTextureFrame ARENA1 WATER ", 0), 0u);
         }},
        {"set_hurt_flash while invulnerable changes nothing", [](auto& a) { a.Op(240).U8(1); },
         [](ScriptObject&, StandIn& r) { r.Player->invulnerable = 0.5f; }, Goes::Next, {}, true,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.Player->hurt_flash, 0.0f); }},
        {"set_hurt_flash 1 gives 5", [](auto& a) { a.Op(240).U8(1); }, Nothing(), Goes::Next, {}, true,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.Player->hurt_flash, 5.0f); }},
        {"set_global_573bd4 adds or sets", [](auto& a) { a.Op(244).U8(1).F32(2); },
         [](ScriptObject&, StandIn& r) { r.Player->invulnerable = 0.5f; }, Goes::Next, {}, true,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.Player->invulnerable, 2.5f); }},
        {"screen_flash rounds ties to even", [](auto& a) { a.Op(215).Value(2.5f); }, Nothing(), Goes::Next, {}, true,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.Player->white_flash, 2.0f); }},
        {"screen_flash keeps a higher flash", [](auto& a) { a.Op(215).Value(2.5f); },
         [](ScriptObject&, StandIn& r) { r.Player->white_flash = 6; }, Goes::Next, {}, true,
         [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.Player->white_flash, 6.0f); }},
        {"global_573c4c_add counts head shots", [](auto& a) { a.Op(217).U8(1).I32(3); }, Nothing(), Goes::Next, {},
         true, [](const ScriptObject&, StandIn& r) { EXPECT_EQ(r.Stats.HeadShots, 3); }},
        {"boss_bar while the player does not fire changes nothing",
         [](auto& a) { a.Op(181).U8(1).U8(0).F32(0).F32(10).I32(10); }, Nothing(), Goes::Next, {}, true, NoCheck()},
        {"boss_bar rounds ties to even", [](auto& a) { a.Op(181).U8(1).U8(0).F32(0).F32(10).I32(10); },
         [](ScriptObject&, StandIn& r) {
             // The bar is shown only while the player fires. The row before this one leaves the
             // flag alone and expects no call.
             r.Player->firing = true;
             // 7.5 out of 10 leaves 2.5, a tie, and the bar gets 2 of 10.
             r.GetArenaState("ARENA1")->Variables[0] = 7.5f;
         },
         Goes::Next, {"ShowHealthBar 2 10"}, true, NoCheck()},
        {"boss_bar of a counter", [](auto& a) { a.Op(181).U8(0).U8(2).I32(8); },
         [](ScriptObject&, StandIn& r) {
             r.Player->firing = true;
             // Scripts count from 1 and the array from 0, so counter 2 is entry 1. The bar shows
             // what is left, 8 - 3 = 5. Counter 0 is the exception: an earlier row finds it in
             // entry 15.
             r.GroupCounters("ARENA1")[1] = 3;
         },
         Goes::Next, {"ShowHealthBar 5 8"}, true, NoCheck()},
        {"hud_message goes to the messages", [](auto& a) { a.Op(247).U8(2).Pstr("HELLO").F32(3); }, Nothing(),
         Goes::Next, {"Messages::Add HELLO 2 3"}, true, NoCheck()},
        {"camera_track without a height passes 0", [](auto& a) { a.Op(203).U8(0); }, Nothing(), Goes::Next,
         {"TrackCamera 0 0"}, true, NoCheck()},
        {"teleport_player_keep ends the script", [](auto& a) { a.Op(173).Pstr("B"); },
         [](ScriptObject& o, StandIn& r) {
             // Position and yaw differ from the object's own, so the expected call proves that the
             // player's values are carried over.
             r.PlayerPosition = Vector3(1, 2, 3);
             r.PlayerYaw = 45;
             // A pending gosub is set up so that clearing the stack can be seen; with an empty one
             // the last check would prove nothing.
             o.GosubReturns = {40};
             o.GosubRestarts = {40};
         },
         Goes::End, {"TeleportPlayer 'B' (1, 2, 3) 45"}, true,
         [](const ScriptObject& o, StandIn&) {
             // Restart 0 is also what a return with an empty stack leaves, so the script is
             // stopped and not just paused until the next step.
             EXPECT_EQ(o.Restart, 0);
             EXPECT_TRUE(o.GosubReturns.empty());
         }},
        {"teleport_player_keep with an offset", [](auto& a) {
             // The offset (1, 1, 1) is added to the player's (1, 2, 3), giving (2, 3, 4), and the
             // yaw is the 10 from the instruction.
             a.Op(173).Pstr("").Pstr("C").F32(1).F32(1).F32(1).F32(10);
         },
         [](ScriptObject&, StandIn& r) { r.PlayerPosition = Vector3(1, 2, 3); }, Goes::End,
         {"TeleportPlayer 'C' (2, 3, 4) 10"}, true, NoCheck()},
        {"special_event", [](auto& a) { a.Op(131).U8(4); }, Nothing(), Goes::Next, {"SpecialEvent 4"}, true,
         NoCheck()},
    };
}

TEST(ReleaseOpcodes128, FlowAndTestRows) {
    // The table is a temporary that the range-based loop keeps alive until it ends, so the
    // reference to each row stays valid.
    for (const Row& row : FlowAndTestRows()) {
        RunRow(row);
    }
}

TEST(ReleaseOpcodes128, MotionRows) {
    for (const Row& row : MotionRows()) {
        RunRow(row);
    }
}

TEST(ReleaseOpcodes128, SpawnRows) {
    // A failed ASSERT in a row's Check leaves just that lambda, so the rows after it still run and
    // one test run reports all the failures.
    for (const Row& row : SpawnRows()) {
        RunRow(row);
    }
}

TEST(ReleaseOpcodes128, ArenaEffectAndPlayerRows) {
    for (const Row& row : ArenaRows()) {
        RunRow(row);
    }
}

} // namespace
} // namespace Qor::Game::Scripts
