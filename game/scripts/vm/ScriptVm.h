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
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

class ScriptVm {
public:
    using Instruction = Formats::Scripts::Instruction;
    using Operand = Formats::Scripts::Operand;
    using OperandList = Formats::Scripts::OperandList;
    using ObjectPtr = std::shared_ptr<ScriptObject>;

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
    // The instruction at a position as the decoder gives it (null where no known opcode stands;
    // what the decoder throws propagates). The positions met last are remembered, each in the
    // slot its low bits name, with the instruction the decoder keeps while it lives.
    const Instruction* InstructionAt(std::int32_t position) {
        const RecentInstruction& recent = m_recent[static_cast<std::uint32_t>(position) % RecentSlots];
        if (recent.Position == position && position >= 0) {
            return recent.Decoded;
        }
        return DecodeAndRemember(position);
    }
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

    // How many live objects of the object's arena, other than itself, have the type (ignoring
    // case) and either obey the object or are alive.
    enum class CountMode { Obeying, Alive };
    std::int32_t CountObjects(const ScriptObject& object, const std::string& type, CountMode mode) const;
    // True when the name is the other object's type, an underscore and its instance number,
    // ignoring case.
    static bool MatchesObjectName(const std::string& name, const ScriptObject& other);
    // The hidden-parts mask with the named parts ("ALL" for every part) hidden, or shown again
    // unless locked.
    enum class MaskMode { Set, Clear };
    static std::uint32_t MaskParts(const ScriptObject& object, const OperandList& names, MaskMode mode);
    // The greatest instance number of the live objects the object leads; -1 when none.
    std::int32_t LastChildNumber(const ScriptObject& object) const;
    // The object's newest live follower in its arena that still moves as a chain child.
    ObjectPtr FindNewestChild(const ScriptObject& object) const;

    // Puts the object on a path as follow_path's operands say.
    void FollowPath(ScriptObject& object, const Instruction& instruction);
    // Turns the object toward the script target (always, or when more than 2 units away) and
    // pitches it at a point 3 units above it, spread by the generator unless accuracy is 100.
    void AimAtTarget(ScriptObject& object, float accuracy, bool turnAlways);
    // Turns (and pitches) the object by at most rate per second toward a point offset from the
    // script target.
    void TurnToTargetOffset(ScriptObject& object, float rate, float accuracy, float side, float forward,
                            bool withPitch, float height);
    // Hands command_objects' command to the objects its selector picks.
    void SendCommand(ScriptObject& object, const Instruction& instruction);
    // The first live object of the object's arena, other than itself, of the type (ignoring case)
    // and, unless the instance is -1, of that instance id; newest first; null when none.
    ScriptObject* FindObjectOfType(const ScriptObject& object, const std::string& type, std::int32_t instance);
    // Puts the object on a converted beta path (0 leaves any path).
    void BetaFollowPath(ScriptObject& object, std::int32_t path);
    // Fires a "BOLT" from the origin, aimed at the target when aim is not 0.
    void BetaFireBolt(ScriptObject& object, const OperandList& origin, std::int32_t aim, float range, float accuracy);

    // Per dispatch id, how many instructions reached the default case, in order of first arrival.
    const Dictionary<std::int32_t, std::int32_t>& UnhandledCounts() const { return m_unhandledCounts; }
    // The number, from 1, of the instruction being executed in the current step.
    std::int32_t InstructionCount() const { return m_instructionCount; }
    IScriptRuntime& Runtime() const { return m_runtime; }
    const std::shared_ptr<Formats::Scripts::ScriptDecoder>& Decoder() const { return m_decoder; }

private:
    struct RecentInstruction {
        std::int32_t Position = -1;
        const Instruction* Decoded = nullptr;
    };
    static constexpr std::size_t RecentSlots = 1024;

    const Instruction* DecodeAndRemember(std::int32_t position);

    // The operand or list item at an index; a shorter list throws std::out_of_range "vector".
    static const Operand& OperandAt(const Instruction& instruction, std::size_t index) {
        return ItemAt(instruction.Operands, index);
    }
    static const Operand& ItemAt(const OperandList& list, std::size_t index) {
        if (index >= list.size()) {
            Formats::Scripts::ThrowVectorRange();
        }
        return list[index];
    }
    // The text of the string operand at an index; empty for any other operand.
    static const std::string& TextOperand(const Instruction& instruction, std::size_t index) {
        return Text(OperandAt(instruction, index));
    }

    // Counts an id without an effect and treats it as a false test.
    std::int32_t Unhandled(ScriptObject& object, const Instruction& instruction);
    // Returns from the innermost gosub; with none open the script stops.
    std::int32_t ReturnFromGosub(ScriptObject& object, const Instruction& instruction);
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
    // Flow, counter and test opcodes of 128 to 253.
    std::int32_t SwitchGosub(ScriptObject& object, const Instruction& instruction);
    std::int32_t AddVariablePerSecond(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetArenaCounter(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfArenaCounter(ScriptObject& object, const Instruction& instruction);
    std::int32_t WaitAnimationFrame(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfCompared(ScriptObject& object, const Instruction& instruction, float value, std::size_t cond);
    std::int32_t IfHitFd(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPartHit(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfOwnSound(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPlayerHealth(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfAmmo(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfInventory(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfBombVisible(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfYeltDelta(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPartnerDistance(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPartnerAngle(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfSelfInBox(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfSelfPosition(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfInBox(ScriptObject& object, const Instruction& instruction);

    // Motion, turning and terrain opcodes of 128 to 253.
    std::int32_t TurnRoll(ScriptObject& object, const Instruction& instruction);
    std::int32_t VelocityAwayFrom(ScriptObject& object, const Instruction& instruction);
    std::int32_t InheritPlayerVelocity(ScriptObject& object, const Instruction& instruction);
    std::int32_t RandomKick(ScriptObject& object, const Instruction& instruction);
    std::int32_t PushDirection(ScriptObject& object, const Instruction& instruction);
    std::int32_t MoveToPoint(ScriptObject& object, const Instruction& instruction);
    std::int32_t PathSpeedByPlayer(ScriptObject& object, const Instruction& instruction);
    std::int32_t MoveToBomb(ScriptObject& object, const Instruction& instruction);
    std::int32_t LobToPlayer(ScriptObject& object, const Instruction& instruction);
    std::int32_t SnapToPartner(ScriptObject& object, const Instruction& instruction);
    std::int32_t AnimationRateFromSpeed(ScriptObject& object, const Instruction& instruction);
    std::int32_t FaceMode(ScriptObject& object, const Instruction& instruction);
    std::int32_t TurnToYaw(ScriptObject& object, const Instruction& instruction);
    std::int32_t TurnToLinked(ScriptObject& object, const Instruction& instruction);
    std::int32_t AvoidObjects(ScriptObject& object, const Instruction& instruction);
    std::int32_t JumpToPoint(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfNoFlatFloorAt(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfNoFloorAt(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPointSeesPlayer(ScriptObject& object, const Instruction& instruction);
    // The player stands on the object and fires.
    std::int32_t IfPlayerOnMeLow(ScriptObject& object, const Instruction& instruction);

    // Spawning, partner and object set-up opcodes of 128 to 253.
    std::int32_t SpawnAtPoint(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnEx(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnFlagged(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnBox(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnConnector(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnAlongPath(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnPartner(ScriptObject& object, const Instruction& instruction);
    std::int32_t LinkPartners(ScriptObject& object, const Instruction& instruction);
    std::int32_t FindObject(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetTargetMode(ScriptObject& object, const Instruction& instruction);
    std::int32_t Explode(ScriptObject& object, const Instruction& instruction);
    std::int32_t Explosion(ScriptObject& object, const Instruction& instruction);
    std::int32_t TouchDamage(ScriptObject& object, const Instruction& instruction);
    std::int32_t BlowOffParts(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetWeakParts(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetDoorAnimations(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetDoorSounds(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetDoorFlags(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetRopes(ScriptObject& object, const Instruction& instruction);

    // Arena, effect, player and HUD opcodes of 128 to 253.
    std::int32_t AttachEffect(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnEffect(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnDebris(ScriptObject& object, const Instruction& instruction);
    std::int32_t Shatter(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetGroupHitFlags(ScriptObject& object, const Instruction& instruction);
    std::int32_t GroupStateNearPlayer(ScriptObject& object, const Instruction& instruction);
    std::int32_t WindZone(ScriptObject& object, const Instruction& instruction);
    std::int32_t ScreenFlash(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetHurtFlash(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetInvulnerable(ScriptObject& object, const Instruction& instruction);
    std::int32_t CameraTrack(ScriptObject& object, const Instruction& instruction);
    std::int32_t BossBar(ScriptObject& object, const Instruction& instruction);
    std::int32_t TeleportPlayerKeep(ScriptObject& object, const Instruction& instruction);

    // The candidates of an object search: live objects of the object's arena (itself included
    // when asked) whose type name equals the type ignoring case, in list order.
    void CollectOfType(const ScriptObject& object, const std::string& type, bool includeSelf);

    // The entry of a variable opcode's scope and index operands, the index clamped into 0 to 3.
    float& VariableOperand(ScriptObject& object, const Instruction& instruction);

    // The text of a string operand; empty for any other.
    static const std::string& Text(const Operand& operand);

    // Object state, health and hits.
    std::int32_t SetHealth(ScriptObject& object, const Instruction& instruction);
    std::int32_t AddHealth(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfHit(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfHitPart(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfHealth(ScriptObject& object, const Instruction& instruction);
    // The opcodes that set or clear one Flags bit by a byte operand.
    std::int32_t SetFlagByOperand(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetFrameSound(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetPartsMask(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetScale(ScriptObject& object, const Instruction& instruction);
    // The opcodes that store one operand in a plain field.
    std::int32_t SetObjectField(ScriptObject& object, const Instruction& instruction);
    std::int32_t DeleteSelf(ScriptObject& object);

    // Tests of the player, the target and other objects.
    std::int32_t IfCountObjects(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfSeesPlayer(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfNoLeader(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfTargetDistance(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfTargetAngle(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPlayerLooksAtMe(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPlayerInside(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfTouchingPlayer(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPlayerOnMe(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfWall(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfFloorBelow(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfNotInPlayerArena(ScriptObject& object, const Instruction& instruction);

    // Movement commands, speeds and velocity.
    std::int32_t SetMoveCommand(ScriptObject& object, const Instruction& instruction);
    std::int32_t MoveNearTargetPoint(ScriptObject& object, const Instruction& instruction);
    std::int32_t FindCover(ScriptObject& object, const Instruction& instruction);
    // The tests of the motion state: vertical speed, a finished move, the destination's distance.
    std::int32_t IfMotion(ScriptObject& object, const Instruction& instruction);
    // The opcodes that store a "value" operand in a motion field.
    std::int32_t SetMotionValue(ScriptObject& object, const Instruction& instruction);
    std::int32_t AttachTo(ScriptObject& object, const Instruction& instruction);
    std::int32_t MoveTo(ScriptObject& object, const Instruction& instruction);
    // The opcodes that add to Push or Velocity.
    std::int32_t Accelerate(ScriptObject& object, const Instruction& instruction);
    std::int32_t SetMoveX(ScriptObject& object, const Instruction& instruction);

    // Paths, turning and aiming.
    std::int32_t SetYaw(ScriptObject& object, const Instruction& instruction);
    std::int32_t PathStopAt(ScriptObject& object, const Instruction& instruction);
    std::int32_t IfPathFrame(ScriptObject& object, const Instruction& instruction);
    std::int32_t TurnYaw(ScriptObject& object, const Instruction& instruction);
    std::int32_t TurnPitch(ScriptObject& object, const Instruction& instruction);
    std::int32_t AimPitchAtTarget(ScriptObject& object, const Instruction& instruction);

    // Spawning, commands, arenas, animation and sound.
    std::int32_t PlayAnimation(ScriptObject& object, const Instruction& instruction, bool loop);
    std::int32_t IfAnimation(ScriptObject& object, const Instruction& instruction);
    std::int32_t SpawnChain(ScriptObject& object, const Instruction& instruction);
    std::int32_t ReleaseChildren(ScriptObject& object, const Instruction& instruction);
    std::int32_t Fire(ScriptObject& object, const Instruction& instruction);
    std::int32_t Spawn(ScriptObject& object, const Instruction& instruction);
    std::int32_t PlaySound(ScriptObject& object, const Instruction& instruction);
    std::int32_t GroupOnHit(ScriptObject& object, const Instruction& instruction);
    std::int32_t TeleportPlayer(ScriptObject& object, const Instruction& instruction);
    std::int32_t AnimationEndFrame(ScriptObject& object, const Instruction& instruction);
    // The opcodes that hand one or two operands to a runtime operation.
    std::int32_t CallRuntime(ScriptObject& object, const Instruction& instruction);

    Dictionary<std::int32_t, std::int32_t> m_unhandledCounts;
    std::int32_t m_instructionCount = 0;
    // Stands in for the variables of a missing partner; zeroed each time it is handed out.
    std::array<float, 4> m_scratchVariables{};
    // Scratch list of the candidates of an object search.
    std::vector<std::shared_ptr<ScriptObject>> m_candidates;
    IScriptRuntime& m_runtime;
    std::shared_ptr<Formats::Scripts::ScriptDecoder> m_decoder;
    std::array<RecentInstruction, RecentSlots> m_recent{};
};

} // namespace Qor::Game::Scripts
