// Effects of the opcodes that set an object's own state: health and death, flag bits, hidden
// parts, labels, scale and plain fields, and the tests of its hit state.

#include "tests/game/scripts/vm/OpcodeRows.h"

#include "fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::Game::Scripts {
namespace {

using TestRig::OpcodeRow;
using TestRig::RunRows;
using TestRig::ScriptAssembler;
using TestRig::ScriptRuntimeStandIn;

using Obj = ScriptObject;
using Rt = ScriptRuntimeStandIn;

// A model of three parts: BODY, HEAD and ARM.
std::shared_ptr<Formats::Model> ThreePartModel() {
    // The order of the parts matters to the tests below. A part's index is its bit in the masks,
    // so BODY is 0x1, HEAD 0x2 and ARM 0x4. A hit on a part is numbered from one, so HitEvent 2
    // means HEAD.
    return Tests::ModelOf("XB", {Tests::BoxPart("BODY", {0, 0, 0}, {1, 1, 1}), Tests::BoxPart("HEAD", {0, 0, 1}, {1, 1, 2}),
                                 Tests::BoxPart("ARM", {1, 0, 0}, {2, 1, 1})});
}

// Has the signature of a row's setup, so it can be passed as one directly or called from a longer
// setup. Each call builds a new model, so rows share no model state.
void WithModel(Obj& o, Rt&) {
    o.Model = ThreePartModel();
}

// 65000 is the threshold for indestructible health. The add_health rows set only Health, not
// Indestructible: 65000 stays as it is, while 64999 - 100 gives 64899. A result below 1 is stored
// as 0 and kills, so 50 - 100 leaves 0 and not -50, whereas 50 - 49 = 1 lives. Rows that end in
// "end" expect the script step to stop there, because the object is dead or deleted and must not
// run its next instruction.
TEST(ObjectStateOpcodes, HealthAndDeath) {
    RunRows({
        {"set_priority", [](ScriptAssembler& a) { a.Op(11).U8(7); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Priority, 7); }},
        {"set_health 65000 is indestructible", [](ScriptAssembler& a) { a.Op(16).U16(65000); }, nullptr,
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.Health, 65000);
             EXPECT_EQ(o.MaxHealth, 65000);
             // The flag is set along with the two health values, so code that looks at either one
             // sees the same state.
             EXPECT_TRUE(o.Indestructible);
         }},
        {"set_health 64999 is not", [](ScriptAssembler& a) { a.Op(16).U16(64999); },
         [](Obj& o, Rt&) { o.Indestructible = true; },
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.Health, 64999);
             // The row starts with the flag set, which shows that an ordinary health clears it
             // again.
             EXPECT_FALSE(o.Indestructible);
         }},
        {"set_health 0 kills and ends the step", [](ScriptAssembler& a) { a.Op(16).U16(0); }, nullptr,
         [](const Obj& o, const Rt&) {
             EXPECT_EQ(o.Health, 0);
             // The maximum drops to 0 together with the health. The kill goes through the runtime
             // once, as the expected call shows.
             EXPECT_EQ(o.MaxHealth, 0);
         },
         std::vector<std::string>{"KillObject 0"}, "end"},
        {"add_health leaves an indestructible health", [](ScriptAssembler& a) { a.Op(56).I16(-100); },
         [](Obj& o, Rt&) { o.Health = 65000; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.Health, 65000); }},
        {"add_health 64999 still counts", [](ScriptAssembler& a) { a.Op(56).I16(-100); },
         [](Obj& o, Rt&) { o.Health = 64999; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.Health, 64899); }},
        {"add_health below 1 kills", [](ScriptAssembler& a) { a.Op(56).I16(-100); },
         [](Obj& o, Rt&) { o.Health = 50; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.Health, 0); },
         std::vector<std::string>{"KillObject 0"}, "end"},
        {"add_health to exactly 1 lives", [](ScriptAssembler& a) { a.Op(56).I16(-49); },
         [](Obj& o, Rt&) { o.Health = 50; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.Health, 1); }},
        {"if_health", [](ScriptAssembler& a) { a.Op(127).Cond(2, 40).Goto("yes"); },
         [](Obj& o, Rt&) { o.Health = 50; }, nullptr, std::vector<std::string>{}, "yes"},
        {"if_health false", [](ScriptAssembler& a) { a.Op(127).Cond(7, 60, 70).Goto("yes"); },
         [](Obj& o, Rt&) { o.Health = 50; }},
        {"delete_self", [](ScriptAssembler& a) { a.Op(110); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_TRUE(o.Dead); }, std::vector<std::string>{"DeleteObject"}, "end"},
    });
}

// HitEvent holds a part number when positive, 0 when there is no hit, and negative codes for other
// events. if_hit accepts -4 but not -3. A test that succeeds normally consumes the hit by setting
// it to 0, so the same hit is not answered twice. A test that fails leaves it for a later
// instruction.
TEST(ObjectStateOpcodes, HitTests) {
    RunRows({
        {"if_hit takes the hit", [](ScriptAssembler& a) { a.Op(22).Goto("yes"); }, [](Obj& o, Rt&) { o.HitEvent = 5; },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.HitEvent, 0); }, std::vector<std::string>{}, "yes"},
        {"if_hit on a touch -3 is false and keeps it", [](ScriptAssembler& a) { a.Op(22).Goto("yes"); },
         [](Obj& o, Rt&) { o.HitEvent = -3; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.HitEvent, -3); }},
        {"if_hit -4 holds", [](ScriptAssembler& a) { a.Op(22).Goto("yes"); }, [](Obj& o, Rt&) { o.HitEvent = -4; },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.HitEvent, 0); }, std::vector<std::string>{}, "yes"},
        {"if_hit without a hit", [](ScriptAssembler& a) { a.Op(22).Goto("yes"); }},
        {"if_hit_part any in lower case takes the hit", [](ScriptAssembler& a) { a.Op(42).Pstr("any").Goto("yes"); },
         [](Obj& o, Rt& r) {
             WithModel(o, r);
             // 3 is the last valid part number for this model, so this is the upper edge of what
             // "any" accepts. The row with 4 covers the value just past it.
             o.HitEvent = 3;
         },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.HitEvent, 0); }, std::vector<std::string>{}, "yes"},
        {"if_hit_part by name ignores case", [](ScriptAssembler& a) { a.Op(42).Pstr("Head").Goto("yes"); },
         [](Obj& o, Rt& r) {
             WithModel(o, r);
             // Part number 2 is index 1, HEAD, which must match "Head" despite the different case.
             o.HitEvent = 2;
         },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.HitEvent, 0); }, std::vector<std::string>{}, "yes"},
        {"if_hit_part list form keeps the hit", [](ScriptAssembler& a) { a.Op(42).Pstr("").Pstr("head").Goto("yes"); },
         [](Obj& o, Rt& r) {
             WithModel(o, r);
             // Same hit as in the row before, but the list form leaves it in place after a match,
             // so later tests in the script can still see it.
             o.HitEvent = 2;
         },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.HitEvent, 2); }, std::vector<std::string>{}, "yes"},
        {"if_hit_part another part", [](ScriptAssembler& a) { a.Op(42).Pstr("ARM").Goto("yes"); },
         [](Obj& o, Rt& r) {
             WithModel(o, r);
             // The hit is on HEAD while the script asks for ARM. The failed test must not consume
             // the hit, or a following test for HEAD would miss it.
             o.HitEvent = 2;
         },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.HitEvent, 2); }},
        {"if_hit_part HitEvent 0", [](ScriptAssembler& a) { a.Op(42).Pstr("ANY").Goto("yes"); }, WithModel},
        {"if_hit_part beyond the parts", [](ScriptAssembler& a) { a.Op(42).Pstr("ANY").Goto("yes"); },
         [](Obj& o, Rt& r) {
             WithModel(o, r);
             // One past the three parts. Even "ANY" needs the number to refer to an existing part,
             // so the test fails and the value stays. Without this bound the lookup would read
             // past the end of the part list.
             o.HitEvent = 4;
         },
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.HitEvent, 4); }},
        {"if_hit_part without a model", [](ScriptAssembler& a) { a.Op(42).Pstr("ANY").Goto("yes"); },
         [](Obj& o, Rt&) { o.HitEvent = 1; }},
        {"if_flag14c_2", [](ScriptAssembler& a) { a.Op(37).Goto("yes"); }, [](Obj& o, Rt&) { o.ContactFlags = 2; },
         nullptr, std::vector<std::string>{}, "yes"},
        {"if_flag14c_2 other bits", [](ScriptAssembler& a) { a.Op(37).Goto("yes"); },
         [](Obj& o, Rt&) { o.ContactFlags = 0xFD; }},
    });
}

// The starting flags often include a bit that the opcode does not own, to show that it survives.
// For example, clearing 0x1 in 0x3 must leave 0x2.
TEST(ObjectStateOpcodes, FlagBits) {
    // Compares the whole flag word and not just the bit under test, so a stray change to another
    // bit fails the row.
    const auto flagsAre = [](std::uint32_t flags, float roll) {
        return [flags, roll](const Obj& o, const Rt&) {
            EXPECT_EQ(o.Flags, flags);
            EXPECT_EQ(o.Roll, roll);
        };
    };
    const auto startWith = [](std::uint32_t flags) {
        return [flags](Obj& o, Rt&) {
            o.Flags = flags;
            // A nonzero roll makes levelling visible. Only set_flag148_1 with 0 and set_banking
            // with 0 bring it to 0; the other rows expect 30 to remain.
            o.Roll = 30;
        };
    };
    // set_targetable works on two bits: 2 sets both 0x100 and 0x800000, 1 sets the first and
    // clears the second, and 0 clears both. Opcodes 63 and 97 are inverted, so an operand of 1
    // clears their bit. A switch operand counts as on for nonzero values other than 1 too, as the
    // 9 shows. The cast in flags_set keeps the bit pattern of a value whose top bit is set: 0x2 |
    // 0x80000101 = 0x80000103. flags_clear gives 0x107 & ~0x101 = 0x6.
    RunRows({
        {"set_flag148_1 1", [](ScriptAssembler& a) { a.Op(23).U8(1); }, startWith(0), flagsAre(0x1, 30)},
        {"set_flag148_1 0 levels the roll", [](ScriptAssembler& a) { a.Op(23).U8(0); }, startWith(0x3), flagsAre(0x2, 0)},
        {"set_flag148_4", [](ScriptAssembler& a) { a.Op(35).U8(9); }, startWith(0), flagsAre(0x4, 30)},
        {"set_flag148_4 0", [](ScriptAssembler& a) { a.Op(35).U8(0); }, startWith(0x5), flagsAre(0x1, 30)},
        {"set_flag148_2", [](ScriptAssembler& a) { a.Op(36).U8(1); }, startWith(0), flagsAre(0x2, 30)},
        {"set_targetable 2", [](ScriptAssembler& a) { a.Op(41).U8(2); }, startWith(0), flagsAre(0x800100, 30)},
        {"set_targetable 1", [](ScriptAssembler& a) { a.Op(41).U8(1); }, startWith(0x800000), flagsAre(0x100, 30)},
        {"set_targetable 0", [](ScriptAssembler& a) { a.Op(41).U8(0); }, startWith(0x800101), flagsAre(0x1, 30)},
        {"set_flag148_10_inv 0 sets", [](ScriptAssembler& a) { a.Op(63).U8(0); }, startWith(0), flagsAre(0x10, 30)},
        {"set_flag148_10_inv 1 clears", [](ScriptAssembler& a) { a.Op(63).U8(1); }, startWith(0x11), flagsAre(0x1, 30)},
        {"set_rolling on", [](ScriptAssembler& a) { a.Op(85).U8(1); }, startWith(0), flagsAre(0x40, 30)},
        {"set_rolling off", [](ScriptAssembler& a) { a.Op(85).U8(0); }, startWith(0x41), flagsAre(0x1, 30)},
        {"set_banking on", [](ScriptAssembler& a) { a.Op(97).U8(1); }, startWith(0x81), flagsAre(0x1, 30)},
        {"set_banking off levels the roll", [](ScriptAssembler& a) { a.Op(97).U8(0); }, startWith(0), flagsAre(0x80, 0)},
        {"flags_set", [](ScriptAssembler& a) { a.Op(116).I32(static_cast<std::int32_t>(0x80000101u)); }, startWith(0x2),
         flagsAre(0x80000103u, 30)},
        {"flags_clear", [](ScriptAssembler& a) { a.Op(117).I32(0x101); }, startWith(0x107), flagsAre(0x6, 30)},
    });
}

// Names are matched to the model's parts without regard to case, and each match sets or clears
// that part's bit. A name that matches no part is ignored. Without a model there is nothing to
// match against, so even ALL leaves the mask alone.
TEST(ObjectStateOpcodes, PartsMasks) {
    const auto hidden = [](std::uint32_t mask) {
        return [mask](const Obj& o, const Rt&) { EXPECT_EQ(o.HiddenParts, mask); };
    };
    RunRows({
        {"set_parts_mask ALL sets one bit per part", [](ScriptAssembler& a) { a.Op(31).Names({"all"}); }, WithModel,
         hidden(0x7)},
        {"set_parts_mask by names", [](ScriptAssembler& a) { a.Op(31).Names({"head", "Arm"}); }, WithModel, hidden(0x6)},
        {"set_parts_mask an unknown name", [](ScriptAssembler& a) { a.Op(31).Names({"LEG"}); }, WithModel, hidden(0)},
        {"clear_parts_mask ALL keeps the locked parts", [](ScriptAssembler& a) { a.Op(32).Names({"ALL"}); },
         [](Obj& o, Rt& r) {
             WithModel(o, r);
             o.HiddenParts = 0x7;
             // HEAD is locked. Clearing ALL takes 0x7 down to 0x2, because locked parts stay
             // hidden.
             o.LockedParts = 0x2;
         },
         hidden(0x2)},
        {"clear_parts_mask by name", [](ScriptAssembler& a) { a.Op(32).Names({"BODY"}); },
         [](Obj& o, Rt& r) {
             WithModel(o, r);
             // BODY and ARM are hidden, and clearing BODY takes out 0x1 and leaves 0x4.
             o.HiddenParts = 0x5;
         },
         hidden(0x4)},
        {"no model leaves the mask", [](ScriptAssembler& a) { a.Op(31).Names({"ALL"}); },
         [](Obj& o, Rt&) { o.HiddenParts = 0x10; }, hidden(0x10)},
        {"an empty list leaves the mask", [](ScriptAssembler& a) { a.Op(32).Names({}); },
         [](Obj& o, Rt& r) {
             WithModel(o, r);
             // An empty list must not be taken for ALL, which would clear both bits.
             o.HiddenParts = 0x3;
         },
         hidden(0x3)},
    });
}

// The mask has 32 bits, so the bit for a part is its index modulo 32, and parts 32 apart are
// hidden and shown together.
TEST(ObjectStateOpcodes, PartsOf32AndMoreShareBits) {
    std::vector<std::shared_ptr<Formats::Model::Part>> parts;
    // TAIL gets index 33, and 33 - 32 = 1, so it shares its bit with P1.
    for (int i = 0; i < 34; ++i) {
        parts.push_back(Tests::BoxPart(i == 33 ? "TAIL" : "P" + std::to_string(i), {0, 0, 0}, {1, 1, 1}));
    }
    ScriptObject object;
    object.Model = Tests::ModelOf("LONG", parts);
    Formats::Scripts::OperandList names;
    // The operand list is nested: the outer list holds groups, and this group holds a single name.
    names.emplace_back(Formats::Scripts::OperandList{Formats::Scripts::Operand("tail")});

    // Calls the mask helper directly and checks the mask it returns, so no script or runtime is
    // needed. Bit 1 gives 0x2, and the lower-case "tail" still finds the part.
    EXPECT_EQ(ScriptVm::MaskParts(object, names, ScriptVm::MaskMode::Set), 0x2u);
}

TEST(ObjectStateOpcodes, LabelsScaleAndPlainFields) {
    // One step of 1/30 second as a float. The growth row repeats the same float arithmetic with
    // it, which is what allows an exact comparison.
    const float tick = 0.033333335f;
    // The byte 255 selects the set_scale form with a target and a rate. Growing multiplies by 1 +
    // 3/30 = 1.1, and 1.95 * 1.1 = 2.145 would pass the target, so it stops at 2. Shrinking uses
    // half the rate: 1 - 3/30/2 = 0.95. set_instance keeps the low 16 bits, so 70000 - 65536 =
    // 4464, and -1 becomes 65535.
    RunRows({
        {"set_id_and_name", [](ScriptAssembler& a) { a.Op(24).U8(5).Pstr("CLANK"); }, nullptr,
         [](const Obj& o, const Rt&) {
             // Scripts count frames from one and the field counts from zero, so 5 is stored as 4.
             // Frame 0 therefore becomes -1, which is no valid index.
             EXPECT_EQ(o.FrameSoundFrame, 4);
             EXPECT_EQ(o.FrameSound, "CLANK");
         }},
        {"set_id_and_name frame 0", [](ScriptAssembler& a) { a.Op(24).U8(0).Pstr(""); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.FrameSoundFrame, -1); }},
        {"set_string154", [](ScriptAssembler& a) { a.Op(25).Pstr("GATE"); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Labels[0], "GATE"); }},
        {"set_string150", [](ScriptAssembler& a) { a.Op(26).Pstr("KEY"); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Labels[1], "KEY"); }},
        {"set_obey_level", [](ScriptAssembler& a) { a.Op(73).U8(3); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.ObeyLevel, 3); }},
        {"set_scale a value", [](ScriptAssembler& a) { a.Op(83).Value(2.5f); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Scale, 2.5f); }},
        {"set_scale a variable", [](ScriptAssembler& a) { a.Op(83).Variable(2, 1); },
         [](Obj& o, Rt&) { o.Variables[1] = 4; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.Scale, 4.0f); }},
        {"set_scale grows toward the target", [](ScriptAssembler& a) { a.Op(83).U8(255).F32(2.0f).F32(3.0f); }, nullptr,
         [tick](const Obj& o, const Rt&) { EXPECT_EQ(o.Scale, 1.0f * (3.0f * tick + 1.0f)); }},
        {"set_scale stops at the target", [](ScriptAssembler& a) { a.Op(83).U8(255).F32(2.0f).F32(3.0f); },
         [](Obj& o, Rt&) { o.Scale = 1.95f; }, [](const Obj& o, const Rt&) { EXPECT_EQ(o.Scale, 2.0f); }},
        {"set_scale shrinks at half the rate", [](ScriptAssembler& a) { a.Op(83).U8(255).F32(0.5f).F32(3.0f); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_FLOAT_EQ(o.Scale, 0.95f); }},
        {"set_scale at the target", [](ScriptAssembler& a) { a.Op(83).U8(255).F32(1.0f).F32(3.0f); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Scale, 1.0f); }},
        {"set_height_offset", [](ScriptAssembler& a) { a.Op(84).Value(1.5f); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.HeightOffset, 1.5f); }},
        {"set_302", [](ScriptAssembler& a) { a.Op(106).F32(-2.25f); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.Parameter, -2.25f); }},
        {"set_instance keeps the low 16 bits", [](ScriptAssembler& a) { a.Op(111).I32(70000); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.InstanceId, 4464); }},
        {"set_instance -1", [](ScriptAssembler& a) { a.Op(111).I32(-1); }, nullptr,
         [](const Obj& o, const Rt&) { EXPECT_EQ(o.InstanceId, 65535); }},
    });
}

// Growth compounds, since each execution starts from the scale the previous one left. This checks
// the sequence over several steps, where the rows above check a single one.
TEST(ObjectStateOpcodes, ScaleRisesByTenPercentUntilItStops) {
    ScriptAssembler a;
    // The label lets the rig place the object at this instruction and execute it repeatedly.
    a.Label("op").Op(83).U8(255).F32(2.0f).F32(3.0f);
    a.EndFrame();
    TestRig::VmRig rig(a);
    // One object is used for the whole loop. A new one per pass would begin again at scale 1 and
    // never get beyond 1.1.
    ScriptObject object = rig.ObjectAt("op");
    std::vector<float> scales;
    // The eighth pass is the first to reach the target, and the ninth shows that the scale then
    // stays there.
    for (int i = 0; i < 9; ++i) {
        rig.Execute(object, "op");
        scales.push_back(object.Scale);
    }

    EXPECT_NEAR(scales[0], 1.1f, 1e-6f);
    EXPECT_NEAR(scales[1], 1.21f, 1e-6f);
    // Seven steps give 1.1 to the seventh power, about 1.9487. The tolerance is wider than for the
    // first steps because rounding errors add up.
    EXPECT_NEAR(scales[6], 1.9487171f, 1e-5f);
    // The next product would be about 2.1436, so the target itself is stored. That is why this
    // comparison can be exact.
    EXPECT_EQ(scales[7], 2.0f);
    EXPECT_EQ(scales[8], 2.0f);
}

} // namespace
} // namespace Qor::Game::Scripts
