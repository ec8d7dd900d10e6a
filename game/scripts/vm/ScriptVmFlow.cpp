// Effects of the opcodes that steer a script: jumps and calls, waits and timers, random tests, and
// the variable and flag opcodes.

#include "game/scripts/vm/ScriptVm.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Scripts {
namespace {

// The shortest wait a wait opcode stores, so that a wait of 0 still ends the step.
constexpr float kShortestWait = 0.00001f;
// Random draws of the chance tests are out of this many.
constexpr std::int32_t kChanceDraws = 10000;
// Below this many seconds a chance per second always holds.
constexpr float kShortestChancePeriod = 0.001f;
// Stands in for the quotient when the period is below kShortestChancePeriod. It is larger than
// kChanceDraws, so it beats a draw out of that many, and a period of 0 is not divided by.
constexpr float kAlwaysChance = 333333.3f;

// The cast to unsigned comes before the remainder, which keeps the shift within 0 to 31 whatever
// the script passes: bit 33 becomes bit 1, and -1 becomes bit 31.
std::uint32_t FlagBit(std::int32_t bit) {
    return 1u << (static_cast<std::uint32_t>(bit) % 32u);
}

} // namespace

// The restart point is the instruction after this one, so the opcode itself is not part of what a
// restart repeats.
std::int32_t ScriptVm::SetRestart(ScriptObject& object, const Instruction& instruction) {
    object.Restart = instruction.Next;
    return instruction.Next;
}

// The return and restart lists of the gosubs are emptied together, here and in ClearGosubStack, so
// that neither keeps entries the other has lost. The -1 stands where a next instruction would be
// returned.
std::int32_t ScriptVm::StopScript(ScriptObject& object) {
    object.Restart = 0;
    object.GosubReturns.clear();
    object.GosubRestarts.clear();
    return -1;
}

std::int32_t ScriptVm::GotoPicked(ScriptObject& object, const Instruction& instruction) {
    return JumpTo(object, PickTarget(OperandAt(instruction, 0).AsList()));
}

// The timer counts runs of this test, at 30 to the second. For 2 seconds and a timer at 0, the
// test fails while the timer goes from 0 to 59, then holds at 60 and starts over from 0.
std::int32_t ScriptVm::IfTimer(ScriptObject& object, const Instruction& instruction) {
    const float seconds = OperandAt(instruction, 0).AsSingle();
    // This must stay a reference, since the count and the reset below are written through it.
    float& timer = CurrentTimer(object);
    if (seconds * 30.0f > timer) {
        timer += 1.0f;
        return TakeAction(object, instruction, false);
    }
    timer = 0;
    return TakeAction(object, instruction, true);
}

std::int32_t ScriptVm::IfAlarm(ScriptObject& object, const Instruction& instruction) {
    return TakeAction(object, instruction, m_runtime.AlarmTicks > 0);
}

// Percent is scaled to the draws: 25 becomes 2500, which is above the draws 0 to 2499, a quarter
// of 10000.
std::int32_t ScriptVm::IfChance(ScriptObject& object, const Instruction& instruction) {
    const float percent = OperandAt(instruction, 0).AsSingle();
    const std::int32_t r = m_runtime.Random.Next(kChanceDraws);
    return TakeAction(object, instruction, percent * 100.0f > static_cast<float>(r));
}

// The chance for one run is kTick / seconds, so doubling the seconds halves it. The draw is made
// before the period is looked at, so the random sequence advances by one draw on both branches.
std::int32_t ScriptVm::IfChancePerSecond(ScriptObject& object, const Instruction& instruction) {
    const float seconds = OperandAt(instruction, 0).AsSingle();
    const std::int32_t r = m_runtime.Random.Next(kChanceDraws);
    // A NaN period is let through to the division on purpose: p becomes NaN, the comparison below
    // is false and the test fails. Without the isnan check it would fall to the branch that holds.
    const float p = seconds >= kShortestChancePeriod || std::isnan(seconds)
                        ? kTick / seconds * static_cast<float>(kChanceDraws)
                        : kAlwaysChance;
    return TakeAction(object, instruction, p > static_cast<float>(r));
}

std::int32_t ScriptVm::Wait(ScriptObject& object, const Instruction& instruction) {
    const float seconds = ReadValue(object, OperandAt(instruction, 0));
    // A NaN compares false and is stored as it is.
    object.WaitTime = seconds < kShortestWait ? kShortestWait : seconds;
    // The resume point has to be stored because the return value is taken up by -1, which ends the
    // step.
    object.WaitResume = instruction.Next;
    return -1;
}

// Shared by the set, add and test opcodes, which leave operand 2 to their own use. Operand 0 picks
// the bank and operand 1 the entry, clamped so that 7 means entry 3. The bank must hold at least
// four floats, and the result refers into it, so assignments change the stored variable.
float& ScriptVm::VariableOperand(ScriptObject& object, const Instruction& instruction) {
    const std::span<float> bank = GetVariables(object, OperandAt(instruction, 0).AsInt32());
    const std::int32_t index = std::clamp(OperandAt(instruction, 1).AsInt32(), 0, 3);
    return bank[static_cast<std::size_t>(index)];
}

std::int32_t ScriptVm::SetVariable(ScriptObject& object, const Instruction& instruction) {
    VariableOperand(object, instruction) = OperandAt(instruction, 2).AsSingle();
    return instruction.Next;
}

std::int32_t ScriptVm::AddVariable(ScriptObject& object, const Instruction& instruction) {
    VariableOperand(object, instruction) += OperandAt(instruction, 2).AsSingle();
    return instruction.Next;
}

std::int32_t ScriptVm::IfVariable(ScriptObject& object, const Instruction& instruction) {
    const float value = VariableOperand(object, instruction);
    return TakeAction(object, instruction, Compare(value, OperandAt(instruction, 2).AsList()));
}

std::int32_t ScriptVm::ChangeFlag(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t scope = OperandAt(instruction, 0).AsInt32();
    const std::uint32_t bit = FlagBit(OperandAt(instruction, 1).AsInt32());
    auto word = static_cast<std::uint32_t>(GetFlags(object, scope));
    // 68 sets, 69 clears and other ids toggle. With a word of 6 and bit 1 (mask 2), they give 6, 4
    // and 4.
    switch (instruction.Id) {
    case 68: word |= bit; break;
    case 69: word &= ~bit; break;
    default: word ^= bit; break;
    }
    SetFlags(object, scope, static_cast<std::int32_t>(word));
    return instruction.Next;
}

std::int32_t ScriptVm::IfFlag(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t scope = OperandAt(instruction, 0).AsInt32();
    const std::uint32_t bit = FlagBit(OperandAt(instruction, 1).AsInt32());
    const bool set = (static_cast<std::uint32_t>(GetFlags(object, scope)) & bit) != 0;
    // 71 asks for a set bit; other ids that come here ask for a clear one.
    return TakeAction(object, instruction, instruction.Id == 71 ? set : !set);
}

std::int32_t ScriptVm::SetDeathScript(ScriptObject& object, const Instruction& instruction) {
    object.DeathScript = OperandAt(instruction, 0).AsInt32();
    return instruction.Next;
}

std::int32_t ScriptVm::GotoWeighted(ScriptObject& object, const Instruction& instruction) {
    return JumpTo(object, PickWeighted(OperandAt(instruction, 0).AsList()));
}

// The instruction after this one is handed over as the place to return to, which GotoWeighted has
// no need of.
std::int32_t ScriptVm::GosubWeighted(ScriptObject& object, const Instruction& instruction) {
    return Gosub(object, instruction.Next, PickWeighted(OperandAt(instruction, 0).AsList()));
}

// Unlike StopScript, this keeps the restart point and lets the script run on.
std::int32_t ScriptVm::ClearGosubStack(ScriptObject& object, const Instruction& instruction) {
    object.GosubReturns.clear();
    object.GosubRestarts.clear();
    return instruction.Next;
}

} // namespace Qor::Game::Scripts
