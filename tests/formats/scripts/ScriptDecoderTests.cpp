/*
 * Assembles short scripts byte by byte, decodes them in the default mode and checks operands,
 * instruction lengths, cache contents and failures. DecodeAt turns the bytes at one position into
 * an instruction whose Next gives the position after it. DecodeReachable follows Next and the code
 * targets from its starting positions, and both fill the same cache, which keeps the order of
 * first decoding. Operand layouts come from a table of kind names, and some kinds depend on
 * operands already read from the same instruction.
 */
#include "formats/scripts/OpcodeTable.h"
#include "formats/scripts/ScriptDecoder.h"

#include "tools/authoring/levels/ScriptCode.h"
#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace Qor::Formats::Scripts {
namespace {

using Authoring::ByteWriter;
using L = OperandList;

// Where the hand-assembled instruction starts inside its buffer.
constexpr std::int32_t kAt = Authoring::ScriptStart;

// The body starts at kAt, so an instruction's position is kAt plus the lengths of those before it.
// Code positions are written 4 lower than the place they name, which is why the tests pass values
// such as a - 4.
ScriptBytes Code(const std::function<void(ByteWriter&)>& body) {
    return Authoring::AssembleScript(body);
}

using Authoring::Pstr;

struct OperandCase {
    const char* Name;
    // Writes the opcode byte first and then its operands in stored order.
    std::function<void(ByteWriter&)> Body;
    // An operand that is absent from the bytes still takes a place as an empty Operand(), so later
    // operands keep their index. For op89 without a position, the sound name stays at index 2.
    L Expected;
    // Total size with the opcode, which must equal the distance to Next. For op250 with a
    // four-float box it is 1 + 1 + 2 + 1 + 16 + 1 = 22.
    std::int32_t Length;
};

// Covers operands whose shape depends on a value read earlier. For op250, a first byte of 255
// brings a type name, and a box selector of 2 means four floats while 1 means six. Actions are
// chosen by their byte: 12 is goto, 252 gosub, 253 return and 254 a gosub with two targets, while
// a value such as 100 is kept as a plain number. A string ends at its first zero byte, yet its
// full stated length is consumed, so the last case gives "AB" and still takes 7 bytes.
std::vector<OperandCase> CompoundCases() {
    return {
        {"op4 command 43, selector 5", [](ByteWriter& w) { w.U8(4).U8(43).F32(1).F32(2).U8(5); Pstr(w, "AB"); w.U32(9); },
         L{43, L{1.0f, 2.0f}, 5, L{"AB", 9}}, 1 + 1 + 8 + 1 + 3 + 4},
        {"op4 command 7 action, selector 6", [](ByteWriter& w) { w.U8(4).U8(7).U8(12).I32(100).U8(6).F32(3); Pstr(w, "X"); },
         L{7, Action{ActionMode::Goto, 104, 0, 0}, 6, L{3.0f, "X"}}, 1 + 1 + 5 + 1 + 4 + 2},
        {"op4 other command and selector", [](ByteWriter& w) { w.U8(4).U8(1).U8(3); }, L{1, Operand(), 3, L{}}, 3},
        {"op2 origin present", [](ByteWriter& w) { w.U8(2).I32(16).U8(1).U8(2).U16(3).U8(0).Vec3(1, 2, 3); },
         L{20, 1, 2, 3, 0, L{1.0f, 2.0f, 3.0f}}, 1 + 4 + 1 + 1 + 2 + 1 + 12},
        {"op2 origin absent", [](ByteWriter& w) { w.U8(2).I32(0).U8(1).U8(2).U16(3).U8(9); }, L{0, 1, 2, 3, 9, Operand()}, 10},
        {"op164 params", [](ByteWriter& w) { w.U8(164).U8(1).F32(1).F32(2).F32(3).F32(4); }, L{1, L{1.0f, 2.0f, 3.0f, 4.0f}}, 18},
        {"op164 none", [](ByteWriter& w) { w.U8(164).U8(0); }, L{0, Operand()}, 2},
        {"op42 part name", [](ByteWriter& w) { w.U8(42); Pstr(w, "ARM"); w.U8(253); }, L{"ARM", Action{ActionMode::Return, 0, 0, 0}}, 6},
        {"op42 empty then second", [](ByteWriter& w) { w.U8(42).U8(0); Pstr(w, "LEG"); w.U8(100); },
         L{L{"", "LEG"}, Action{ActionMode::None, 0, 0, 100}}, 7},
        {"op249 sound", [](ByteWriter& w) { w.U8(249).U8(1).U8(253); Pstr(w, "S"); }, L{1, Action{ActionMode::Return, 0, 0, 0}, "S"}, 5},
        {"op249 no sound", [](ByteWriter& w) { w.U8(249).U8(2).U8(50); }, L{2, Action{ActionMode::None, 0, 0, 50}, Operand()}, 3},
        {"op250 type name and 4-float box", [](ByteWriter& w) { w.U8(250).U8(255); Pstr(w, "T"); w.U8(2).F32(1).F32(2).F32(3).F32(4).U8(253); },
         L{255, "T", 2, L{1.0f, 2.0f, 3.0f, 4.0f}, Action{ActionMode::Return, 0, 0, 0}}, 1 + 1 + 2 + 1 + 16 + 1},
        {"op250 6-float box", [](ByteWriter& w) { w.U8(250).U8(0).U8(1).Zeros(24).U8(253); },
         L{0, Operand(), 1, L{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, Action{ActionMode::Return, 0, 0, 0}}, 1 + 1 + 1 + 24 + 1},
        {"op174 extra float", [](ByteWriter& w) { w.U8(174).U8(1).U8(7).F32(1).F32(2).U8(253); },
         L{1, 7, 1.0f, 2.0f, Action{ActionMode::Return, 0, 0, 0}}, 12},
        {"op175 no extra", [](ByteWriter& w) { w.U8(175).U8(1).U8(2).F32(1).U8(253); }, L{1, 2, 1.0f, Operand(), Action{ActionMode::Return, 0, 0, 0}}, 8},
        {"op129 parts", [](ByteWriter& w) { w.U8(129).U8(2).U8(2); Pstr(w, "A"); Pstr(w, "BC"); }, L{2, L{"A", "BC"}}, 1 + 1 + 1 + 2 + 3},
        {"op129 other", [](ByteWriter& w) { w.U8(129).U8(3); }, L{3, Operand()}, 2},
        {"op132 position", [](ByteWriter& w) { w.U8(132).U8(1).U8(255).Vec3(1, 2, 3); }, L{1, 255, L{1.0f, 2.0f, 3.0f}}, 15},
        {"op89 point", [](ByteWriter& w) { w.U8(89).U8(0x30).Vec3(1, 2, 3); Pstr(w, "S"); }, L{0x30, L{1.0f, 2.0f, 3.0f}, "S"}, 16},
        {"op89 index", [](ByteWriter& w) { w.U8(89).U8(0x60).U8(7); Pstr(w, "S"); }, L{0x60, 7, "S"}, 5},
        {"op89 none", [](ByteWriter& w) { w.U8(89).U8(1); Pstr(w, "S"); }, L{1, Operand(), "S"}, 4},
        {"op61 part", [](ByteWriter& w) { w.U8(61).U8(5); Pstr(w, "GUN"); Pstr(w, "B"); w.I32(0); },
         L{L{5, "GUN"}, "B", 0}, 1 + 1 + 4 + 2 + 4},
        {"op61 point", [](ByteWriter& w) { w.U8(61).U8(0).U8(3); Pstr(w, "B"); w.I32(6); }, L{L{0, 3}, "B", 10}, 1 + 2 + 2 + 4},
        {"op83 value float", [](ByteWriter& w) { w.U8(83).U8(3).F32(2); }, L{2.0f}, 6},
        {"op83 variable", [](ByteWriter& w) { w.U8(83).U8(1).U8(4); }, L{VariableRef{1, 4}}, 3},
        {"op83 two floats", [](ByteWriter& w) { w.U8(83).U8(255).F32(1).F32(2); }, L{L{255, 1.0f, 2.0f}}, 10},
        {"op159 position", [](ByteWriter& w) { w.U8(159).U8(2).Vec3(1, 2, 3).Vec3(4, 5, 6); Pstr(w, "T"); w.I32(0); },
         L{L{2, 1.0f, 2.0f, 3.0f}, 4.0f, 5.0f, 6.0f, "T", 0}, 1 + 13 + 12 + 2 + 4},
        {"op189 one float", [](ByteWriter& w) { w.U8(189).U8(1).F32(5); }, L{L{1, 5.0f}}, 6},
        {"op189 selector 5", [](ByteWriter& w) { w.U8(189).U8(5); }, L{L{5}}, 2},
        {"op180 offset", [](ByteWriter& w) { w.U8(180).U8(1).Vec3(1, 2, 3); }, L{L{1, 1.0f, 2.0f, 3.0f}}, 14},
        {"op203 height", [](ByteWriter& w) { w.U8(203).U8(1).F32(7); }, L{L{1, 7.0f}}, 6},
        {"op224 params", [](ByteWriter& w) { w.U8(224).U8(0); }, L{L{0}}, 2},
        {"op242 params", [](ByteWriter& w) { w.U8(242).U8(1).Zeros(48); },
         L{L{1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}, 50},
        {"op193 mode 3", [](ByteWriter& w) { w.U8(193).U8(3); Pstr(w, "N"); }, L{L{3, "N"}}, 4},
        {"op245 name", [](ByteWriter& w) { w.U8(245); Pstr(w, "OBJ"); }, L{L{"OBJ"}}, 5},
        {"op245 index", [](ByteWriter& w) { w.U8(245).U8(0).U8(9); Pstr(w, "N"); }, L{L{9, "N"}}, 5},
        {"op248 mode 0", [](ByteWriter& w) { w.U8(248).U8(0).F32(1).F32(2).F32(3); }, L{L{0, 1.0f, 2.0f, 3.0f}}, 14},
        {"op248 mode 1", [](ByteWriter& w) { w.U8(248).U8(1).F32(1).F32(2); }, L{L{1, 1.0f, 2.0f}}, 10},
        {"op172 index", [](ByteWriter& w) { w.U8(172).U8(3).U8(4).F32(1); }, L{L{3, 4}, 1.0f}, 7},
        {"op178 point", [](ByteWriter& w) { w.U8(178).U8(1).Vec3(1, 2, 3).F32(4).F32(5).F32(6).U8(7); },
         L{L{1, 1.0f, 2.0f, 3.0f}, 4.0f, 5.0f, 6.0f, 7}, 1 + 13 + 12 + 1},
        {"op173 name", [](ByteWriter& w) { w.U8(173); Pstr(w, "A"); }, L{L{"A"}}, 3},
        {"op173 second name and floats", [](ByteWriter& w) { w.U8(173).U8(0); Pstr(w, "B"); w.F32(1).F32(2).F32(3).F32(4); },
         L{L{"", "B", 1.0f, 2.0f, 3.0f, 4.0f}}, 1 + 1 + 2 + 16},
        {"op181 mode 1", [](ByteWriter& w) { w.U8(181).U8(1).U8(2).F32(3).F32(4).U32(5); }, L{L{1, 2, 3.0f, 4.0f, 5}}, 15},
        {"op181 mode 0", [](ByteWriter& w) { w.U8(181).U8(0).U8(2).U32(5); }, L{L{0, 2, 5}}, 7},
        {"op181 other", [](ByteWriter& w) { w.U8(181).U8(4); }, L{L{4}}, 2},
        {"op228 name", [](ByteWriter& w) { w.U8(228); Pstr(w, "T"); }, L{"T"}, 3},
        {"op228 index", [](ByteWriter& w) { w.U8(228).U8(0).U8(6); }, L{L{"", 6}}, 3},
        {"op158 hit target", [](ByteWriter& w) { w.U8(158).U8(1).U16(2).U32(2).I32(50); }, L{1, 2, 2, 54}, 12},
        {"op158 none", [](ByteWriter& w) { w.U8(158).U8(1).U16(2).U32(1); }, L{1, 2, 1, Operand()}, 8},
        {"cond with two floats", [](ByteWriter& w) { w.U8(45).U8(7).F32(1).F32(2).U8(100); },
         L{L{7, 1.0f, 2.0f}, Action{ActionMode::None, 0, 0, 100}}, 11},
        {"repeat u8 code32", [](ByteWriter& w) { w.U8(94).U8(2).U8(1).I32(10).U8(2).I32(0); }, L{L{L{1, 14}, L{2, 0}}}, 12},
        {"repeat count 0", [](ByteWriter& w) { w.U8(95).U8(0); }, L{L{}}, 2},
        {"gosub either action", [](ByteWriter& w) { w.U8(22).U8(254).I32(1).I32(2); }, L{Action{ActionMode::GosubEither, 5, 6, 0}}, 10},
        {"pstr with zero and high byte", [](ByteWriter& w) { w.U8(25).U8(5).Text("AB").U8(0).U8(0xC1).U8('C'); }, L{"AB"}, 7},
    };
}

TEST(ScriptDecoderTests, CompoundOperandKindsDecode) {
    for (const OperandCase& c : CompoundCases()) {
        SCOPED_TRACE(c.Name);
        // A new decoder for each case is needed because every case starts at the same position,
        // where a shared one would hold an earlier result.
        ScriptDecoder decoder(Code(c.Body));
        InstructionPtr instruction = decoder.DecodeAt(kAt);
        ASSERT_TRUE(instruction);
        EXPECT_EQ(instruction->Operands, c.Expected);
        // Matching operands alone would not show a wrong read length, which would make the
        // following instruction start at the wrong byte.
        EXPECT_EQ(instruction->Next, kAt + c.Length);
    }
}

TEST(ScriptDecoderTests, HighBytesReadAsQuestionMarks) {
    // 0xC1 lies outside ASCII and becomes a question mark, so the string keeps its three
    // characters.
    ScriptDecoder decoder(Code([](ByteWriter& w) { w.U8(25).U8(3).U8('A').U8(0xC1).U8('B'); }));
    EXPECT_EQ(decoder.DecodeAt(kAt)->Operands, (L{"A?B"}));
}

TEST(ScriptDecoderTests, SimpleKindsAndCodePositions) {
    ScriptDecoder decoder(Code([](ByteWriter& w) {
        w.U8(29).U8(200); Pstr(w, "T"); w.I32(100); // spawn_chain u8 pstr code32
        w.U8(76).I32(0);                             // set_death_script 0 stays 0
        w.U8(195).U8(0xFF).U8(253);                  // s8 -1 then return
        w.U8(8).I16(-5);                             // s16
    }));
    // Each later position is taken from the Next of the instruction before, so a wrong length in
    // one makes the following checks fail too.
    auto first = decoder.DecodeAt(kAt);
    // The stored 100 comes out as 104, while the 0 of the second instruction is left alone because
    // it means no target.
    EXPECT_EQ(first->Operands, (L{200, "T", 104}));
    auto second = decoder.DecodeAt(first->Next);
    EXPECT_EQ(second->Operands, (L{0}));
    auto third = decoder.DecodeAt(second->Next);
    // The byte 0xFF is read as signed here. Just the first operand is compared, since the return
    // action follows it in the list.
    EXPECT_EQ(third->Operands[0], Operand(-1));
    ASSERT_TRUE(third->Action);
    EXPECT_EQ(third->Action->Mode, ActionMode::Return);
    EXPECT_EQ(decoder.DecodeAt(third->Next)->Operands, (L{-5}));
    EXPECT_FALSE(first->Action);
}

TEST(ScriptDecoderTests, UnknownOpcodesAndEndFrame) {
    ScriptDecoder decoder(Code([](ByteWriter& w) { w.U8(7).U8(255).U8(1); }));
    EXPECT_EQ(decoder.DecodeAt(kAt), nullptr);
    // An unknown opcode is remembered as a null instruction, so it counts in the cache, and asking
    // again gives null without adding an entry.
    EXPECT_EQ(decoder.CacheSize(), 1u);
    EXPECT_EQ(decoder.DecodeAt(kAt), nullptr);
    // The end of a frame decodes to an instruction with id 255, no operands and a length of one
    // byte, unlike the null of an unknown opcode.
    auto end = decoder.DecodeAt(kAt + 1);
    EXPECT_EQ(end->Id, 255);
    EXPECT_TRUE(end->Operands.empty());
    EXPECT_EQ(end->Next, kAt + 2);
    EXPECT_EQ(decoder.DecodeAt(kAt + 2)->Next, kAt + 3);
    // Both lookups must return the same object, which shows that the second one is answered from
    // the cache.
    EXPECT_EQ(decoder.DecodeAt(kAt + 2), decoder.DecodeAt(kAt + 2));
}

template <typename E>
void ExpectFailure(const ScriptBytes& bytes, std::int32_t at, const char* text) {
    // Catches just the expected exception type; another type leaves the function and makes the
    // test fail. The text is compared in full, so a change of wording in the decoder shows up
    // here.
    ScriptDecoder decoder(bytes);
    try {
        decoder.DecodeAt(at);
        FAIL() << "no exception for " << text;
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

TEST(ScriptDecoderTests, ReadFailuresUseTheFixedTexts) {
    const char* kRange = "Specified argument was out of the range of valid values.";
    // The failure text depends on where the data ends. A missing opcode, or opcode 11 with nothing
    // after it, gives "vector", while opcode 5 with two operand bytes gives the longer range text.
    ExpectFailure<std::out_of_range>(Code([](ByteWriter&) {}), kAt, "vector");
    ExpectFailure<std::out_of_range>(Code([](ByteWriter& w) { w.U8(11); }), kAt, "vector");
    ExpectFailure<std::out_of_range>(Code([](ByteWriter& w) { w.U8(5).U8(0).U8(0); }), kAt, kRange);
    // A name that runs past the end leaves the read position past the end too.
    ExpectFailure<std::out_of_range>(Code([](ByteWriter& w) { w.U8(10).U8(9).Text("AB"); }), kAt, "vector");
    ScriptDecoder decoder(Code([](ByteWriter& w) { w.U8(25).U8(9).Text("AB"); }));
    // The name claims 9 bytes and has 2, yet it decodes because a string is cut at the end of the
    // data. Next still moves by the claimed length, 1 + 1 + 9 = 11, and so points past the end.
    EXPECT_EQ(decoder.DecodeAt(kAt)->Next, kAt + 11);

    ScriptDecoder reader(Code([](ByteWriter& w) { w.U8(1); }));
    try {
        // Read takes a kind name and the operands decoded so far. A name it does not know is
        // reported as invalid data and not as a range error.
        reader.Read("bogus", {});
        FAIL();
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "Unknown operand code bogus");
    }
    try {
        // This kind looks at an earlier operand as an integer to decide whether a sound name
        // follows, so a string in that place is a variant error.
        reader.Read("op249_sound", L{"not an integer"});
        FAIL();
    } catch (const std::bad_variant_access& e) {
        EXPECT_STREQ(e.what(), "std::get: wrong alternative for variant");
    }
    try {
        // The box kind takes its selector from an operand further along than the single one given
        // here, so the lookup itself runs off the list.
        reader.Read("op250_box", L{1});
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "vector");
    }
}

TEST(ScriptDecoderTests, EveryTruncationFailsCleanly) {
    for (const OperandCase& c : CompoundCases()) {
        ScriptBytes whole = Code(c.Body);
        // Starts with no bytes of the instruction at all and grows by one up to a single byte
        // short of the whole script.
        for (std::size_t cut = kAt; cut < whole->size(); ++cut) {
            // A shortened copy is made so that the vector really ends at the cut, and a read
            // beyond it cannot find the remaining bytes.
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(cut));
            ScriptDecoder decoder(bytes);
            try {
                // Success and std::out_of_range are both accepted. A null result or another
                // exception type fails the test, since the opcode itself is known and cutting its
                // operands must not make it look unknown.
                auto instruction = decoder.DecodeAt(kAt);
                // Only a name cut short may still decode; it never reads past the end.
                ASSERT_TRUE(instruction) << c.Name;
            } catch (const std::out_of_range&) {
            }
        }
    }
}

TEST(ScriptDecoderTests, TablesHaveTheirSizes) {
    EXPECT_EQ(OperandKinds().size(), 250u);
    EXPECT_EQ(OpcodeNames().size(), 251u);
    EXPECT_EQ(OpcodeNames().at(255), "end_frame");
    // These opcodes have no layout at all. That includes 255, which has a name and is decoded
    // separately, and 7, which the tests use as their unknown opcode.
    for (int missing : {0, 7, 30, 141, 254, 255}) {
        EXPECT_EQ(OperandKinds().count(missing), 0u) << missing;
    }
    // An empty layout differs from a missing one: the opcode is known and simply takes no
    // operands.
    for (int empty : {1, 6, 9, 15, 19, 20, 60, 75, 101, 110, 125, 126, 130, 204, 211, 253}) {
        EXPECT_TRUE(OperandKinds().at(empty).empty()) << empty;
    }
    // The order of kinds matters, because the type name depends on the first byte and the box on
    // the selector just before it.
    EXPECT_EQ(OperandKinds().at(250), (std::vector<std::string>{"u8", "op250_type_name", "u8", "op250_box", "action"}));
}

TEST(ScriptDecoderTests, ReachableWalkFollowsTargetsAndStops) {
    // kAt:      if_hit gosub -> A          (6 bytes)
    // kAt+6:    goto [B]                   (6 bytes), stops the chain
    // kAt+12:   never reached: unknown opcode 7
    // A=kAt+13: switch_goto 0 0 [B, 0]     (1+1+1+1+8)
    // B=kAt+25: set_health 5; return
    std::int32_t a = kAt + 13;
    std::int32_t b = kAt + 25;
    ScriptDecoder decoder(Code([&](ByteWriter& w) {
        w.U8(22).U8(252).I32(a - 4);
        w.U8(12).U8(1).I32(b - 4);
        w.U8(7);
        w.U8(182).U8(0).U8(0).U8(2).I32(b - 4).I32(0);
        w.U8(16).U16(5).U8(253);
    }));
    // The start is given twice but counted once. B is also reached more than once, through the
    // goto and the switch, and adds a single visit.
    std::int32_t visited = decoder.DecodeReachable({kAt, kAt});
    // kAt, kAt+6, A, B, B+3.
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(decoder.CacheSize(), 5u);
    // The switch holds B and 0, and the 0 is left out of the targets because it names no position.
    EXPECT_EQ(ScriptDecoder::GetCodeTargets(*decoder.DecodeAt(a)), (std::vector<std::int32_t>{b}));
    EXPECT_EQ(ScriptDecoder::GetCodeTargets(*decoder.DecodeAt(kAt)), (std::vector<std::int32_t>{a}));
}

TEST(ScriptDecoderTests, GotoActionWithoutTargetAddsNothing) {
    ScriptDecoder decoder(Code([](ByteWriter& w) { w.U8(22).U8(12).I32(0); }));
    auto instruction = decoder.DecodeAt(kAt);
    // The action still decodes as a goto with a stored position of 0; it is the target listing
    // that drops it.
    EXPECT_EQ(instruction->Action->Mode, ActionMode::Goto);
    EXPECT_TRUE(ScriptDecoder::GetCodeTargets(*instruction).empty());
}

TEST(ScriptDecoderTests, CyclicJumpsTerminate) {
    // goto [self, next]; next: if_hit goto self; end of frame.
    auto bytes = Code([](ByteWriter& w) { w.U8(12).U8(2).I32(kAt - 4).I32(kAt + 10 - 4); w.U8(22).U8(12).I32(kAt - 4).U8(255); });
    ScriptDecoder cyclic(bytes);
    // The first goto takes 1 + 1 + 8 = 10 bytes and names itself and kAt + 10. Counting each
    // position once gives the goto, the if_hit and the end of frame, and the walk ends although
    // both jumps lead back.
    EXPECT_EQ(cyclic.DecodeReachable({kAt}), 3);
}

TEST(ScriptDecoderTests, CacheListsInstructionsInTheOrderFirstDecoded) {
    // kAt:      if_hit gosub -> S               (6 bytes)
    // kAt+6:    if_timer 1.0 goto -> J          (10 bytes)
    // kAt+16:   set_health 5                    (3 bytes)
    // kAt+19:   end of frame
    // J=kAt+20: goto [kAt+16, U]                (10 bytes), stops the chain
    // S=kAt+30: set_health 1; return
    // U=kAt+34: unknown opcode 7
    const std::int32_t j = kAt + 20;
    const std::int32_t s = kAt + 30;
    const std::int32_t u = kAt + 34;
    ScriptDecoder decoder(Code([&](ByteWriter& w) {
        w.U8(22).U8(252).I32(s - 4);
        w.U8(18).F32(1.0f).U8(12).I32(j - 4);
        w.U8(16).U16(5);
        w.U8(255);
        w.U8(12).U8(2).I32(kAt + 16 - 4).I32(u - 4);
        w.U8(16).U16(1).U8(253);
        w.U8(7);
        w.U8(16).U16(9);
    }));
    // The walk first runs straight on from kAt to the end of the frame and then takes the target
    // found last, so J comes before S although S was named first. The unknown opcode at U counts
    // as a visit, which makes 8.
    EXPECT_EQ(decoder.DecodeReachable({kAt}), 8);
    // Looked up again, or decoded later: only new positions join the list, at its end.
    decoder.DecodeAt(kAt + 6);
    // The walk cannot get here by itself: a null instruction has no Next, and nothing jumps to
    // this position.
    decoder.DecodeAt(u + 1);
    const std::vector<std::int32_t> expected = {kAt, kAt + 6, kAt + 16, kAt + 19, j, u, s, s + 3, u + 1};
    std::vector<std::int32_t> listed;
    for (const CachedInstruction& cached : decoder.CachedInstructions()) {
        listed.push_back(cached.Position);
        if (cached.Position == u) {
            // Users of the list have to expect null entries, because unknown opcodes keep their
            // place in it.
            EXPECT_EQ(cached.Instruction, nullptr);
        } else {
            ASSERT_NE(cached.Instruction, nullptr);
            EXPECT_EQ(cached.Instruction->Position, cached.Position);
            // Positions looked up inside this loop are already cached, so the list does not grow
            // while it is being read.
            EXPECT_EQ(cached.Instruction, decoder.DecodeAt(cached.Position));
        }
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(decoder.CacheSize(), expected.size());
}

TEST(ScriptDecoderTests, CodeTargetsOfAnInstructionShortOfItsLayoutFail) {
    // Returns the exception text, or a marker when nothing was thrown, so a missing failure shows
    // up as an ordinary mismatch in the comparison.
    const auto message = [](const Instruction& instruction) {
        try {
            ScriptDecoder::GetCodeTargets(instruction);
        } catch (const std::out_of_range& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    // if_timer (f32, action) without its action, if_hit (action) with nothing, spawn_chain
    // (u8, pstr, code32) without its code, set_health (u16) with nothing.
    const std::vector<Instruction> shortOnes = {
        Instruction{kAt, 18, L{1.0f}, kAt + 5, std::nullopt},
        Instruction{kAt, 22, L{}, kAt + 1, std::nullopt},
        Instruction{kAt, 29, L{1, "A"}, kAt + 5, std::nullopt},
        Instruction{kAt, 16, L{}, kAt + 1, std::nullopt},
    };
    // These instructions are built by hand because decoding would have failed before producing
    // them. Even set_health, whose layout has no code position, must fail when its operand is
    // missing.
    for (const Instruction& instruction : shortOnes) {
        EXPECT_EQ(message(instruction), "vector") << instruction.Id;
    }
    // An opcode without a layout has no operands to miss, and its action still counts.
    const Instruction unknown{kAt, 7, L{}, kAt + 1, Action{ActionMode::Goto, 40, 0, 0}};
    // The target is reported as 40 with nothing added, since positions in an Action have already
    // been adjusted by decoding.
    EXPECT_EQ(ScriptDecoder::GetCodeTargets(unknown), (std::vector<std::int32_t>{40}));
}

TEST(ScriptDecoderTests, InstructionsOutliveTheirDecoder) {
    InstructionPtr kept;
    // At 33 characters the name is too long for the buffer that common std::string implementations
    // keep inside the object, so its text needs separate storage that must also outlive the
    // decoder.
    const std::string longName = "A_NAME_LONGER_THAN_A_SHORT_STRING";
    {
        ScriptDecoder decoder(Code([&](ByteWriter& w) {
            w.U8(10);
            Pstr(w, longName);
            w.U8(3).U8(253);
            w.U8(38).U8(7).F32(1).F32(2).U8(100);
            w.U8(255);
        }));
        decoder.DecodeReachable({kAt});
        kept = decoder.DecodeAt(kAt);
        // The second instruction begins after the opcode, the length byte, the 33 characters and
        // two more operand bytes, at kAt + 37.
        ASSERT_NE(decoder.DecodeAt(kAt + 1 + 1 + static_cast<std::int32_t>(longName.size()) + 2), nullptr);
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Operands, (L{longName, 3, Action{ActionMode::Return, 0, 0, 0}}));
    // A copy of a decoded list is an ordinary list of its own.
    const OperandList copy = kept->Operands;
    // Drops the test's last hold on the instruction, so the copied list must own its strings for
    // the next check to work.
    kept.reset();
    EXPECT_EQ(copy.at(0).String(), longName);
}

} // namespace
} // namespace Qor::Formats::Scripts
