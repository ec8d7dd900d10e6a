#pragma once
// Runs the byte-code script of one object for one tick. A script keeps no program counter between
// ticks: each step starts at the object's Restart (or, after a wait, at its WaitResume) and runs
// until end_frame, an effect that ends the step, or the limit of 1,000 instructions. Control moves
// through the instructions' actions (goto, gosub, return), which also move Restart, so that a
// called routine is where the script starts until it returns.

#include "formats/scripts/Instruction.h"
#include "formats/scripts/ScriptDecoder.h"
#include "game/scripts/vm/IScriptRuntime.h"
#include "game/scripts/vm/ScriptObject.h"
#include "runtime/text/Dictionary.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Qor::Game::Scripts {

class ScriptVm {
public:
    using Instruction = Formats::Scripts::Instruction;
    using Operand = Formats::Scripts::Operand;
    using OperandList = Formats::Scripts::OperandList;

    // Instructions one step runs at most; reaching one more stops the script.
    static constexpr std::int32_t kInstructionLimit = 1000;
    // Gosubs open at once at most.
    static constexpr std::size_t kGosubDepthLimit = 4;
    // One script tick in seconds, as the float the wait count-down subtracts.
    static constexpr float kTick = 0.033333335f;

    // The runtime is not owned and must outlive the machine.
    ScriptVm(IScriptRuntime& runtime, std::shared_ptr<Formats::Scripts::ScriptDecoder> decoder);

    // Runs one tick of the object's script. The caller keeps the object alive for the call.
    // What the decoder or an effect throws propagates.
    void Step(ScriptObject& object);
    // Runs one instruction; the position of the next one, or -1 to end the step.
    std::int32_t Execute(ScriptObject& object, const Instruction& instruction);
    // Applies the instruction's action under the condition; the next position, or -1.
    std::int32_t TakeAction(ScriptObject& object, const Instruction& instruction, bool condition);
    // Calls the target, returning later to the return position; -1 when the call cannot be made.
    std::int32_t Gosub(ScriptObject& object, std::int32_t returnPosition, std::int32_t target);

    // A "value" operand: a variable's entry, or the operand as a float.
    float ReadValue(ScriptObject& object, const Operand& operand);
    // The bank of floats of a variable scope.
    std::span<float> GetVariables(ScriptObject& object, std::int32_t scope);
    // The 32-bit flag word of a flag scope; 0 for a scope that reaches nothing.
    std::int32_t GetFlags(ScriptObject& object, std::int32_t scope);
    // Stores the flag word of a scope; dropped for a scope that reaches nothing.
    void SetFlags(ScriptObject& object, std::int32_t scope, std::int32_t value);

    // The test of a "cond" operand [code, a] or [code, a, b] on x.
    static bool Compare(float x, const OperandList& cond);
    // The same test with the code, a and b as three operands.
    static bool CompareWith(float x, const Operand& code, const Operand& a, const Operand& b);

    // One target of a list of one-item groups, drawn evenly; 0 for an empty list.
    std::int32_t PickTarget(const OperandList& list);
    // One target of a list of [weight, target] groups, drawn by weight; 0 when no weight counts.
    std::int32_t PickWeighted(const OperandList& list);

    // Per dispatch id, how many instructions reached the default case, in order of first arrival.
    const Dictionary<std::int32_t, std::int32_t>& UnhandledCounts() const { return m_unhandledCounts; }
    // The number, from 1, of the instruction being executed in the current step.
    std::int32_t InstructionCount() const { return m_instructionCount; }
    IScriptRuntime& Runtime() const { return m_runtime; }
    const std::shared_ptr<Formats::Scripts::ScriptDecoder>& Decoder() const { return m_decoder; }

private:
    // The operand or list item at an index; a shorter list throws std::out_of_range "vector".
    static const Operand& OperandAt(const Instruction& instruction, std::size_t index);
    static const Operand& ItemAt(const OperandList& list, std::size_t index);

    // Counts an id without an effect and treats it as a false test.
    std::int32_t Unhandled(ScriptObject& object, const Instruction& instruction);
    // Makes the target the restart point and goes there; 0 stops the script.
    std::int32_t JumpTo(ScriptObject& object, std::int32_t target);
    static float& CurrentTimer(ScriptObject& object);

    // Flow, variable and flag opcodes.
    std::int32_t SetRestart(ScriptObject& object, const Instruction& instruction);
    std::int32_t StopScript(ScriptObject& object);
    std::int32_t GotoPicked(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfTimer(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfAlarm(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfChance(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfChancePerSecond(ScriptObject& object, const Instruction& instruction);
    std::int32_t Wait(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetVariable(ScriptObject& object, const Instruction& instruction);
    std::int32_t AddVariable(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfVariable(ScriptObject& object, const Instruction& instruction);
    std::int32_t ChangeFlag(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfFlag(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetDeathScript(ScriptObject& object, const Instruction& instruction);
    std::int32_t GotoWeighted(ScriptObject& object, const Instruction& instruction);
    std::int32_t GosubWeighted(ScriptObject& object, const Instruction& instruction);
    std::int32_t ClearGosubStack(ScriptObject& object, const Instruction& instruction);
    // The entry of a variable opcode's scope and index operands, the index clamped into 0 to 3.
    float& VariableOperand(ScriptObject& object, const Instruction& instruction);

    Dictionary<std::int32_t, std::int32_t> m_unhandledCounts;
    std::int32_t m_instructionCount = 0;
    // Stands in for the variables of a missing partner; zeroed each time it is handed out.
    std::array<float, 4> m_scratchVariables{};
    // Scratch list of the candidates of an object search.
    std::vector<std::shared_ptr<ScriptObject>> m_candidates;
    IScriptRuntime& m_runtime;
    std::shared_ptr<Formats::Scripts::ScriptDecoder> m_decoder;
};

} // namespace Qor::Game::Scripts
