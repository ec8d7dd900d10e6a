/*
 * Assembles small script programs and checks that ScriptDecoder finds the expected opcode and jump
 * targets at the label "here". Each program is decoded twice: alone, and inside a level container
 * that puts the code at another position. Assemble adds the labels t0 to t2 after the program, and
 * ExpectDecoded turns labels into positions, adding the distance the code has moved. A last test
 * covers labels that are missing or placed twice.
 */
#include "tools/authoring/levels/ScriptAssembler.h"

#include "formats/levels/Cmi.h"
#include "formats/scripts/ScriptDecoder.h"
#include "tools/authoring/levels/CmiWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

using Formats::Scripts::ScriptDecoder;

// A program must place "here" and leave t0 to t2 alone, because Assemble places those and a
// repeated label throws.
struct AssemblyCase {
    const char* Name;
    std::function<void(ScriptAssembler&)> Program; // places the label "here" on the instruction
    std::int32_t Opcode;
    std::vector<std::string> Targets; // the labels the instruction can pass control to, in order
};

// The program, then the labels t0 to t2 on three instructions that end the frame.
ScriptAssembler Assemble(const AssemblyCase& c) {
    ScriptAssembler a;
    c.Program(a);
    // The labels come after the program, so its references to them point forward, to positions not
    // yet known when the reference is written.
    for (const char* label : {"t0", "t1", "t2"}) {
        a.Label(label).Op(9);
    }
    return a;
}

void ExpectDecoded(ScriptDecoder& decoder, const ScriptAssembler& a, const AssemblyCase& c, std::int32_t shift) {
    const auto& instruction = decoder.DecodeAt(a.At("here") + shift);
    ASSERT_NE(instruction, nullptr);
    EXPECT_EQ(instruction->Id, c.Opcode);
    std::vector<std::int32_t> targets;
    for (const std::string& label : c.Targets) {
        targets.push_back(a.At(label) + shift);
    }
    // The comparison includes the order, so {t2, t0} and {t0, t2} differ.
    EXPECT_EQ(ScriptDecoder::GetCodeTargets(*instruction), targets);
}

class AssemblyRoundTrip : public testing::TestWithParam<AssemblyCase> {};

TEST_P(AssemblyRoundTrip, DecodesToTheLabelledTargets) {
    ScriptAssembler a = Assemble(GetParam());
    ScriptDecoder decoder(a.Build());
    ExpectDecoded(decoder, a, GetParam(), 0);
}

// Placed inside a level's script container at another position, the references move with it.
TEST_P(AssemblyRoundTrip, DecodesInsideAScriptContainer) {
    ScriptAssembler a = Assemble(GetParam());
    CmiFile file;
    file.ObjectScripts = {{"HALL$ACTOR", Bytes(8, 0)}};
    // A first build with eight zero bytes as code measures the file. The code ends the file, so it
    // starts 8 bytes before the end; the check on ObjectScripts below confirms that the real code
    // starts there too.
    const std::int32_t position = BuildCmi(file).size() - 8;
    file.ObjectScripts[0].Code = a.BuildAt(position);
    auto cmi = std::make_shared<Formats::Cmi>(std::make_shared<const Formats::ByteVector>(BuildCmi(file)),
                                              Formats::Cmi::ReleaseLayout);
    ASSERT_EQ(cmi->ObjectScripts.At("HALL$ACTOR"), position);
    auto decoder = ScriptDecoder::Create(*cmi);
    // At gives positions for code built at CodeStart, so a label at CodeStart + 20 is expected at
    // position + 20.
    ExpectDecoded(*decoder, a, GetParam(), position - ScriptAssembler::CodeStart);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AssemblyRoundTrip,
    testing::Values(AssemblyCase{"Goto", [](ScriptAssembler& a) { a.Label("here").Op(13).Goto("t1"); }, 13, {"t1"}},
                    AssemblyCase{"GosubEither",
                                 [](ScriptAssembler& a) { a.Label("here").Op(13).GosubEither("t2", "t0"); }, 13,
                                 {"t2", "t0"}},
                    AssemblyCase{"BackwardReference",
                                 [](ScriptAssembler& a) {
                                     // This label is placed before the jump, so the reference
                                     // points back to a lower position.
                                     a.Label("back").Op(9);
                                     a.Label("here").Op(13).Goto("back");
                                 },
                                 13,
                                 {"back"}},
                    AssemblyCase{"NoTargets", [](ScriptAssembler& a) { a.Label("here").Op(12).Targets({}); }, 12, {}},
                    AssemblyCase{"TargetList",
                                 [](ScriptAssembler& a) { a.Label("here").Op(12).Targets({"t0", "t1", "t2"}); }, 12,
                                 {"t0", "t1", "t2"}},
                    AssemblyCase{"WeightedTargets",
                                 [](ScriptAssembler& a) { a.Label("here").Op(94).WeightedTargets({{3, "t2"}, {1, "t0"}}); },
                                 94,
                                 {"t2", "t0"}},
                    AssemblyCase{"TimerWithoutAction",
                                 [](ScriptAssembler& a) { a.Label("here").Op(18).F32(10.0f).NoAction(); }, 18, {}},
                    AssemblyCase{"TimerThenGoto",
                                 [](ScriptAssembler& a) { a.Label("here").Op(18).F32(1.0f).Goto("t2"); }, 18, {"t2"}}),
    [](const testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.Name); });

TEST(ScriptAssemblerTests, UnknownAndRepeatedLabelsAreRefused) {
    ScriptAssembler a;
    // Goto accepts a label that doesn't exist yet, since it may be placed later; the missing label
    // comes to light in Build, which throws.
    a.Label("here").Op(13).Goto("nowhere");
    EXPECT_THROW(a.Build(), std::logic_error);
    // "here" is already placed, so the second Label throws at once, without waiting for Build.
    EXPECT_THROW(a.Label("here"), std::logic_error);
    EXPECT_THROW(a.At("nowhere"), std::logic_error);
}

} // namespace
} // namespace Qor::Authoring
