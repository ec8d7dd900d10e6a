// How the opcode effects read their operands: instructions whose operand lists are shorter than
// the effect needs fail with the standard "vector" range error and change nothing first, while
// the older dialect's command_objects, which writes no arguments for some selectors, reads them
// as empty.

#include "tests/game/scripts/vm/OpcodeRows.h"

#include "formats/scripts/OpcodeTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

using Formats::Scripts::Instruction;
using Formats::Scripts::KindId;
using Formats::Scripts::Operand;
using Formats::Scripts::OperandList;
using TestRig::ScriptAssembler;
using TestRig::VmRig;

// The message of an effect's failure on the instruction, or empty when it ran.
std::string FailureOf(ScriptVm& vm, ScriptObject& object, const Instruction& instruction) {
    try {
        vm.Execute(object, instruction);
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return {};
}

TEST(OpcodeOperands, EveryEffectOfOneToOneHundredTwentySevenNeedsItsOperands) {
    ScriptAssembler a;
    a.EndFrame();
    VmRig rig(a);
    for (std::int32_t id = 1; id <= 127; ++id) {
        const auto* layout = Formats::Scripts::ReleaseLayout(id);
        if (!layout) {
            continue;
        }
        // Only an action, which the instruction carries apart from its operands.
        bool readsOperands = false;
        for (const auto& kind : *layout) {
            readsOperands = readsOperands || kind.Id != KindId::Action;
        }
        // raise_573_91c and model_texture_frame have no effect, debug_msg ignores its operands.
        if (!readsOperands || id == 5 || id == 77 || id == 90) {
            continue;
        }
        SCOPED_TRACE(id);
        auto object = std::make_shared<ScriptObject>();
        object->Arena = "ARENA1";
        object->Restart = 8;
        Instruction instruction;
        instruction.Id = id;
        instruction.Next = 20;

        EXPECT_EQ(FailureOf(rig.Vm, *object, instruction), "vector");
    }
    EXPECT_TRUE(rig.Runtime.Calls.empty());
}

TEST(OpcodeOperands, ShortListsInsideOperandsFail) {
    ScriptAssembler a;
    a.EndFrame();
    VmRig rig(a);
    ScriptObject object;
    const auto instruction = [](std::int32_t id, OperandList operands) {
        Instruction made;
        made.Id = id;
        made.Operands = std::move(operands);
        made.Next = 20;
        return made;
    };
    OperandList onePart{Operand(OperandList{Operand("")})};
    OperandList shortMove{Operand(43), Operand(OperandList{Operand(1.0f)}), Operand(2), Operand(OperandList{})};
    OperandList shortSelection{Operand(1), Operand(), Operand(5), Operand(OperandList{Operand("XB")})};
    OperandList shortOrigin{Operand(104), Operand(0), Operand(0), Operand(0), Operand(0), Operand(OperandList{Operand(1.0f)})};
    OperandList emptyGroup{Operand(OperandList{Operand(OperandList{})})};
    object.Model = std::make_shared<Formats::Model>();

    EXPECT_EQ(FailureOf(rig.Vm, object, instruction(42, onePart)), "vector");
    EXPECT_EQ(FailureOf(rig.Vm, object, instruction(4, shortMove)), "vector");
    EXPECT_EQ(FailureOf(rig.Vm, object, instruction(4, shortSelection)), "vector");
    EXPECT_EQ(FailureOf(rig.Vm, object, instruction(2, shortOrigin)), "vector");
    EXPECT_EQ(FailureOf(rig.Vm, object, instruction(31, emptyGroup)), "vector");
    EXPECT_EQ(FailureOf(rig.Vm, object, instruction(79, {Operand(1.0f), Operand(2.0f)})), "vector");
    EXPECT_EQ(rig.Runtime.Calls, (std::vector<std::string>{}));
}

TEST(OpcodeOperands, SetScaleGrowsFromATwoItemList) {
    ScriptAssembler a;
    a.EndFrame();
    VmRig rig(a);
    ScriptObject object;
    Instruction instruction;
    instruction.Id = 83;
    instruction.Operands = {Operand(OperandList{Operand(2.0f), Operand(3.0f)})};
    instruction.Next = 20;

    EXPECT_EQ(rig.Vm.Execute(object, instruction), 20);

    EXPECT_EQ(object.Scale, 1.0f * (3.0f * 0.033333335f + 1.0f));
}

// command_objects as the older dialect's decoder delivers it: command, its argument, selector and
// the selector's (here missing) arguments.
Instruction BetaCommand(std::int32_t selector) {
    Instruction instruction;
    instruction.Id = 4;
    instruction.Operands = {Operand(1), Operand(), Operand(selector), Operand(OperandList{})};
    instruction.Next = 20;
    return instruction;
}

TEST(OpcodeOperands, OlderDialectsSelectorsWithoutArgumentsReadDistanceZeroAndNoName) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{0});
    auto beta = std::make_shared<Formats::Scripts::ScriptDecoder>(
        bytes, Formats::Scripts::ScriptDecoder::BetaMode, std::unordered_map<std::int32_t, std::int32_t>{});
    Tests::ScriptRuntimeStandIn runtime;
    ScriptVm vm(runtime, beta);
    ScriptObject object;
    for (const std::int32_t selector : {6, 7, 10}) {
        EXPECT_EQ(vm.Execute(object, BetaCommand(selector)), 20);
    }
    EXPECT_EQ(runtime.Calls, (std::vector<std::string>{"CommandObjects 1 0 (0, 0, 0) 6 '' 0 0",
                                                       "CommandObjects 1 0 (0, 0, 0) 7 '' 0 0",
                                                       "CommandObjects 1 0 (0, 0, 0) 10 '' 0 0"}));
    // The selectors that do carry arguments there still need them.
    EXPECT_EQ(FailureOf(vm, object, BetaCommand(2)), "vector");

    // The release dialect always writes them, so a list without them is broken.
    ScriptAssembler a;
    a.EndFrame();
    VmRig rig(a);
    EXPECT_EQ(FailureOf(rig.Vm, object, BetaCommand(6)), "vector");
    EXPECT_EQ(FailureOf(rig.Vm, object, BetaCommand(7)), "vector");
}

} // namespace
} // namespace Qor::Game::Scripts
