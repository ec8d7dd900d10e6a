// Effects of the opcodes that spawn objects and projectiles, command and release other objects,
// change arenas and triangle groups, move and hurt the player, and drive the object's animation
// and sounds.

#include "tests/game/scripts/vm/OpcodeRows.h"

#include "fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::Game::Scripts {
namespace {

using TestRig::AddObject;
using TestRig::OpcodeRow;
using TestRig::RunRows;
using TestRig::ScriptAssembler;
using TestRig::ScriptRuntimeStandIn;
using TestRig::VmRig;

using Obj = ScriptObject;
using Rt = ScriptRuntimeStandIn;
using Calls = std::vector<std::string>;

// Operands are assembled in the order the instruction reads them, and the logged call shows what
// reached the runtime. Plain spawns log -1 in the place where spawn_chain logs the child's number.
// In opcode 61 the leading byte picks the source: 1 is followed by a part name, 0 by the number of
// a model point.
TEST(SpawningOpcodes, SpawnAndFire) {
    // A row holds a name, the script, an optional setup, an optional check, the expected calls
    // and, in some rows, the label where execution should end. A nullptr leaves out the setup or
    // the check.
    RunRows({
        {"spawn", [](ScriptAssembler& a) { a.Op(86).F32(1).F32(2).F32(3).Pstr("XB").CodeAt(104); }, nullptr, nullptr,
         Calls{"SpawnObject XB (1, 2, 3) 0 -1 104 0"}},
        {"spawn_relative unturned", [](ScriptAssembler& a) { a.Op(113).F32(1).F32(2).F32(3).Pstr("XB").CodeAt(0); },
         [](Obj& o, Rt&) { o.Position = {10, 20, 30}; }, nullptr, Calls{"SpawnObject XB (11, 22, 33) 0 -1 0 0"}},
        {"spawn_relative turns the offset with the yaw",
         [](ScriptAssembler& a) { a.Op(113).F32(1).F32(2).F32(3).Pstr("XB").CodeAt(0); },
         [](Obj& o, Rt&) {
             // With yaw 90 the offset (1, 2) turns into (-2, 1), so X is 10 - 2 = 8 and Y is 20 +
             // 1 = 21. Both the position and the yaw are nonzero so that a spawn ignoring either
             // one would fail.
             o.Position = {10, 20, 30};
             o.Yaw = 90;
         },
         [](const Obj&, const Rt& r) {
             // The assertion ends the check when nothing was spawned, because the lines below
             // index element 0.
             ASSERT_EQ(r.Spawned.size(), 1u);
             // X and Y go through a float rotation, hence the tolerance. The row passes
             // std::nullopt for its calls, as their text would depend on the rounded digits.
             EXPECT_NEAR(r.Spawned[0]->Position.X, 8, 1e-5f);
             EXPECT_NEAR(r.Spawned[0]->Position.Y, 21, 1e-5f);
             // The turn is about the vertical axis, so Z is a plain sum, 30 + 3, and can be
             // compared exactly.
             EXPECT_EQ(r.Spawned[0]->Position.Z, 33);
         },
         std::nullopt},
        {"fire from a named part", [](ScriptAssembler& a) { a.Op(61).U8(1).Pstr("GUN").Pstr("BOLT").CodeAt(104); },
         nullptr, nullptr, Calls{"FireProjectile [1, GUN] BOLT 104"}},
        {"fire from a model point", [](ScriptAssembler& a) { a.Op(61).U8(0).U8(3).Pstr("ROCKET").CodeAt(0); }, nullptr,
         nullptr, Calls{"FireProjectile [0, 3] ROCKET 0"}},
    });
}

// Numbers of new links continue from the children that already exist and are handed out from the
// highest down. With a count of 3 and no children they are 2, 1, 0; with three children present
// they are 5, 4, 3. A failed spawn ends the loop, but the failed attempt is still in the log.
TEST(SpawningOpcodes, Chains) {
    // Gives the running object three chain children numbered 0 to 2. They are added in that order,
    // so the index in Objects equals the number, which the release row relies on.
    const auto childrenOf = [](Obj& o, Rt& r) {
        for (int i = 0; i < 3; ++i) {
            auto child = AddObject(r, "LINK", i);
            // shared_from_this needs an object already owned by a shared_ptr; on a plain local
            // object it would throw.
            child->Leader = o.shared_from_this();
            // A leader alone does not make a chain child: the opcodes count an object only if its
            // move command is 30 as well.
            child->MoveCommand = 30;
        }
    };
    RunRows({
        {"spawn_chain numbers from the count down", [](ScriptAssembler& a) { a.Op(29).U8(3).Pstr("LINK").CodeAt(104); },
         [](Obj& o, Rt&) { o.Position = {1, 2, 3}; },
         [](const Obj& o, const Rt& r) {
             // The size is asserted first, since the loop below would pass without checking
             // anything on an empty list.
             ASSERT_EQ(r.Spawned.size(), 3u);
             for (const auto& child : r.Spawned) {
                 // The logged spawn arguments show neither the command nor the leader, so both are
                 // read from the new objects.
                 EXPECT_EQ(child->MoveCommand, 30);
                 EXPECT_EQ(child->Leader.get(), &o);
             }
         },
         Calls{"SpawnObject LINK (1, 2, 3) 0 2 104 0", "SpawnObject LINK (1, 2, 3) 0 1 104 0",
               "SpawnObject LINK (1, 2, 3) 0 0 104 0"}},
        {"spawn_chain goes on from the last child", [](ScriptAssembler& a) { a.Op(29).U8(3).Pstr("LINK").CodeAt(104); },
         childrenOf, nullptr,
         Calls{"SpawnObject LINK (0, 0, 0) 0 5 104 0", "SpawnObject LINK (0, 0, 0) 0 4 104 0",
               "SpawnObject LINK (0, 0, 0) 0 3 104 0"}},
        {"spawn_chain stops when a spawn fails", [](ScriptAssembler& a) { a.Op(29).U8(3).Pstr("LINK").CodeAt(104); },
         [](Obj&, Rt& r) { r.SpawnsLeft = 1; },
         [](const Obj&, const Rt& r) { EXPECT_EQ(r.Spawned.size(), 1u); },
         Calls{"SpawnObject LINK (0, 0, 0) 0 2 104 0", "SpawnObject LINK (0, 0, 0) 0 1 104 0"}},
        {"release_children releases the newest", [](ScriptAssembler& a) { a.Op(49).U8(2).Goto("yes"); }, childrenOf,
         [](const Obj& o, const Rt& r) {
             // Two of three are released from the high end, so number 0 keeps its leader and its
             // command. Enough children were found, so the goto is not taken.
             EXPECT_EQ(r.Objects[0]->Leader.get(), &o);
             EXPECT_EQ(r.Objects[0]->MoveCommand, 30);
             // Releasing clears both halves of the link: the leader pointer and the move command,
             // which goes back to 0.
             for (std::size_t i : {1u, 2u}) {
                 EXPECT_EQ(r.Objects[i]->Leader, nullptr);
                 EXPECT_EQ(r.Objects[i]->MoveCommand, 0);
             }
         }},
        {"release_children with too few calls the action", [](ScriptAssembler& a) { a.Op(49).U8(2).Gosub("yes"); },
         [](Obj& o, Rt& r) {
             // The one real child, against a count of 2. Its number 7 shows that children need not
             // be numbered from 0.
             auto child = AddObject(r, "LINK", 7);
             child->Leader = o.shared_from_this();
             child->MoveCommand = 30;
             // Not chain children: another arena, another command.
             auto away = AddObject(r, "LINK", 8, "ARENA2");
             // Leader and command both match here, so only the arena can exclude this object.
             away->Leader = o.shared_from_this();
             away->MoveCommand = 30;
             // The arena and the leader match here, and the move command is left at its default,
             // so only the command can exclude it.
             AddObject(r, "LINK", 9)->Leader = o.shared_from_this();
         },
         [](const Obj& o, const Rt& r) {
             // Falling short does not cancel the release: the one child found is let go before the
             // action runs.
             EXPECT_EQ(r.Objects[0]->Leader, nullptr);
             EXPECT_EQ(r.Objects[1]->Leader.get(), &o);
             EXPECT_EQ(r.Objects[2]->Leader.get(), &o);
             // The gosub leaves one return entry on the running object, which tells it apart from
             // a goto to the same label.
             EXPECT_EQ(o.GosubReturns.size(), 1u);
         },
         Calls{}, "yes"},
        {"release_children 0", [](ScriptAssembler& a) { a.Op(49).U8(0).Goto("yes"); }},
    });
}

// Opcode 4 is a command byte, operands that depend on the command, then a selector byte with
// operands of its own. Selectors 2 and 7 read a type name, 3 reads nothing, 5 reads a name and an
// instance number, and 6 and 10 read a float before the name. Command 43 takes two floats for
// PointNearTarget and sends the point it returns; the other commands shown send (0, 0, 0).
TEST(SpawningOpcodes, Commands) {
    // The logged fields are command, code offset, point, selector, type, distance or height, and
    // instance number. Operands a selector does not read are logged as 0 or ''. In the last two
    // rows command 7 carries an action that is no jump, so no call is logged at all.
    RunRows({
        {"move near the target, by type", [](ScriptAssembler& a) { a.Op(4).U8(43).F32(20).F32(90).U8(2).Pstr("XB"); },
         [](Obj&, Rt& r) { r.NearTargetPoint = {7, 8, 9}; }, nullptr,
         Calls{"PointNearTarget 20 90", "CommandObjects 43 0 (7, 8, 9) 2 'XB' 0 0"}},
        {"within a distance", [](ScriptAssembler& a) { a.Op(4).U8(1).U8(6).F32(50).Pstr("XB"); }, nullptr, nullptr,
         Calls{"CommandObjects 1 0 (0, 0, 0) 6 'XB' 50 0"}},
        {"above a height", [](ScriptAssembler& a) { a.Op(4).U8(1).U8(10).F32(-5).Pstr("GUARD"); }, nullptr, nullptr,
         Calls{"CommandObjects 1 0 (0, 0, 0) 10 'GUARD' -5 0"}},
        {"by instance number", [](ScriptAssembler& a) { a.Op(4).U8(2).U8(5).Pstr("XB").I32(1003); }, nullptr, nullptr,
         Calls{"CommandObjects 2 0 (0, 0, 0) 5 'XB' 0 1003"}},
        {"followers", [](ScriptAssembler& a) { a.Op(4).U8(2).U8(7).Pstr("LINK"); }, nullptr, nullptr,
         Calls{"CommandObjects 2 0 (0, 0, 0) 7 'LINK' 0 0"}},
        {"every type", [](ScriptAssembler& a) { a.Op(4).U8(2).U8(3); }, nullptr, nullptr,
         Calls{"CommandObjects 2 0 (0, 0, 0) 3 '' 0 0"}},
        {"a return action sends nothing", [](ScriptAssembler& a) { a.Op(4).U8(7).Return().U8(9); }},
        {"a plain action byte sends nothing", [](ScriptAssembler& a) { a.Op(4).U8(7).NoAction().U8(9); }},
    });
}

// Here the jump is a message to other objects and not a jump of the object that runs the opcode,
// so its own return stack and restart point must come out untouched.
TEST(SpawningOpcodes, JumpCommandsSendTheirTargetAndContinue) {
    ScriptAssembler a;
    // The three instructions lie back to back, so the label after each one is also the offset
    // where execution must continue. A wrongly decoded operand length would show up as a wrong
    // return value.
    a.Label("goto").Op(4).U8(7).Goto("t1").U8(9);
    a.Label("gosub").Op(4).U8(7).Gosub("t1").U8(4).Pstr("XB");
    // Of the two targets only the first, t2, is sent. Listing t2 before t1 makes a mix-up visible.
    a.Label("either").Op(4).U8(7).GosubEither("t2", "t1").U8(8);
    // Each target holds an instruction of its own, which gives t1 and t2 different offsets.
    a.Label("t1").EndFrame();
    a.Label("t2").EndFrame();
    VmRig rig(a);
    // ObjectAt sets Restart to t1, the value that the last check expects to find unchanged.
    ScriptObject object = rig.ObjectAt("t1");

    EXPECT_EQ(rig.Execute(object, "goto"), rig.At("gosub"));
    EXPECT_EQ(rig.Execute(object, "gosub"), rig.At("either"));
    EXPECT_EQ(rig.Execute(object, "either"), rig.At("t1"));

    // Offsets depend on the assembled layout, so the expected text is built from the labels. A
    // goto is sent as command 7, but a gosub is sent as command 252.
    EXPECT_EQ(rig.Runtime.Calls,
              (std::vector<std::string>{fmt::format("CommandObjects 7 {} (0, 0, 0) 9 '' 0 0", rig.At("t1")),
                                        fmt::format("CommandObjects 252 {} (0, 0, 0) 4 'XB' 0 0", rig.At("t1")),
                                        fmt::format("CommandObjects 7 {} (0, 0, 0) 8 '' 0 0", rig.At("t2"))}));
    EXPECT_TRUE(object.GosubReturns.empty());
    EXPECT_EQ(object.Restart, rig.At("t1"));
}

// Hit scripts go to slot (group - 1) & 15: group 1 gives 0, group 17 gives 16 & 15 = 0, and group
// 0 gives -1 & 15 = 15. In play_sound, bits of the first byte decide what follows: three floats
// for 0x10 and 0x40, one point number for 0x20, nothing for 0x80. The whole byte is passed on, so
// 0x42 is logged as 66.
TEST(SpawningOpcodes, ArenasPlayerAndSounds) {
    RunRows({
        {"group_set_state", [](ScriptAssembler& a) { a.Op(98).U8(3).U8(1); }, nullptr, nullptr,
         Calls{"SetGroupState ARENA1 3 1"}},
        {"group_on_hit group 1", [](ScriptAssembler& a) { a.Op(99).U8(0xFF).U8(1).CodeAt(104); }, nullptr, nullptr,
         Calls{"SetGroupHitScript ARENA1 0 255 104"}},
        {"group_on_hit group 17 is group 1", [](ScriptAssembler& a) { a.Op(99).U8(2).U8(17).CodeAt(104); }, nullptr,
         nullptr, Calls{"SetGroupHitScript ARENA1 0 2 104"}},
        {"group_on_hit group 0 is the last slot", [](ScriptAssembler& a) { a.Op(99).U8(2).U8(0).CodeAt(0); }, nullptr,
         nullptr, Calls{"SetGroupHitScript ARENA1 15 2 0"}},
        {"arena_show", [](ScriptAssembler& a) { a.Op(100).Pstr("ARENA2"); }, nullptr, nullptr, Calls{"ShowArena ARENA2"}},
        {"set_loop_sound", [](ScriptAssembler& a) { a.Op(107).Pstr("HUM"); }, nullptr, nullptr,
         Calls{"SetLoopSound HUM"}},
        {"hurt_yelt", [](ScriptAssembler& a) { a.Op(109).U8(25); }, nullptr, nullptr, Calls{"HurtPlayer 25"}},
        {"teleport_player stops the script", [](ScriptAssembler& a) { a.Op(112).Pstr("ARENA2").F32(1).F32(2).F32(3).F32(90); },
         [](Obj& o, Rt&) {
             // Both lists start with an entry, since empty ones could not show that the teleport
             // clears them.
             o.GosubReturns = {20};
             o.GosubRestarts = {30};
         },
         [](const Obj& o, const Rt&) {
             // Stopping means more than ending the frame: the restart point becomes 0 and pending
             // returns are dropped, so no later return can resume the old script.
             EXPECT_EQ(o.Restart, 0);
             EXPECT_TRUE(o.GosubReturns.empty());
             EXPECT_TRUE(o.GosubRestarts.empty());
         },
         Calls{"TeleportPlayer 'ARENA2' (1, 2, 3) 90"}, "end"},
        {"teleport_player without an arena goes on", [](ScriptAssembler& a) { a.Op(112).Pstr("").F32(1).F32(2).F32(3).F32(90); },
         [](Obj& o, Rt&) { o.GosubReturns = {20}; },
         [](const Obj& o, const Rt&) {
             // When the script goes on, its restart point and its pending return have to survive
             // the call.
             EXPECT_NE(o.Restart, 0);
             EXPECT_EQ(o.GosubReturns.size(), 1u);
         },
         Calls{"TeleportPlayer '' (1, 2, 3) 90"}},
        {"play_sound with an offset", [](ScriptAssembler& a) { a.Op(89).U8(0x11).F32(1).F32(2).F32(3).Pstr("BANG"); },
         nullptr, nullptr, Calls{"PlayObjectSound BANG 17 [1, 2, 3]"}},
        {"play_sound at a model point", [](ScriptAssembler& a) { a.Op(89).U8(0x20).U8(4).Pstr("BANG"); }, nullptr,
         nullptr, Calls{"PlayObjectSound BANG 32 4"}},
        {"play_sound at a world point", [](ScriptAssembler& a) { a.Op(89).U8(0x42).F32(-1).F32(0).F32(5).Pstr("HISS"); },
         nullptr, nullptr, Calls{"PlayObjectSound HISS 66 [-1, 0, 5]"}},
        {"play_sound at the object", [](ScriptAssembler& a) { a.Op(89).U8(0x83).Pstr("HISS"); }, nullptr, nullptr,
         Calls{"PlayObjectSound HISS 131 -"}},
    });
}

// AnimationEndFrame carries state as well as a frame number: -1 means no end frame is set and -256
// means the animation has ended. if_anim_frame holds once the frame + 1 reaches its operand, so
// frame 4 satisfies 5 but not 6. It also holds for an ended or absent animation, whatever the
// operand.
TEST(SpawningOpcodes, Animation) {
    const auto animation = Tests::SyntheticAnimation(10);
    const auto withAnimation = [animation](std::int32_t endFrame, std::int32_t frame) {
        // The values are captured by copy because the returned setup runs after this call has
        // finished.
        return [animation, endFrame, frame](Obj& o, Rt&) {
            o.Animation = animation;
            o.AnimationEndFrame = endFrame;
            o.AnimationFrame = frame;
        };
    };
    // Used for the anim_end_frame rows, where the stored value is the operand minus 1, cut to a
    // signed 16-bit number. For 40000 that is 39999 - 65536 = -25537, and for 0x10002 it is 65537,
    // whose low 16 bits are 1.
    const auto endFrameIs = [](std::int32_t endFrame) {
        return [endFrame](const Obj& o, const Rt&) { EXPECT_EQ(o.AnimationEndFrame, endFrame); };
    };
    RunRows({
        {"anim_once", [](ScriptAssembler& a) { a.Op(3).CodeAt(104); },
         [animation](Obj& o, Rt& r) {
             r.Animations[104] = animation;
             // Bit 0x8 is the loop flag. It is set beforehand so that the row proves anim_once
             // clears it.
             o.Flags = 0x8;
         },
         [animation](const Obj& o, const Rt&) {
             EXPECT_EQ(o.Animation, animation);
             EXPECT_EQ(o.AnimationEndFrame, -1);
             EXPECT_EQ(o.Flags, 0u);
         },
         Calls{"GetAnimation 104"}},
        {"anim_loop keeps the running animation", [](ScriptAssembler& a) { a.Op(59).CodeAt(104); },
         [animation](Obj& o, Rt& r) {
             // The requested animation is the one already attached, so the opcode must not start
             // it again.
             r.Animations[104] = animation;
             o.Animation = animation;
             o.AnimationEndFrame = 5;
             o.AnimationFrame = 3;
         },
         [](const Obj& o, const Rt&) {
             // The loop flag is set and frame 3 is kept, but the old end frame 5 is still reset to
             // -1.
             EXPECT_EQ(o.Flags, 0x8u);
             EXPECT_EQ(o.AnimationFrame, 3);
             EXPECT_EQ(o.AnimationEndFrame, -1);
         },
         Calls{"GetAnimation 104"}},
        {"anim_once of none", [](ScriptAssembler& a) { a.Op(3).CodeAt(0); }, withAnimation(-1, 2),
         [](const Obj& o, const Rt&) {
             // Removing the animation also marks it ended, so a script waiting for its end does
             // not wait for ever.
             EXPECT_EQ(o.Animation, nullptr);
             EXPECT_EQ(o.AnimationEndFrame, -256);
         },
         Calls{"GetAnimation 0"}},
        {"if_anim_done without an animation", [](ScriptAssembler& a) { a.Op(17).Goto("yes"); }, nullptr, nullptr, Calls{},
         "yes"},
        {"if_anim_done while it runs", [](ScriptAssembler& a) { a.Op(17).Goto("yes"); }, withAnimation(-1, 9)},
        {"if_anim_done when ended", [](ScriptAssembler& a) { a.Op(17).Goto("yes"); }, withAnimation(-256, 9), nullptr,
         Calls{}, "yes"},
        {"anim_mark_ended", [](ScriptAssembler& a) { a.Op(19); }, withAnimation(-1, 2), endFrameIs(-256)},
        {"if_anim_frame one early", [](ScriptAssembler& a) { a.Op(92).U16(5).Goto("yes"); }, withAnimation(-1, 4), nullptr,
         Calls{}, "yes"},
        {"if_anim_frame before", [](ScriptAssembler& a) { a.Op(92).U16(6).Goto("yes"); }, withAnimation(-1, 4)},
        {"if_anim_frame without an animation", [](ScriptAssembler& a) { a.Op(92).U16(600).Goto("yes"); }, nullptr,
         nullptr, Calls{}, "yes"},
        {"if_anim_frame when ended", [](ScriptAssembler& a) { a.Op(92).U16(600).Goto("yes"); }, withAnimation(-256, 0),
         nullptr, Calls{}, "yes"},
        {"anim_fps", [](ScriptAssembler& a) { a.Op(58).Value(15); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.AnimationRate, 15.0f); }},
        {"anim_end_frame 0 is none", [](ScriptAssembler& a) { a.Op(118).I32(0); }, nullptr, endFrameIs(-1)},
        {"anim_end_frame 1 is frame 0", [](ScriptAssembler& a) { a.Op(118).I32(1); }, nullptr, endFrameIs(0)},
        {"anim_end_frame 32768", [](ScriptAssembler& a) { a.Op(118).I32(32768); }, nullptr, endFrameIs(32767)},
        {"anim_end_frame 32769", [](ScriptAssembler& a) { a.Op(118).I32(32769); }, nullptr, endFrameIs(-32768)},
        {"anim_end_frame 40000", [](ScriptAssembler& a) { a.Op(118).I32(40000); }, nullptr, endFrameIs(-25537)},
        {"anim_end_frame low 16 bits", [](ScriptAssembler& a) { a.Op(118).I32(0x10002); }, nullptr, endFrameIs(1)},
    });
}

} // namespace
} // namespace Qor::Game::Scripts
