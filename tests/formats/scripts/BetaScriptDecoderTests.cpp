/*
 * Decodes hand-assembled beta scripts and checks that they come out in the operand layouts of the
 * release scripts. DecodeOne assembles a body, runs a beta-mode decoder at the script start and
 * returns the single instruction found there. A separate search walks the script from given
 * entries, through gosubs and gotos, and collects the targets of its follow-path instructions.
 * Stored code positions are 4 lower than the positions they name, and a stored 0 means no target.
 */
#include "formats/scripts/BetaOpcodeTable.h"
#include "formats/scripts/PathTargets.h"
#include "formats/scripts/ScriptDecoder.h"

#include "tools/authoring/levels/ScriptCode.h"

#include <gtest/gtest.h>

#include <functional>

namespace Qor::Formats::Scripts {
namespace {

using Authoring::ByteWriter;
using L = OperandList;

constexpr std::int32_t kAt = Authoring::ScriptStart;

ScriptBytes Code(const std::function<void(ByteWriter&)>& body) {
    return Authoring::AssembleScript(body);
}

using Authoring::Pstr;

// The entries map translates a decoded path position into the value reported as the operand. The
// decoder dies on return, and the instruction stays usable through its pointer.
InstructionPtr DecodeOne(const std::function<void(ByteWriter&)>& body,
                         std::unordered_map<std::int32_t, std::int32_t> entries = {}) {
    ScriptDecoder decoder(Code(body), ScriptDecoder::BetaMode, std::move(entries));
    return decoder.DecodeAt(kAt);
}

TEST(BetaScriptDecoderTests, TableSizes) {
    EXPECT_EQ(BetaOpcodes().size(), 90u);
    EXPECT_EQ(BetaStopOpcodes(), (std::vector<std::int32_t>{255, 9, 12, 241}));
    // Some beta opcodes keep their byte in the script but are dispatched under another id, as here
    // 240 becomes 252.
    EXPECT_EQ(BetaOpcodes().at(240).DispatchId, 252);
    EXPECT_EQ(BetaOpcodes().at(28).DispatchId, 328);
}

struct ConversionCase {
    const char* Name;
    std::function<void(ByteWriter&)> Body;
    std::int32_t Id;
    L Operands;
    // Counts the opcode byte as well: debug_msg with "hi" is 1 + 1 + 2 = 4.
    std::int32_t Length;
};

TEST(BetaScriptDecoderTests, ConversionsIntoReleaseLayouts) {
    const Action ret{ActionMode::Return, 0, 0, 0};
    // Conversions may add operands that have no bytes of their own, such as the leading 1 of
    // debug_msg, and strings come out in upper case. Action bytes differ from the release: 240 is
    // gosub and 241 is return, while 252 is a plain value. A gosub storing 6 therefore leads to
    // position 10.
    std::vector<ConversionCase> cases{
        {"path_stop_at", [](ByteWriter& w) { w.U8(21); }, 21, L{-2}, 1},
        {"set_flag148_1", [](ByteWriter& w) { w.U8(23); }, 23, L{1}, 1},
        {"debug_msg", [](ByteWriter& w) { w.U8(77); Pstr(w, "hi"); }, 77, L{1, "HI"}, 4},
        {"push_hit_dir", [](ByteWriter& w) { w.U8(81).U8(3).F32(2); }, 81, L{0, 2.0f}, 6},
        {"play_sound", [](ByteWriter& w) { w.U8(89); Pstr(w, "boom1!"); }, 89, L{0, Operand(), "BOOM1!"}, 8},
        {"if_anim_frame 255", [](ByteWriter& w) { w.U8(92).U8(255).U8(241); }, 92, L{256, ret}, 3},
        {"blow_off_parts", [](ByteWriter& w) { w.U8(129).U8(2); Pstr(w, "a"); Pstr(w, "b"); }, 129, L{0, L{"A", "B"}}, 6},
        {"blow_off_parts none", [](ByteWriter& w) { w.U8(129).U8(0); }, 129, L{0, L{}}, 2},
        {"gosub", [](ByteWriter& w) { w.U8(240).U8(1).I32(16); }, 252, L{L{L{20}}}, 6},
        {"return", [](ByteWriter& w) { w.U8(241); }, 253, L{}, 1},
        {"release action bytes are plain", [](ByteWriter& w) { w.U8(22).U8(252); }, 22, L{Action{ActionMode::None, 0, 0, 252}}, 2},
        {"gosub action", [](ByteWriter& w) { w.U8(22).U8(240).I32(6); }, 22, L{Action{ActionMode::Gosub, 10, 0, 0}}, 6},
        {"if_hit_part keeps its string", [](ByteWriter& w) { w.U8(42); Pstr(w, "arm"); w.U8(241); }, 42, L{"ARM", ret}, 6},
        {"beta_ignore", [](ByteWriter& w) { w.U8(90); Pstr(w, "x"); w.U8(1); }, 300, L{"X", 1}, 4},
        {"command 7 return", [](ByteWriter& w) { w.U8(4).U8(7).U8(241).U8(5); Pstr(w, "t"); w.U8(9); }, 4,
         L{7, ret, 5, L{"T", 9}}, 7},
        {"command 43", [](ByteWriter& w) { w.U8(4).U8(43).F32(1).F32(2).U8(6); }, 4, L{43, L{1.0f, 2.0f}, 6, L{}}, 11},
        {"fire bolt by point", [](ByteWriter& w) { w.U8(61).U8(0).U8(0).U8(1).F32(2).F32(3).F32(4); }, 361,
         L{L{0, 0}, 1, 2.0f, 3.0f, 4.0f}, 16},
        {"fire bolt by part", [](ByteWriter& w) { w.U8(61).U8(1); Pstr(w, "gun"); w.U8(1).Zeros(12); }, 361,
         L{L{1, "GUN"}, 1, 0.0f, 0.0f, 0.0f}, 1 + 1 + 4 + 1 + 12},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto instruction = DecodeOne(c.Body);
        ASSERT_TRUE(instruction);
        EXPECT_EQ(instruction->Id, c.Id);
        EXPECT_EQ(instruction->Operands, c.Operands);
        EXPECT_EQ(instruction->Next, kAt + c.Length);
    }
    // Index 14 is the "command 7 return" case, so a case inserted before it shifts this lookup.
    // Its action sits among the operands and must also be set as the instruction's own Action.
    auto command = DecodeOne(cases[14].Body);
    ASSERT_TRUE(command->Action);
    EXPECT_EQ(command->Action->Mode, ActionMode::Return);
}

TEST(BetaScriptDecoderTests, UnknownOpcodesEndFrameAndPathEntries) {
    for (int unknown : {7, 33, 93, 200}) {
        EXPECT_EQ(DecodeOne([&](ByteWriter& w) { w.U8(static_cast<std::uint8_t>(unknown)); }), nullptr) << unknown;
    }
    auto end = DecodeOne([](ByteWriter& w) { w.U8(255); });
    EXPECT_EQ(end->Id, 255);
    EXPECT_EQ(end->Next, kAt + 1);
    EXPECT_EQ(DecodeOne([](ByteWriter& w) { w.U8(2).I32(96); }, {{100, 500}})->Operands, (L{500}));
    EXPECT_EQ(DecodeOne([](ByteWriter& w) { w.U8(2).I32(50); }, {{100, 500}})->Operands, (L{0}));
    // A stored 0 is not moved to 4, so the map entry for 4 stays unused.
    EXPECT_EQ(DecodeOne([](ByteWriter& w) { w.U8(2).I32(0); }, {{4, 500}})->Operands, (L{0}));
    ScriptDecoder beta(Code([](ByteWriter& w) { w.U8(1); }), ScriptDecoder::BetaMode, {});
    // In beta mode the reachable walk visits nothing and leaves the cache empty, even for a start
    // inside the script.
    EXPECT_EQ(beta.DecodeReachable({kAt}), 0);
    EXPECT_EQ(beta.CacheSize(), 0u);
    try {
        beta.DecodeAt(1000);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "vector");
    }
}

TEST(BetaScriptDecoderTests, PathSearchListsEachBlockOnceInWalkOrder) {
    // Entry A: follow path P1; if_hit gosub C; stop.  Entry B: follow path P2; goto D.
    // C: follow path P1 again; return.  D: follow path P3; end frame; follow path P4 (not reached).
    std::int32_t a = kAt;
    // Each sum adds the instruction lengths of the preceding block: 5 for a follow-path, 6 for a
    // gosub or goto, and 1 for a stop or return.
    std::int32_t b = a + 5 + 6 + 1;
    std::int32_t c = b + 5 + 6;
    std::int32_t d = c + 5 + 1;
    auto bytes = Code([&](ByteWriter& w) {
        w.U8(2).I32(1000 - 4).U8(22).U8(240).I32(c - 4).U8(9);
        w.U8(2).I32(2000 - 4).U8(12).U8(1).I32(d - 4);
        w.U8(2).I32(1000 - 4).U8(241);
        w.U8(2).I32(3000 - 4).U8(255).U8(2).I32(4000 - 4);
        w.U8(2).I32(0).U8(255);
    });
    // The last entry is walked first: B gives 2000, its goto leads to D with 3000, and then A
    // gives 1000. C names 1000 again, which adds nothing.
    EXPECT_EQ(FindPathTargets(bytes, {a, b}), (std::vector<std::int32_t>{2000, 3000, 1000}));
    // Repeated entries and positions outside the script are skipped without an error.
    EXPECT_EQ(FindPathTargets(bytes, {b, a, a, -5, 100000}), (std::vector<std::int32_t>{1000, 2000, 3000}));
    // A follow-path of 0 names nothing.
    EXPECT_TRUE(FindPathTargets(bytes, {d + 11}).empty());
    // A truncated follow-path fails the search.
    auto cut = std::make_shared<const std::vector<std::uint8_t>>(bytes->begin(), bytes->begin() + a + 3);
    EXPECT_THROW(FindPathTargets(cut, {a}), std::out_of_range);
}

} // namespace
} // namespace Qor::Formats::Scripts
