// Effects of the opcodes that test the world around the object: where the player is and whether
// it can be seen, how far and in which direction the script target is, what other objects of the
// arena exist, and whether walls or floors are near. Each computes a condition and takes the
// instruction's action with it.

#include "game/scripts/vm/ScriptVm.h"

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/vm/ScriptAngles.h"
#include "runtime/text/String.h"

#include <cmath>

namespace Qor::Game::Scripts {
namespace {

using String::EqualsIgnoreCase;

using Object = Objects::QorObject;

// Objects with this MoveCommand are tested by their contact flag in IfTouchingPlayer.
constexpr std::int32_t kProjectileCommand = 61;
// A bit of ContactFlags that is only read here; it has to be set by the time the script tests it.
constexpr std::uint32_t kTouchedPlayerContact = 0x4;
// How far above its position an object that collides looks for walls.
constexpr float kWallRayHeight = 2.0f;

} // namespace

// Counts the living objects of the type in the object's own arena, never the object itself. The
// mode then decides which of them count: those the runtime says obey this object, or those with
// health left.
std::int32_t ScriptVm::CountObjects(const ScriptObject& object, const std::string& type, CountMode mode) const {
    std::int32_t count = 0;
    for (const ObjectPtr& other : m_runtime.GetObjects()) {
        // The null test has to come first, since the list can hold empty entries and the later
        // tests read through the pointer.
        if (!other || other.get() == &object || other->Dead || other->Arena != object.Arena ||
            !EqualsIgnoreCase(other->TypeName, type)) {
            continue;
        }
        // Dead and Health are separate: an object not yet marked Dead but with a health of 0
        // passes the filter above and still is not counted as alive.
        const bool counts = mode == CountMode::Obeying ? m_runtime.Obeys(object, *other) : other->Health > 0;
        count += counts ? 1 : 0;
    }
    return count;
}

std::int32_t ScriptVm::IfCountObjects(ScriptObject& object, const Instruction& instruction) {
    const std::string& type = Text(OperandAt(instruction, 0));
    // This opcode wants exactly the number in its operand, so 3 obeying objects do not satisfy a
    // 2. The other one hands its count to Compare with a list operand, as the distance and angle
    // tests do.
    if (instruction.Id == 10) {
        const std::int32_t n = CountObjects(object, type, CountMode::Obeying);
        return TakeAction(object, instruction, n == OperandAt(instruction, 1).AsInt32());
    }
    const std::int32_t n = CountObjects(object, type, CountMode::Alive);
    return TakeAction(object, instruction, Compare(static_cast<float>(n), OperandAt(instruction, 1).AsList()));
}

std::int32_t ScriptVm::IfSeesPlayer(ScriptObject& object, const Instruction& instruction) {
    // Both opcodes ask the same question and differ only in which answer takes the action.
    const bool sees = m_runtime.CanSeePlayer(object, OperandAt(instruction, 0).AsInt32(),
                                             OperandAt(instruction, 1).AsInt32());
    return TakeAction(object, instruction, instruction.Id == 14 ? sees : !sees);
}

std::int32_t ScriptVm::IfNoLeader(ScriptObject& object, const Instruction& instruction) {
    // A leader that has died counts as none, even while the object still holds it.
    const bool alone = !object.Leader || object.Leader->Dead;
    if (alone) {
        // Cleared before the action is taken, so a command that the action leads to is not wiped
        // out afterwards. An object with a living leader keeps its command.
        object.MoveCommand = 0;
    }
    return TakeAction(object, instruction, alone);
}

std::int32_t ScriptVm::IfTargetDistance(ScriptObject& object, const Instruction& instruction) {
    // The full distance, height included, so a target straight above is not at distance 0 as it is
    // for the aiming code.
    const float distance = Vector3::Distance(object.Position, m_runtime.GetTargetPosition());
    return TakeAction(object, instruction, Compare(distance, OperandAt(instruction, 0).AsList()));
}

std::int32_t ScriptVm::IfTargetAngle(ScriptObject& object, const Instruction& instruction) {
    // Measured from where the object faces now. The sign is dropped below, so a target 30 degrees
    // to one side and one 30 degrees to the other compare alike.
    const float d = ScriptAngles::ReduceDifference(object.AngleTo(m_runtime.GetTargetPosition()) - object.Yaw);
    return TakeAction(object, instruction, Compare(std::fabs(d), OperandAt(instruction, 0).AsList()));
}

std::int32_t ScriptVm::IfPlayerLooksAtMe(ScriptObject& object, const Instruction& instruction) {
    const bool looks =
        m_runtime.IsPlayerLookingAt(object, OperandAt(instruction, 0).AsInt32(), OperandAt(instruction, 1).AsInt32(),
                                    OperandAt(instruction, 2).AsInt32());
    return TakeAction(object, instruction, looks);
}

std::int32_t ScriptVm::IfPlayerInside(ScriptObject& object, const Instruction& instruction) {
    const Vector3 player = m_runtime.GetPlayerPosition();
    const OperandList& operands = instruction.Operands;
    bool inside = false;
    // This opcode is flat: its operands are low X, low Y, high X, high Y, and the player's height
    // does not matter. With 0, 0, 10, 10 a player at (10, 10) is inside, as the bounds belong to
    // the area.
    if (instruction.Id == 96) {
        inside = OperandAt(instruction, 0).AsSingle() <= player.X && player.X <= OperandAt(instruction, 2).AsSingle() &&
                 OperandAt(instruction, 1).AsSingle() <= player.Y && player.Y <= OperandAt(instruction, 3).AsSingle();
    } else {
        // Operands 0 to 2 are the low corner and 3 to 5 the high one. The corners are not sorted,
        // so a low value above its high value makes the test fail everywhere.
        const Vector3 low = Operand::Vector3At(operands, 0);
        const Vector3 high = Operand::Vector3At(operands, 3);
        inside = low.X <= player.X && player.X <= high.X && low.Y <= player.Y && player.Y <= high.Y &&
                 low.Z <= player.Z && player.Z <= high.Z;
    }
    return TakeAction(object, instruction, inside);
}

std::int32_t ScriptVm::IfTouchingPlayer(ScriptObject& object, const Instruction& instruction) {
    // A projectile learns of the player from its own move; anything else compares boxes.
    const bool touching = object.MoveCommand == kProjectileCommand
                              ? (object.ContactFlags & kTouchedPlayerContact) != 0
                              : BoxesOverlap(m_runtime.WorldBox(object), m_runtime.PlayerBox());
    return TakeAction(object, instruction, touching);
}

std::int32_t ScriptVm::IfPlayerOnMe(ScriptObject& object, const Instruction& instruction) {
    // Compares identity, so standing on another object of the same type does not count, nor does
    // standing on no object.
    return TakeAction(object, instruction, m_runtime.PlayerGroundObject() == &object);
}

// Casts a level ray from the object, with the angle added to its yaw: 0 looks straight ahead, and
// a negative distance looks the opposite way.
std::int32_t ScriptVm::IfWall(ScriptObject& object, const Instruction& instruction) {
    const float angle = OperandAt(instruction, 0).AsSingle();
    const float distance = OperandAt(instruction, 1).AsSingle();
    Vector3 start = object.Position;
    // Only the start is raised here; the end copies its Z, which keeps the ray level.
    start.Z += (object.Flags & Object::CollidesFlag) != 0 ? kWallRayHeight : 0.0f;
    const Vector2 direction = YawVector(object.Yaw + angle);
    const Vector3 end(start.X + distance * direction.X, start.Y + distance * direction.Y, start.Z);
    return TakeAction(object, instruction, m_runtime.RayHits(start, end));
}

std::int32_t ScriptVm::IfFloorBelow(ScriptObject& object, const Instruction& instruction) {
    const float depth = OperandAt(instruction, 0).AsSingle();
    // From Z 100 with a depth of 40 the ray ends at Z 60. The test tells only whether something
    // was hit on the way, not how far down.
    const Vector3 below(object.Position.X, object.Position.Y, object.Position.Z - depth);
    return TakeAction(object, instruction, m_runtime.RayHits(object.Position, below));
}

std::int32_t ScriptVm::IfNotInPlayerArena(ScriptObject& object, const Instruction& instruction) {
    // The object's own arena is compared with the runtime's current one, so the answer can change
    // without the object moving.
    return TakeAction(object, instruction, object.Arena != m_runtime.GetCurrentArena());
}

} // namespace Qor::Game::Scripts
