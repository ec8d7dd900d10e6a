// Effects of the opcodes that put an object on one of the level's script paths, turn it, or aim
// it at the script target. The motion update moves objects along their paths; these effects only
// start, stop and tune it.

#include "game/scripts/vm/ScriptVm.h"

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/vm/ScriptAngles.h"

#include <cmath>

namespace Qor::Game::Scripts {
namespace {

using ScriptAngles::Atan2Degrees;
using ScriptAngles::ClampInto;
using ScriptAngles::ReduceDifference;
using ScriptAngles::ReduceYaw;

// FollowPath writes these three flags: bit 0 of its mode operand goes into kPathModeFlag, bit 1
// into kPathModeFlag2, and bit 0 of its direction operand into kPathDirectionFlag.
constexpr std::uint32_t kPathModeFlag = 0x200;
constexpr std::uint32_t kPathModeFlag2 = 0x8000000;
constexpr std::uint32_t kPathDirectionFlag = 0x400;
// path_stop_at's frame that means "at the current path time".
constexpr std::int32_t kStopHere = -2;
// The height above the target that aiming pitches at.
constexpr float kAimHeight = 3.0f;
// Within this horizontal distance aim_target keeps its yaw.
constexpr float kAimTurnDistance = 2.0f;
// The accuracy at which aiming is exact. The spread is what is missing from it, so an accuracy of
// 60 leaves a spread of 40.
constexpr float kAccurate = 100.0f;
// The spread of inaccurate aiming is drawn out of this many steps around the middle.
constexpr std::int32_t kSpreadDraws = 20;
// Subtracted from each draw so that the error can fall to either side; a draw of 10 adds no error.
constexpr float kSpreadMiddle = 10.0f;

// Leaves Z out, so a target straight overhead is at distance 0. The pitch formulas use it as the
// level side of the triangle and the height difference as the upright side.
float HorizontalDistance(Vector3 a, Vector3 b) {
    return Vector2::Distance(Vector2(a.X, a.Y), Vector2(b.X, b.Y));
}

void SetBit(std::uint32_t& word, std::uint32_t bit, bool on) {
    word = on ? (word | bit) : (word & ~bit);
}

} // namespace

// Path 0 only detaches the object: the flags and PathSpeed keep their values and the runtime is
// not called.
void ScriptVm::FollowPath(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t path = OperandAt(instruction, 0).AsInt32();
    if (path == 0) {
        object.Path = 0;
        return;
    }
    const std::int32_t mode = OperandAt(instruction, 1).AsInt32();
    const std::int32_t direction = OperandAt(instruction, 2).AsInt32();
    const std::int32_t frame = OperandAt(instruction, 3).AsInt32();
    const std::int32_t relative = OperandAt(instruction, 4).AsInt32();
    // Each flag is cleared as well as set, so a new path does not inherit the modes of the one
    // before it.
    SetBit(object.Flags, kPathModeFlag, (mode & 1) != 0);
    SetBit(object.Flags, kPathModeFlag2, (mode & 2) != 0);
    SetBit(object.Flags, kPathDirectionFlag, (direction & 1) != 0);

    // This must be final before the origin is worked out, because a relative path subtracts the
    // path's point at this very frame. With the object at X 10 and that point at X 4, the origin
    // gets X 6, which puts the start back at 10.
    float start = static_cast<float>(frame);
    if ((direction & 2) != 0) {
        // Backwards, from the frame before the last keyframe unless a frame is given.
        object.PathSpeed = -1.0f;
        if (frame == 0) {
            // With the last keyframe at frame 120 the path starts at 119.
            const std::int32_t last = m_runtime.PathCount(path) - 1;
            start = static_cast<float>(m_runtime.KeyframeFrame(path, last) - 1);
        }
    }
    // A relative path starts where the object stands.
    const Vector3 origin = relative != 0 ? object.Position - m_runtime.PathKeyframe(path, start)
                                         : Operand::Vector3At(OperandAt(instruction, 5).AsList(), 0);
    m_runtime.StartPath(object, path, start, origin);
}

std::int32_t ScriptVm::SetYaw(ScriptObject& object, const Instruction& instruction) {
    if (instruction.Id == 8) {
        // Only this opcode carries an angle, in whole degrees; the other one turns the object to
        // face the script target at once.
        object.Yaw = ReduceYaw(static_cast<float>(OperandAt(instruction, 0).AsInt32()));
    } else {
        object.Yaw = object.AngleTo(m_runtime.GetTargetPosition());
    }
    return instruction.Next;
}

std::int32_t ScriptVm::PathStopAt(ScriptObject& object, const Instruction& instruction) {
    // Only the low 16 bits count, read as signed, so an operand of 65534 becomes -2 and means
    // kStopHere too.
    const auto frame = static_cast<std::int16_t>(OperandAt(instruction, 0).AsInt32() & 0xFFFF);
    object.PathStop = frame == kStopHere ? ScriptAngles::RoundFrame(object.PathTime) : frame;
    return instruction.Next;
}

std::int32_t ScriptVm::IfPathFrame(ScriptObject& object, const Instruction& instruction) {
    // Held in 64 bits so that frame - 1 cannot overflow at the lowest operand.
    const std::int64_t frame = OperandAt(instruction, 0).AsInt32();
    // An object without a path counts as having arrived, so a script that waits for a frame is not
    // stuck. Frame 30 is reached once the rounded path time is 29.
    const bool reached = object.Path == 0 || ScriptAngles::RoundFrame(object.PathTime) >= frame - 1;
    return TakeAction(object, instruction, reached);
}

std::int32_t ScriptVm::TurnYaw(ScriptObject& object, const Instruction& instruction) {
    object.Yaw = ReduceYaw(object.Yaw + ReadValue(object, OperandAt(instruction, 0)) * kTick);
    return instruction.Next;
}

std::int32_t ScriptVm::TurnPitch(ScriptObject& object, const Instruction& instruction) {
    const float step = OperandAt(instruction, 0).AsSingle() * kTick;
    // The change is capped at one step in either direction, so the pitch stops on the wanted angle
    // and does not swing past it. From 10 towards 30 with a step of 5 it becomes 15; from 28 it
    // becomes 30.
    const float d = ReduceDifference(OperandAt(instruction, 1).AsSingle() - object.Pitch);
    object.Pitch += ClampInto(d, -step, step);
    return instruction.Next;
}

std::int32_t ScriptVm::AimPitchAtTarget(ScriptObject& object, const Instruction& instruction) {
    const Vector3 target = m_runtime.GetTargetPosition();
    const float h = HorizontalDistance(object.Position, target);
    // A target at the object's own height and 3 units away gives a rise of 3 over 3, a pitch of 45
    // degrees. The yaw is left alone.
    object.Pitch = Atan2Degrees(target.Z - object.Position.Z + kAimHeight, h);
    return instruction.Next;
}

void ScriptVm::AimAtTarget(ScriptObject& object, float accuracy, bool turnAlways) {
    const Vector3 target = m_runtime.GetTargetPosition();
    const float h = HorizontalDistance(object.Position, target);
    // turnAlways overrides the distance test; the pitch is set in both cases.
    if (turnAlways || h > kAimTurnDistance) {
        object.Yaw = object.AngleTo(target);
    }
    object.Pitch = Atan2Degrees(kAimHeight + target.Z - object.Position.Z, h);
    // Exact aim leaves before any random number is drawn.
    if (accuracy == kAccurate) {
        return;
    }
    // The added 0.1 keeps the divisions below from dividing by zero when the object stands on the
    // target. The error shrinks with distance: at accuracy 50 and e of 10, a draw of 0 turns the
    // yaw by -50 degrees.
    const float e = Vector3::Distance(object.Position, target) + 0.1f;
    const float spread = kAccurate - accuracy;
    const auto m = static_cast<float>(m_runtime.Random.Next(kSpreadDraws));
    object.Yaw = ReduceYaw(object.Yaw + (m - kSpreadMiddle) * spread / e);
    // A second draw keeps the pitch error independent of the yaw error, and the factor 4 makes it
    // a quarter as wide.
    const auto m2 = static_cast<float>(m_runtime.Random.Next(kSpreadDraws));
    object.Pitch += (m2 - kSpreadMiddle) * spread / (e * 4.0f);
}

void ScriptVm::TurnToTargetOffset(ScriptObject& object, float rate, float accuracy, float side, float forward,
                                  bool withPitch, float height) {
    const Vector3 target = m_runtime.GetTargetPosition();
    // The offset is the scripts' own form, not a rotation of (side, forward) by the target's yaw.
    const Vector2 yaw = YawVector(m_runtime.GetTargetYaw());
    // With a yaw vector of (1, 0), side 2 and forward 5 the aim point is the target's X - 2 and Y
    // - 5; with (0, 1) it is X - 5 and Y - 2.
    const Vector3 aim(target.X - (side * yaw.X + forward * yaw.Y), target.Y - (side * yaw.Y + forward * yaw.X),
                      target.Z);
    const float h = HorizontalDistance(object.Position, aim);
    float heading = object.AngleTo(aim);
    const float spread = kAccurate - accuracy;
    if (accuracy != kAccurate) {
        const auto m = static_cast<float>(m_runtime.Random.Next(kSpreadDraws));
        // The error goes into the wanted heading, not into the yaw, so the turn limit below still
        // holds for it.
        heading += spread * (m - kSpreadMiddle) / (1.0f + h);
    }
    const float step = rate * kTick;
    const float d = ReduceDifference(heading - object.Yaw);
    object.Yaw = ReduceYaw(object.Yaw + ClampInto(d, -step, step));
    if (!withPitch) {
        return;
    }
    // The rise is measured to the target's height, but over the level distance to the offset
    // point.
    float pitch = Atan2Degrees(target.Z + height - object.Position.Z + object.HeightOffset, h);
    if (accuracy != kAccurate) {
        const auto m2 = static_cast<float>(m_runtime.Random.Next(kSpreadDraws));
        pitch += spread * (m2 - kSpreadMiddle) / (h * 4.0f + 1.0f);
    }
    // The pitch shares the yaw's step, so one rate limits both turns.
    const float d2 = ReduceDifference(pitch - object.Pitch);
    object.Pitch += ClampInto(d2, -step, step);
}

} // namespace Qor::Game::Scripts
