// Effects of the opcodes that move an object without a path: its motion command and destination,
// its speed parameters, its velocity and push. The motion update carries them out after the
// scripts have run.

#include "game/scripts/vm/ScriptVm.h"

#include "game/objects/ScriptGeometry.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <cmath>

namespace Qor::Game::Scripts {
namespace {

using String::EqualsIgnoreCase;

// MoveCommand values the opcodes set.
constexpr std::int32_t kChaseTarget = 6;
constexpr std::int32_t kAlarm = 15;
// Besides marking the move, this is the value by which FindCover tells that a spot was found.
constexpr std::int32_t kMoveNearTarget = 43;
constexpr std::int32_t kAttached = 74;
// MoveToBomb writes this same value as a plain number, so a change here has to be made there too.
constexpr std::int32_t kMoveTo = 78;
constexpr std::int32_t kDrive = 88;
// set_move_x's mode that stops the object.
constexpr std::int32_t kDriveStop = 2;
constexpr std::uint32_t kLandedContact = 0x2;

} // namespace

// The name is the type, an underscore and the instance id, as in guard_7, compared without regard
// to case. An object whose InstanceId is changed by opcode 111 therefore answers to a new name.
bool ScriptVm::MatchesObjectName(const std::string& name, const ScriptObject& other) {
    return EqualsIgnoreCase(name, fmt::format("{}_{}", other.TypeName, other.InstanceId));
}

std::int32_t ScriptVm::SetMoveCommand(ScriptObject& object, const Instruction& instruction) {
    switch (instruction.Id) {
    case 6: object.MoveCommand = kChaseTarget; break;
    case 15: object.MoveCommand = kAlarm; break;
    // 0 means no command, which is what opcode 44 in IfMotion tests for.
    default: object.MoveCommand = 0; break;
    }
    return instruction.Next;
}

std::int32_t ScriptVm::MoveNearTargetPoint(ScriptObject& object, const Instruction& instruction) {
    // Outside the current arena nothing is changed, so an earlier command and path stay in force.
    if (object.Arena != m_runtime.GetCurrentArena()) {
        return instruction.Next;
    }
    object.MoveDestination = m_runtime.PointNearTarget(object, OperandAt(instruction, 0).AsSingle(),
                                                       OperandAt(instruction, 1).AsSingle());
    object.MoveCommand = kMoveNearTarget;
    object.Path = 0;
    // The command, the destination and the cleared path are set before this call, as in MoveTo,
    // because it is given the object and nothing else.
    m_runtime.MoveNearTarget(object);
    return instruction.Next;
}

std::int32_t ScriptVm::FindCover(ScriptObject& object, const Instruction& instruction) {
    m_runtime.FindCoverSpot(object);
    // The search hands back no result here; its outcome is read from the command in the object.
    return TakeAction(object, instruction, object.MoveCommand == kMoveNearTarget);
}

// The id chooses what is tested, and an id not listed takes the branch for a failed test.
std::int32_t ScriptVm::IfMotion(ScriptObject& object, const Instruction& instruction) {
    bool holds = false;
    switch (instruction.Id) {
    case 37: holds = (object.ContactFlags & kLandedContact) != 0; break;
    case 38: holds = Compare(object.Velocity.Z, OperandAt(instruction, 0).AsList()); break;
    case 44: holds = object.MoveCommand == 0; break;
    case 54: {
        Vector3 d = object.MoveDestination - object.Position;
        // On the ground the height is left out, so a destination above or below can still count as
        // near. A difference of (3, 4, 10) measures 5 when landed and about 11.2 in the air.
        if ((object.ContactFlags & kLandedContact) != 0) {
            d.Z = 0;
        }
        holds = Compare(d.Length(), OperandAt(instruction, 0).AsList());
        break;
    }
    case 102: holds = object.Path == 0; break;
    default: break;
    }
    return TakeAction(object, instruction, holds);
}

std::int32_t ScriptVm::SetMotionValue(ScriptObject& object, const Instruction& instruction) {
    // Read through ReadValue with the object, not straight from the operand as the flag opcodes
    // do. The value is stored as it comes, with no range applied.
    const float value = ReadValue(object, OperandAt(instruction, 0));
    switch (instruction.Id) {
    case 50: object.MaxSpeed = value; break;
    case 51: object.Acceleration = value; break;
    case 52: object.Deceleration = value; break;
    case 53: object.Speed = value; break;
    case 55: object.Gravity = value; break;
    case 58: object.AnimationRate = value; break;
    case 82: object.Friction = value; break;
    case 84: object.HeightOffset = value; break;
    case 91: object.PathSpeed = value; break;
    default: break;
    }
    return instruction.Next;
}

// Operand 2 names the leader, and operands 0 and 1 are the attach points. If no living object of
// the same arena has that name, the leader and the command stay as they were.
std::int32_t ScriptVm::AttachTo(ScriptObject& object, const Instruction& instruction) {
    const std::string& name = Text(OperandAt(instruction, 2));
    ObjectPtr found;
    for (const ObjectPtr& other : m_runtime.GetObjects()) {
        if (other && other.get() != &object && !other->Dead && other->Arena == object.Arena &&
            MatchesObjectName(name, *other)) {
            // The loop does not stop at a match, so the last one in the list wins.
            found = other;
        }
    }
    if (found) {
        object.Leader = found;
        object.AttachPoints = {OperandAt(instruction, 0).AsInt32(), OperandAt(instruction, 1).AsInt32()};
        object.MoveCommand = kAttached;
    }
    return instruction.Next;
}

std::int32_t ScriptVm::MoveTo(ScriptObject& object, const Instruction& instruction) {
    // The operands themselves are the coordinates, starting at the first, not a list inside one
    // operand.
    object.MoveDestination = Operand::Vector3At(instruction.Operands, 0);
    object.MoveCommand = kMoveTo;
    object.Path = 0;
    m_runtime.MoveNearTarget(object);
    return instruction.Next;
}

std::int32_t ScriptVm::Accelerate(ScriptObject& object, const Instruction& instruction) {
    switch (instruction.Id) {
    case 39: {
        const float v = ReadValue(object, OperandAt(instruction, 0));
        const Vector2 direction = YawVector(object.Yaw);
        // This goes into Push and stays horizontal, while the other cases change Velocity.
        object.Push.X += v * direction.X;
        object.Push.Y += v * direction.Y;
        break;
    }
    case 80: {
        // The signs and the crossed terms are the scripts' own and are kept as they are.
        const Vector3 local = Operand::Vector3At(instruction.Operands, 0);
        const Vector2 yaw = YawVector(object.Yaw);
        // Where the yaw vector is (1, 0), a local (2, 3, 1) adds (-2, -3, 1); where it is (0, 1),
        // it adds (-3, -2, 1).
        object.Velocity.X += -local.X * yaw.X - local.Y * yaw.Y;
        object.Velocity.Y += -local.Y * yaw.X - local.X * yaw.Y;
        object.Velocity.Z += local.Z;
        break;
    }
    case 81: {
        // Mode 1 makes the value a rate per second, for an opcode run in every step; other modes
        // add it whole at once.
        const float scale = OperandAt(instruction, 0).AsInt32() == 1 ? kTick : 1.0f;
        const float v = ReadValue(object, OperandAt(instruction, 1)) * scale;
        // The direction comes from the last stored hit, not from the yaw the object faces.
        const Vector2 direction = YawVector(object.HitDirection);
        object.Velocity.X += v * direction.X;
        object.Velocity.Y += v * direction.Y;
        break;
    }
    case 93: {
        const float amount = OperandAt(instruction, 0).AsSingle();
        const Vector3 d = Operand::Vector3At(instruction.Operands, 1) - object.Position;
        // The amount is split by the sum of absolute differences: 8 toward a point at (3, 0, -1)
        // from the object adds (6, 0, -2).
        const float m = std::fabs(d.X) + std::fabs(d.Y) + std::fabs(d.Z);
        // At the point itself the sum is 0, and dividing by it would spoil the velocity.
        if (m > 0) {
            object.Velocity = object.Velocity + d * (amount / m);
        }
        break;
    }
    default: break;
    }
    return instruction.Next;
}

// The path is dropped in both cases. Mode 2 clears the command and the speed; other modes are kept
// in MoveParameter for the drive command and leave the speed alone.
std::int32_t ScriptVm::SetMoveX(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t mode = OperandAt(instruction, 0).AsInt32();
    object.Path = 0;
    if (mode == kDriveStop) {
        object.MoveCommand = 0;
        object.Speed = 0;
    } else {
        object.MoveCommand = kDrive;
        object.MoveParameter = mode;
    }
    return instruction.Next;
}

} // namespace Qor::Game::Scripts
