/*
 * Runs the scripts of level objects, one Step per object and tick. Step picks the position to
 * start from, then decodes and executes instructions until the end of the frame, a wait, a stop or
 * the object's death. Execute maps an instruction's id to its effect and returns the next
 * position, or -1 to end the step; conditional ones pass their result to TakeAction, which jumps,
 * calls or returns. Restart is where the next step begins, and 0 means that the script is stopped.
 * The gosub stacks, the timers and the wait live in the object, while the shared variables, flags
 * and random generator belong to the runtime.
 */
#include "game/scripts/vm/ScriptVm.h"

#include "formats/scripts/BetaOpcodeTable.h"
#include "formats/scripts/OpcodeTable.h"
#include "game/scripts/AnimatedTextures.h"
#include "game/scripts/vm/ScriptAngles.h"

#include <cmath>
#include <utility>

namespace Qor::Game::Scripts {

using Formats::Scripts::ActionMode;
using Formats::Scripts::ThrowVectorRange;
using Formats::Scripts::VariableRef;

namespace {

// Dispatch ids that can have an effect: the release opcodes and the beta dialect's own ids.
constexpr std::int32_t kFirstId = 1;
constexpr std::int32_t kLastId = 361;

// The scopes of variable banks and flag words that are not reached through the partner.
constexpr std::int32_t kGlobalScope = 0;
constexpr std::int32_t kArenaScope = 1;
constexpr std::int32_t kObjectScope = 2;
// Has a meaning for flag words only. In the variable banks 5 falls to the default case like any
// other number outside 0 to 2, and so reaches the partner's variables.
constexpr std::int32_t kDoorScope = 5;
constexpr std::uint32_t kDoorFlag = 0x100000;

// The width around a compared value within which codes 3 to 6 count it as equal.
constexpr float kCompareTolerance = 0.05f;

// Codes 1 to 6 use only a, while 7 and 8 use both bounds. Against a = 10, the value 10.04 passes
// codes 2, 3, 4 and 5. Codes 7 and 8 both include their bounds, so a value equal to a, with b
// above it, passes both. An unknown code never holds, and neither does a comparison with a NaN
// value.
bool CompareCode(float x, std::int32_t code, float a, float b) {
    switch (code) {
    case 1: return x < a;
    case 2: return x > a;
    case 3: return x < a + kCompareTolerance;
    case 4: return x > a - kCompareTolerance;
    case 5: return std::fabs(x - a) < kCompareTolerance;
    case 6: return std::fabs(x - a) >= kCompareTolerance;
    case 7: return a <= x && x <= b;
    case 8: return x <= a || x >= b;
    default: return false;
    }
}

} // namespace

ScriptVm::ScriptVm(IScriptRuntime& runtime, std::shared_ptr<Formats::Scripts::ScriptDecoder> decoder)
    : m_runtime(runtime), m_decoder(std::move(decoder)) {}

// An object whose Restart is 0 has no running script and is left alone. Otherwise the step starts
// at Restart, not where the last one stopped, so the instructions from Restart up to the end of
// the frame are repeated every tick until a jump, a gosub or another effect moves Restart.
void ScriptVm::Step(ScriptObject& object) {
    if (object.Restart == 0 || object.Dead) {
        return;
    }
    // Done before the wait is looked at, so the target is also chosen on ticks in which the script
    // only waits.
    m_runtime.SelectTarget(object);

    std::int32_t position = object.Restart;
    // A wait of two and a half ticks returns from two steps and goes on in the third. The script
    // then continues at WaitResume for this one step, while Restart keeps its value for the steps
    // after it.
    if (object.WaitTime > 0) {
        object.WaitTime -= kTick;
        if (object.WaitTime > 0) {
            return;
        }
        object.WaitTime = 0;
        position = object.WaitResume;
    }

    for (std::int32_t n = 1;; ++n) {
        // The decoder keeps every instruction while it lives, so the reference outlasts the step.
        const Instruction* decoded = InstructionAt(position);
        // A position that cannot be decoded stops the script for good instead of being tried again
        // on every tick.
        if (!decoded) {
            object.Restart = 0;
            return;
        }
        const Instruction& instruction = *decoded;
        // This is the normal end of a step. The hit event is cleared only here, so all
        // instructions of the frame can see it, and a step that ends in another way leaves it for
        // the next one. The test comes before the count, so the end of the frame never trips the
        // limit.
        if (instruction.Id == Formats::Scripts::kEndFrame) {
            object.HitEvent = 0;
            return;
        }
        // Kept in a member because instruction 222 compares it; the first instruction of a step
        // counts as 1.
        m_instructionCount = n;
        // A script that loops without reaching the end of its frame would hang the game, so it is
        // stopped once it passes the limit.
        if (n > kInstructionLimit) {
            object.Restart = 0;
            return;
        }
        position = Execute(object, instruction);
        // With -1 the effect has already left Restart as the next step needs it. The death check
        // is separate because an effect can kill or delete the object and still return a valid
        // position.
        if (position == -1 || object.Dead) {
            return;
        }
    }
}

// Returns the position to execute next, or -1 to end the step. Effects without a result of their
// own are followed by instruction.Next, which is the instruction after this one. Several ids share
// a handler, which gets the whole instruction and can tell them apart by its id.
std::int32_t ScriptVm::Execute(ScriptObject& object, const Instruction& instruction) {
    // Ids outside the range take the same path as unknown ids inside it, so both are counted and
    // skipped alike.
    if (instruction.Id < kFirstId || instruction.Id > kLastId) {
        return Unhandled(object, instruction);
    }
    switch (instruction.Id) {
    case 1: return SetRestart(object, instruction);
    case 2: FollowPath(object, instruction); return instruction.Next;
    case 3: return PlayAnimation(object, instruction, false);
    case 4: SendCommand(object, instruction); return instruction.Next;
    case 6: return SetMoveCommand(object, instruction);
    case 8: return SetYaw(object, instruction);
    case 9: return StopScript(object);
    case 10: return IfCountObjects(object, instruction);
    case 11: return SetObjectField(object, instruction);
    case 12: return GotoPicked(object, instruction);
    // A false condition is not the same as skipping the instruction: an action with two gosub
    // targets still calls its second one.
    case 13: return TakeAction(object, instruction, false); // if_cheat_key never holds
    case 14: return IfSeesPlayer(object, instruction);
    case 15: return SetMoveCommand(object, instruction);
    case 16: return SetHealth(object, instruction);
    case 17: return IfAnimation(object, instruction);
    case 18: return IfTimer(object, instruction);
    case 19: return AnimationEndFrame(object, instruction);
    case 20: return SetObjectField(object, instruction);
    case 21: return PathStopAt(object, instruction);
    case 22: return IfHit(object, instruction);
    case 23: return SetFlagByOperand(object, instruction);
    case 24: return SetFrameSound(object, instruction);
    case 25:
    case 26: return SetObjectField(object, instruction);
    case 27: return IfAlarm(object, instruction);
    case 28: return CallRuntime(object, instruction);
    case 29: return SpawnChain(object, instruction);
    case 31:
    case 32: return SetPartsMask(object, instruction);
    case 33: return IfPathFrame(object, instruction);
    case 34: return IfNoLeader(object, instruction);
    case 35:
    case 36: return SetFlagByOperand(object, instruction);
    case 37:
    case 38: return IfMotion(object, instruction);
    case 39: return Accelerate(object, instruction);
    case 40: return TurnYaw(object, instruction);
    case 41: return SetFlagByOperand(object, instruction);
    case 42: return IfHitPart(object, instruction);
    case 43: return MoveNearTargetPoint(object, instruction);
    case 44: return IfMotion(object, instruction);
    case 45: return IfTargetDistance(object, instruction);
    case 46: return FindCover(object, instruction);
    case 47: return IfChance(object, instruction);
    case 48: return IfChancePerSecond(object, instruction);
    case 49: return ReleaseChildren(object, instruction);
    case 50:
    case 51:
    case 52:
    case 53: return SetMotionValue(object, instruction);
    case 54: return IfMotion(object, instruction);
    case 55: return SetMotionValue(object, instruction);
    case 56: return AddHealth(object, instruction);
    case 57: return IfSeesPlayer(object, instruction);
    case 58: return SetMotionValue(object, instruction);
    case 59: return PlayAnimation(object, instruction, true);
    case 60: return SetYaw(object, instruction);
    case 61: return Fire(object, instruction);
    case 62: return IfTargetAngle(object, instruction);
    case 63: return SetFlagByOperand(object, instruction);
    case 64: return Wait(object, instruction);
    case 65: return SetVariable(object, instruction);
    case 66: return AddVariable(object, instruction);
    case 67: return IfVariable(object, instruction);
    case 68:
    case 69:
    case 70: return ChangeFlag(object, instruction);
    case 71:
    case 72: return IfFlag(object, instruction);
    case 73: return SetObjectField(object, instruction);
    case 74: return AttachTo(object, instruction);
    case 75: return SetMoveCommand(object, instruction);
    case 76: return SetDeathScript(object, instruction);
    case 77: return instruction.Next; // debug_msg shows nothing
    case 78: return MoveTo(object, instruction);
    case 79: return SetObjectField(object, instruction);
    case 80:
    case 81: return Accelerate(object, instruction);
    case 82: return SetMotionValue(object, instruction);
    case 83: return SetScale(object, instruction);
    case 84: return SetMotionValue(object, instruction);
    case 85: return SetFlagByOperand(object, instruction);
    case 86: return Spawn(object, instruction);
    case 87: return IfPlayerLooksAtMe(object, instruction);
    case 88: return SetMoveX(object, instruction);
    case 89: return PlaySound(object, instruction);
    case 91: return SetMotionValue(object, instruction);
    case 92: return IfAnimation(object, instruction);
    case 93: return Accelerate(object, instruction);
    case 94: return GotoWeighted(object, instruction);
    case 95: return GosubWeighted(object, instruction);
    case 96: return IfPlayerInside(object, instruction);
    case 97: return SetFlagByOperand(object, instruction);
    case 98: return CallRuntime(object, instruction);
    case 99: return GroupOnHit(object, instruction);
    case 100: return CallRuntime(object, instruction);
    case 101: AimAtTarget(object, 100.0f, false); return instruction.Next;
    case 102: return IfMotion(object, instruction);
    case 103: return IfPlayerInside(object, instruction);
    case 104: AimAtTarget(object, OperandAt(instruction, 0).AsSingle(), true); return instruction.Next;
    case 105:
        TurnToTargetOffset(object, OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle(),
                           OperandAt(instruction, 2).AsSingle(), OperandAt(instruction, 3).AsSingle(), true,
                           OperandAt(instruction, 4).AsSingle());
        return instruction.Next;
    case 106: return SetObjectField(object, instruction);
    case 107: return CallRuntime(object, instruction);
    case 108: return IfTouchingPlayer(object, instruction);
    case 109: return CallRuntime(object, instruction);
    case 110: return DeleteSelf(object);
    case 111: return SetObjectField(object, instruction);
    case 112: return TeleportPlayer(object, instruction);
    case 113: return Spawn(object, instruction);
    case 114: return IfPlayerOnMe(object, instruction);
    case 115: return IfWall(object, instruction);
    case 116:
    case 117: return SetObjectField(object, instruction);
    case 118: return AnimationEndFrame(object, instruction);
    case 119: return IfCountObjects(object, instruction);
    case 120: return SetObjectField(object, instruction);
    case 121: return IfFloorBelow(object, instruction);
    case 122: return TurnPitch(object, instruction);
    case 123: return IfNotInPlayerArena(object, instruction);
    case 124: return SetObjectField(object, instruction);
    case 125: return ClearGosubStack(object, instruction);
    case 126: return AimPitchAtTarget(object, instruction);
    case 127: return IfHealth(object, instruction);
    case 128: return AttachEffect(object, instruction);
    case 129: return BlowOffParts(object, instruction);
    case 130: m_runtime.StampBulletHole(object); return instruction.Next;
    case 131: m_runtime.SpecialEvent(object, OperandAt(instruction, 0).AsInt32()); return instruction.Next;
    case 132: return SpawnEffect(object, instruction);
    case 133:
        m_runtime.SetTextureFrame(object.Arena, TextOperand(instruction, 0),
                                  AnimatedTextures::ClampMode(OperandAt(instruction, 1).AsInt32()),
                                  OperandAt(instruction, 2).AsSingle(), 1.0f / 30.0f);
        return instruction.Next;
    case 134: return TurnRoll(object, instruction);
    case 135: m_runtime.RaiseShake(OperandAt(instruction, 0).AsSingle()); return instruction.Next;
    case 136: return SpawnDebris(object, instruction);
    case 137:
    case 138:
    case 139: return Shatter(object, instruction);
    case 140:
        m_runtime.SetGroupTexture(object.Arena, OperandAt(instruction, 0).AsInt32(), OperandAt(instruction, 1).AsInt32());
        return instruction.Next;
    case 142:
        m_runtime.AddFan(object.Arena, OperandAt(instruction, 0).AsInt32(), TextOperand(instruction, 1),
                         OperandAt(instruction, 2).AsInt32(), OperandAt(instruction, 3).AsInt32(),
                         OperandAt(instruction, 4).AsSingle());
        return instruction.Next;
    case 143: m_runtime.RemoveFan(object.Arena, TextOperand(instruction, 0)); return instruction.Next;
    case 149: return SpawnConnector(object, instruction);
    case 150: return SetDoorAnimations(object, instruction);
    case 151: return SetDoorSounds(object, instruction);
    case 152: return SetDoorFlags(object, instruction);
    case 153: object.DoorDistance = OperandAt(instruction, 0).AsSingle(); return instruction.Next;
    case 154: return WaitAnimationFrame(object, instruction);
    case 156: return SpawnAtPoint(object, instruction);
    case 157: return VelocityAwayFrom(object, instruction);
    case 158: return TouchDamage(object, instruction);
    case 159: return SpawnBox(object, instruction);
    // The stored yaw need not lie within 0 to 360, so it is reduced before the comparison: -90 is
    // compared as 270.
    case 160: return IfCompared(object, instruction, ScriptAngles::ReduceYaw(object.Yaw), 0);
    case 161: return SpawnFlagged(object, instruction);
    case 162: return SetArenaCounter(object, instruction);
    case 163: return IfArenaCounter(object, instruction);
    case 164: return PathSpeedByPlayer(object, instruction);
    // The condition holds while there is no bomb, since the search then gives null.
    case 165: return TakeAction(object, instruction, !m_runtime.FindBomb());
    case 166: return IfBombVisible(object, instruction);
    case 167: return MoveToBomb(object, instruction);
    case 168: return SetGroupHitFlags(object, instruction);
    case 169: object.RollRadius = ReadValue(object, OperandAt(instruction, 0)); return instruction.Next;
    case 170: return InheritPlayerVelocity(object, instruction);
    case 171: return TakeAction(object, instruction, m_runtime.GetRideObject() == &object);
    case 172: return Explosion(object, instruction);
    case 173: return TeleportPlayerKeep(object, instruction);
    case 174: return IfAmmo(object, instruction);
    case 175: return IfInventory(object, instruction);
    case 176: return TakeAction(object, instruction, (object.Flags & 0x40000) != 0);
    // set_blast_range reads a constant only: a variable reference gives 0.
    case 177: object.BlastRange = OperandAt(instruction, 0).AsSingle(); return instruction.Next;
    case 178: return Explosion(object, instruction);
    case 179: return SpawnPartner(object, instruction);
    case 180: return SnapToPartner(object, instruction);
    case 181: return BossBar(object, instruction);
    case 183: return SwitchGosub(object, instruction);
    case 184: return Explode(object, instruction);
    case 185: return IfCompared(object, instruction, object.Speed, 0);
    case 186: return AnimationRateFromSpeed(object, instruction);
    case 187: return RandomKick(object, instruction);
    case 188: {
        const Vector3 target = m_runtime.GetTargetPosition();
        // Only X and Y count, so height is ignored: a target 3 away in X and 4 in Y is at distance
        // 5, however far above the object it is.
        return IfCompared(object, instruction,
                          std::hypot(target.X - object.Position.X, target.Y - object.Position.Y), 0);
    }
    case 189: return LobToPlayer(object, instruction);
    case 190:
        m_runtime.EnableFan(object.Arena, TextOperand(instruction, 1), OperandAt(instruction, 0).AsInt32() != 0);
        return instruction.Next;
    case 191: return IfYeltDelta(object, instruction);
    case 192: return IfNoFlatFloorAt(object, instruction);
    case 193: return FaceMode(object, instruction);
    case 194: return GroupStateNearPlayer(object, instruction);
    case 195: return TakeAction(object, instruction, object.HitType == OperandAt(instruction, 0).AsInt32());
    case 197:
        // The search reports its result through MoveCommand, so it must run before the condition
        // is read. Instructions 221 and 229 follow the same pattern with their own numbers.
        m_runtime.FindAdvanceSpot(object);
        return TakeAction(object, instruction, object.MoveCommand == 197);
    case 198: return SetWeakParts(object, instruction);
    case 199: object.Value104 = ReadValue(object, OperandAt(instruction, 0)); return instruction.Next;
    case 200: return MoveToPoint(object, instruction);
    case 201: return PushDirection(object, instruction);
    case 202: m_runtime.SkyModeValue() = OperandAt(instruction, 0).AsInt32(); return instruction.Next;
    case 203: return CameraTrack(object, instruction);
    case 204: return AvoidObjects(object, instruction);
    case 205: object.Indestructible = OperandAt(instruction, 0).AsInt32() != 0; return instruction.Next;
    case 206: return SpawnAlongPath(object, instruction);
    case 207: return TurnToYaw(object, instruction);
    case 208: return IfPartHit(object, instruction);
    case 209: return IfPlayerOnMeLow(object, instruction);
    case 210: object.Value2c0 = ReadValue(object, OperandAt(instruction, 0)); return instruction.Next;
    case 211: object.Velocity = Vector3(); return instruction.Next;
    case 212: return IfHitFd(object, instruction);
    case 213: return IfPartnerDistance(object, instruction);
    case 214: return IfPartnerAngle(object, instruction);
    case 215: return ScreenFlash(object, instruction);
    case 216: return AddVariablePerSecond(object, instruction);
    case 217:
        if (OperandAt(instruction, 0).AsInt32() == 1) {
            m_runtime.GetGameStats().HeadShots += OperandAt(instruction, 1).AsInt32();
        }
        return instruction.Next;
    case 218: object.Pitch = OperandAt(instruction, 0).AsSingle(); return instruction.Next;
    case 219:
        return TakeAction(object, instruction,
                          m_runtime.GunAim(object, OperandAt(instruction, 0).AsSingle(),
                                           OperandAt(instruction, 1).AsSingle()));
    case 220:
        m_runtime.PlaceXNearPlayer(object, OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle(),
                                   OperandAt(instruction, 2).AsSingle());
        return instruction.Next;
    case 221:
        m_runtime.PickWaypoint(object, OperandAt(instruction, 0).AsInt32());
        return TakeAction(object, instruction, object.MoveCommand == 221);
    // The count includes this instruction, so as the first one of a step it compares 1.
    case 222: return IfCompared(object, instruction, static_cast<float>(m_instructionCount), 0);
    case 223: m_runtime.SetNeighbourArena(TextOperand(instruction, 0)); return instruction.Next;
    case 224: return WindZone(object, instruction);
    case 226: return JumpToPoint(object, instruction);
    case 228: return LinkPartners(object, instruction);
    case 229:
        m_runtime.TurnAndJump(object, OperandAt(instruction, 0).AsSingle());
        return TakeAction(object, instruction, object.MoveCommand == 229);
    case 230: return SpawnEx(object, instruction);
    case 231: return TakeAction(object, instruction, object.MoveCommand == 0 && object.StuckCount != 0);
    case 232: return TakeAction(object, instruction, OperandAt(instruction, 0).AsInt32() == m_runtime.OptionValue());
    case 233: return TakeAction(object, instruction, m_runtime.IsSoundPlaying(TextOperand(instruction, 0)) != 0);
    case 234:
        // The reduction makes the difference the short way round: a yaw of 350 against a target at
        // 10 gives 340, which becomes -20.
        return IfCompared(object, instruction,
                          ScriptAngles::ReduceDifference(object.Yaw - object.AngleTo(m_runtime.GetTargetPosition())), 0);
    case 235:
        TurnToTargetOffset(object, OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle(),
                           OperandAt(instruction, 2).AsSingle(), OperandAt(instruction, 3).AsSingle(), false, 0.0f);
        return instruction.Next;
    case 236: return IfNoFloorAt(object, instruction);
    case 237: return IfSelfInBox(object, instruction);
    case 238: return IfSelfPosition(object, instruction);
    case 239: return instruction.Next; // set_27c keeps nothing
    case 240: return SetHurtFlash(object, instruction);
    case 241: return IfPlayerHealth(object, instruction);
    case 242: return SetRopes(object, instruction);
    case 243: return IfPointSeesPlayer(object, instruction);
    case 244: return SetInvulnerable(object, instruction);
    case 245: return FindObject(object, instruction);
    case 246: return TurnToLinked(object, instruction);
    case 247:
        m_runtime.AddMessage(TextOperand(instruction, 1), OperandAt(instruction, 0).AsInt32(),
                             OperandAt(instruction, 2).AsSingle());
        return instruction.Next;
    case 248: m_runtime.PushPlayer(object, OperandAt(instruction, 0).AsList()); return instruction.Next;
    case 249: return IfOwnSound(object, instruction);
    case 250: return IfInBox(object, instruction);
    case 251: return SetTargetMode(object, instruction);
    // An unconditional call of one randomly picked target. An empty list gives target 0, which
    // makes Gosub stop the script.
    case 252: return Gosub(object, instruction.Next, PickTarget(OperandAt(instruction, 0).AsList()));
    case 253: return ReturnFromGosub(object, instruction);
    case Formats::Scripts::kBetaIgnore: return instruction.Next;
    case Formats::Scripts::kBetaFollowPath:
        BetaFollowPath(object, OperandAt(instruction, 0).AsInt32());
        return instruction.Next;
    // Unlike a condition that is false, this skips the action altogether, so even the second
    // target of a two-way gosub is not called.
    case Formats::Scripts::kBetaIfNever: return instruction.Next;
    case Formats::Scripts::kBetaIfAlarmKilled: return TakeAction(object, instruction, m_runtime.BetaEventTicksValue() > 0);
    case Formats::Scripts::kBetaFireBolt:
        BetaFireBolt(object, OperandAt(instruction, 0).AsList(), OperandAt(instruction, 1).AsInt32(),
                     OperandAt(instruction, 2).AsSingle(), OperandAt(instruction, 3).AsSingle());
        return instruction.Next;
    default: return Unhandled(object, instruction);
    }
}

// An id without an effect does not stop the script. It is counted under its number, and its
// action, if it has one, is taken as for a false condition, so the script follows the branch it
// would take when the test fails.
std::int32_t ScriptVm::Unhandled(ScriptObject& object, const Instruction& instruction) {
    ++m_unhandledCounts.GetOrAdd(instruction.Id);
    if (instruction.Action) {
        return TakeAction(object, instruction, false);
    }
    return instruction.Next;
}

// The common end of the conditional instructions. Goto, gosub and return act only when the
// condition holds and otherwise go on with the next instruction; without an action the condition
// has no influence at all.
std::int32_t ScriptVm::TakeAction(ScriptObject& object, const Instruction& instruction, bool condition) {
    if (!instruction.Action) {
        return instruction.Next;
    }
    const Formats::Scripts::Action& action = *instruction.Action;
    switch (action.Mode) {
    case ActionMode::Goto:
        return condition ? JumpTo(object, action.Target) : instruction.Next;
    case ActionMode::Gosub:
        return condition ? Gosub(object, instruction.Next, action.Target) : instruction.Next;
    case ActionMode::GosubEither:
        // This mode calls a subroutine either way. With targets 500 and 800, a true condition
        // calls 500 and a false one 800; both come back to the instruction after this one. A
        // chosen target of 0 stops the script.
        return Gosub(object, instruction.Next, condition ? action.Target : action.Target2);
    case ActionMode::Return: {
        if (!condition) {
            return instruction.Next;
        }
        return ReturnFromGosub(object, instruction);
    }
    case ActionMode::None:
    default:
        return instruction.Next;
    }
}

// Gives back the position after the call and restores the Restart the caller had, so later steps
// begin in the caller's code again. The timer is not reset: the shorter stack selects the caller's
// timer, which still holds its value from before the call. A return without a call stops the
// script.
std::int32_t ScriptVm::ReturnFromGosub(ScriptObject& object, const Instruction& /*instruction*/) {
    if (object.GosubReturns.empty()) {
        object.Restart = 0;
        return -1;
    }
    // The two lists grow and shrink together; a restored state where they differ keeps the
    // restart point rather than reading past the shorter one.
    if (!object.GosubRestarts.empty()) {
        object.Restart = object.GosubRestarts.back();
        object.GosubRestarts.pop_back();
    }
    const std::int32_t back = object.GosubReturns.back();
    object.GosubReturns.pop_back();
    return back;
}

// Saves both the position after the call and the caller's Restart, then makes the subroutine the
// new restart point. A subroutine that lasts several ticks is therefore begun again from its
// target on each of them until it returns. A target of 0 or a full stack stops the script instead
// of calling.
std::int32_t ScriptVm::Gosub(ScriptObject& object, std::int32_t returnPosition, std::int32_t target) {
    if (target == 0 || object.GosubReturns.size() >= kGosubDepthLimit) {
        object.Restart = 0;
        return -1;
    }
    object.GosubReturns.push_back(returnPosition);
    object.GosubRestarts.push_back(object.Restart);
    object.Restart = target;
    // Must follow the push, because the depth of the stack selects the timer. Earlier it would
    // clear the caller's timer and leave the subroutine with an old value.
    CurrentTimer(object) = 0;
    return target;
}

// Moves the restart point without touching the gosub stacks, so a jump inside a subroutine stays
// at its depth and a later return still finds the caller. The timer of that depth starts again
// from 0, even when the target is the current restart point.
std::int32_t ScriptVm::JumpTo(ScriptObject& object, std::int32_t target) {
    if (target == 0) {
        object.Restart = 0;
        return -1;
    }
    object.Restart = target;
    CurrentTimer(object) = 0;
    return target;
}

float& ScriptVm::CurrentTimer(ScriptObject& object) {
    // The depth never passes 4 through the machine; a deeper restored stack fails clearly.
    return object.LevelTimers.at(object.GosubReturns.size());
}

// A plain operand is its own value, while a variable reference is looked up at the moment of the
// call. An index outside 0 to 3 reads variable 0, so a reference with index 7 gives the same value
// as one with index 0.
float ScriptVm::ReadValue(ScriptObject& object, const Operand& operand) {
    const auto* reference = std::get_if<VariableRef>(&operand.V);
    if (!reference) {
        return operand.AsSingle();
    }
    const std::span<float> bank = GetVariables(object, reference->Scope);
    const bool inBank = reference->Index >= 0 && reference->Index <= 3;
    return bank[inBank ? static_cast<std::size_t>(reference->Index) : 0];
}

// The span looks straight into the owner's storage, so writing through it changes the variable
// itself. For the arena scope it relies on the runtime keeping the state alive, and for the
// partner on the link, so it should not be held beyond the current instruction.
std::span<float> ScriptVm::GetVariables(ScriptObject& object, std::int32_t scope) {
    switch (scope) {
    case kGlobalScope: return m_runtime.GlobalVariables;
    case kArenaScope: return m_runtime.GetArenaState(object.Arena)->Variables;
    case kObjectScope: return object.Variables;
    default:
        if (object.Linked) {
            return object.Linked->Variables;
        }
        // Without a partner the caller still gets a bank of the usual size. It is cleared on every
        // request, so reads give 0 and a value written to it is gone by the next one.
        m_scratchVariables.fill(0);
        return m_scratchVariables;
    }
}

std::int32_t ScriptVm::GetFlags(ScriptObject& object, std::int32_t scope) {
    switch (scope) {
    case kGlobalScope: return m_runtime.GlobalFlags;
    case kArenaScope: return m_runtime.GetArenaState(object.Arena)->Flags;
    case kObjectScope: return object.ScriptFlags;
    // An object without the door flag reads as 0 here, whatever its DoorState holds.
    case kDoorScope: return (object.Flags & kDoorFlag) != 0 ? object.DoorState : 0;
    default: return object.Linked ? object.Linked->ScriptFlags : 0;
    }
}

// Replaces the whole word, so a caller that changes single bits must first read it with GetFlags
// and the same scope. The scopes match those of GetFlags: where that one answers 0 for a missing
// partner or an object that is no door, the write is dropped.
void ScriptVm::SetFlags(ScriptObject& object, std::int32_t scope, std::int32_t value) {
    switch (scope) {
    case kGlobalScope: m_runtime.GlobalFlags = value; break;
    case kArenaScope: m_runtime.GetArenaState(object.Arena)->Flags = value; break;
    case kObjectScope: object.ScriptFlags = value; break;
    case kDoorScope:
        if ((object.Flags & kDoorFlag) != 0) {
            object.DoorState = value;
        }
        break;
    default:
        if (object.Linked) {
            object.Linked->ScriptFlags = value;
        }
        break;
    }
}

// The list holds the code, then a and optionally b. [7, 10, 20] holds for x = 15. With a missing b
// the upper bound is 0, which matters only for codes 7 and 8.
bool ScriptVm::Compare(float x, const OperandList& cond) {
    const float b = cond.size() >= 3 ? cond[2].AsSingle() : 0.0f;
    return CompareCode(x, ItemAt(cond, 0).AsInt32(), ItemAt(cond, 1).AsSingle(), b);
}

bool ScriptVm::CompareWith(float x, const Operand& code, const Operand& a, const Operand& b) {
    return CompareCode(x, code.AsInt32(), a.AsSingle(), b.AsSingle());
}

// Each entry is a list of its own with the target as its first item, and the draw does not weigh
// them. An empty list returns before the draw, so it takes nothing from the level's generator and
// gives 0, the target that stops a script.
std::int32_t ScriptVm::PickTarget(const OperandList& list) {
    if (list.empty()) {
        return 0;
    }
    const std::int32_t i = m_runtime.Random.Next(static_cast<std::int32_t>(list.size()));
    return ItemAt(list[static_cast<std::size_t>(i)].AsList(), 0).AsInt32();
}

// Each group is a weight followed by a target. The draw is reduced by one weight after another,
// and the group that takes it below 0 wins. With weights 3 and 1 the draw is 0 to 3: a 2 becomes
// -1 at the first group, while a 3 becomes 0 there and -1 at the second.
std::int32_t ScriptVm::PickWeighted(const OperandList& list) {
    std::int32_t total = 0;
    for (const Operand& group : list) {
        total += ItemAt(group.AsList(), 0).AsInt32();
    }
    // The range is kept at 1 or more, so an empty list or weights that add up to 0 still make a
    // valid draw. No group then brings r below 0, and the result is target 0.
    std::int32_t r = m_runtime.Random.Next(total < 2 ? 1 : total);
    for (const Operand& group : list) {
        const OperandList& items = group.AsList();
        r -= items[0].AsInt32();
        if (r < 0) {
            return ItemAt(items, 1).AsInt32();
        }
    }
    return 0;
}

const std::string& ScriptVm::Text(const Operand& operand) {
    // The result is a reference, so the empty string must outlive the call; operands that are not
    // strings all share this one.
    static const std::string empty;
    return operand.IsString() ? operand.String() : empty;
}

const ScriptVm::Instruction* ScriptVm::DecodeAndRemember(std::int32_t position) {
    const Instruction* decoded = m_decoder->DecodeAt(position).get();
    if (decoded) {
        // The slot is the position modulo the number of slots, taken as unsigned so that it cannot
        // be negative. Positions that share a slot replace one another, which is why the position
        // is stored beside the pointer. The pointer is only borrowed and relies on the decoder
        // keeping its instructions. A failed decode is not stored.
        m_recent[static_cast<std::uint32_t>(position) % RecentSlots] = {position, decoded};
    }
    return decoded;
}

} // namespace Qor::Game::Scripts
