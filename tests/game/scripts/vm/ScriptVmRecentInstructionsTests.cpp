// The machine remembers the instructions it met last, each in a slot named by the position's low
// bits: two scripts whose positions share a slot, or lie side by side, each run their own
// instructions however their steps take turns, and a position with no known opcode still stops
// the script after the slot held another instruction.

#include "tests/game/scripts/vm/VmRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Qor::Game::Scripts {
namespace {

using TestRig::AddVar;
using TestRig::ScriptAssembler;
using TestRig::VmRig;

struct SlotRow {
    const char* Name;
    // How far the second script lies after the first.
    std::int32_t Distance;
};

class RecentInstructions : public testing::TestWithParam<SlotRow> {};

// The first script counts variable 0, the second, the distance on, variable 1; the bytes between
// are never decoded.
ScriptAssembler TwoScripts(std::int32_t distance) {
    ScriptAssembler a;
    a.Label("first");
    AddVar(a, 2, 0, 1).EndFrame();
    const std::int32_t second = a.At("first") + distance;
    while (a.Here() < second) {
        a.U8(0);
    }
    a.Label("second");
    AddVar(a, 2, 1, 1).EndFrame();
    return a;
}

TEST_P(RecentInstructions, EachScriptRunsItsOwnInstructions) {
    VmRig rig(TwoScripts(GetParam().Distance));
    ASSERT_EQ(rig.At("second") - rig.At("first"), GetParam().Distance);
    ScriptObject first = rig.ObjectAt("first");
    ScriptObject second = rig.ObjectAt("second");

    for (int tick = 0; tick < 3; ++tick) {
        rig.Vm.Step(first);
        rig.Vm.Step(second);
    }
    rig.Vm.Step(second);

    EXPECT_EQ(first.Variables[0], 3.0f);
    EXPECT_EQ(first.Variables[1], 0.0f);
    EXPECT_EQ(second.Variables[0], 0.0f);
    EXPECT_EQ(second.Variables[1], 4.0f);
    EXPECT_EQ(rig.Vm.InstructionAt(rig.At("first")), rig.Decoder->DecodeAt(rig.At("first")).get());
    EXPECT_EQ(rig.Vm.InstructionAt(rig.At("second")), rig.Decoder->DecodeAt(rig.At("second")).get());
}

INSTANTIATE_TEST_SUITE_P(Slots, RecentInstructions,
                         testing::Values(SlotRow{"SameSlot", 1024}, SlotRow{"SameSlotTwiceOver", 2048},
                                         SlotRow{"NextSlot", 8}, SlotRow{"LastSlotBefore", 1023}),
                         [](const testing::TestParamInfo<SlotRow>& info) { return std::string(info.param.Name); });

TEST(RecentInstructionsStop, APositionWithoutAnOpcodeStopsAfterItsSlotHeldAnother) {
    ScriptAssembler a;
    a.Label("first");
    AddVar(a, 2, 0, 1).EndFrame();
    while (a.Here() < a.At("first") + 1024) {
        a.U8(0);
    }
    a.Label("nothing");
    a.U8(0);
    VmRig rig(a);
    ScriptObject first = rig.ObjectAt("first");
    ScriptObject stray = rig.ObjectAt("nothing");
    ASSERT_FALSE(rig.Decoder->DecodeAt(rig.At("nothing")));

    rig.Vm.Step(first);
    rig.Vm.Step(stray);

    EXPECT_EQ(first.Variables[0], 1.0f);
    EXPECT_EQ(stray.Restart, 0);
    EXPECT_EQ(stray.Variables[0], 0.0f);
}

TEST(RecentInstructionsStop, ANegativePositionStillFailsAsTheDecoderFails) {
    VmRig rig(TwoScripts(8));
    EXPECT_THROW(rig.Vm.InstructionAt(-1), std::out_of_range);
}

} // namespace
} // namespace Qor::Game::Scripts
