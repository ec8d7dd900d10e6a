// Effects of the opcodes from 128 up that move or turn the object, set its motion inputs, or
// test the ground and lines of sight around it. The motion itself runs after the scripts.

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/vm/ScriptAngles.h"
#include "game/scripts/vm/ScriptVm.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Scripts {
namespace {

// Under this flag MoveToPoint leaves the height out of both the push and the arrival test.
constexpr std::uint32_t kKeepsHeightFlag = 0x2;
constexpr std::uint32_t kSwingFlag = 0x400000;
// Switched on and off by PathSpeedByPlayer, which fills the object's path speeds before it sets
// the flag.
constexpr std::uint32_t kPathFollowsPlayerFlag = 0x10000000;
// The turn avoid_objects makes at most per instruction.
constexpr float kAvoidTurn = 6.0000005f;
// move_to_point arrives within this sum of absolute differences.
constexpr float kArrival = 0.5f;

float HorizontalDistance(Vector3 a, Vector3 b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// Yaw turned toward the heading by at most step degrees, reduced into [0, 360).
float TurnToward(float yaw, float heading, float step) {
    // With yaw 90, heading 100 and a step of 4 the result is 94; with a step of 20 it is 100, as
    // the clamp does not stretch the difference. The step must not be negative, because std::clamp
    // needs its lower bound to be no greater than its upper.
    return ScriptAngles::ReduceYaw(yaw + std::clamp(ScriptAngles::ReduceDifference(heading - yaw), -step, step));
}

} // namespace

// The operand is in degrees per second and one run adds a thirtieth of it, so 90 turns the roll by
// 3 degrees. A lasting turn needs the opcode to run in every step.
std::int32_t ScriptVm::TurnRoll(ScriptObject& object, const Instruction& instruction) {
    object.Roll = ScriptAngles::ReduceYaw(object.Roll + ReadValue(object, OperandAt(instruction, 0)) / 30.0f);
    return instruction.Next;
}

std::int32_t ScriptVm::VelocityAwayFrom(ScriptObject& object, const Instruction& instruction) {
    const Operand& type = OperandAt(instruction, 0);
    const ScriptObject* other =
        FindObjectOfType(object, Text(type), OperandAt(instruction, 1).AsInt32());
    // Equal positions give no direction and would mean normalizing a zero vector, so the object
    // then keeps its velocity and path, as it does when no object is found.
    if (other && !(other->Position == object.Position)) {
        // The velocity is replaced, not added to. An object 3 units along X from the other, with a
        // speed of 10, gets (10, 0, 0).
        object.Velocity = Vector3::Normalize(object.Position - other->Position) * OperandAt(instruction, 2).AsSingle();
        object.Path = 0;
    }
    return instruction.Next;
}

std::int32_t ScriptVm::InheritPlayerVelocity(ScriptObject& object, const Instruction& instruction) {
    // This adds to the velocity, so running it repeatedly piles up.
    object.Velocity += m_runtime.GetPlayerVelocity() * OperandAt(instruction, 0).AsSingle();
    return instruction.Next;
}

std::int32_t ScriptVm::RandomKick(ScriptObject& object, const Instruction& instruction) {
    const float horizontal = OperandAt(instruction, 0).AsSingle();
    const float vertical = OperandAt(instruction, 1).AsSingle();
    // The draws are taken in the order angle, horizontal, vertical; swapping them would give other
    // kicks from the same random sequence.
    const float a = m_runtime.Random.NextSingle() * 360.0f * ScriptAngles::kRadians;
    const float h = m_runtime.Random.NextSingle();
    const float v = m_runtime.Random.NextSingle();
    object.Velocity.X += (h + 0.5f) * horizontal * std::cos(a);
    object.Velocity.Y += (h + 0.5f) * horizontal * std::sin(a);
    object.Velocity.Z += (v + 0.5f) * vertical;
    return instruction.Next;
}

std::int32_t ScriptVm::PushDirection(ScriptObject& object, const Instruction& instruction) {
    const float speed = OperandAt(instruction, 0).AsSingle();
    // Operand 1 is an offset in degrees from the object's own yaw, so 0 pushes along its facing.
    const Vector2 direction = YawVector(object.Yaw + OperandAt(instruction, 1).AsSingle());
    object.Push.X += speed * direction.X;
    object.Push.Y += speed * direction.Y;
    return instruction.Next;
}

// Pushes the object toward a point and runs the instruction's action on arrival. The speed is
// shared out over the axes by the sum of absolute differences, not by the true distance: with
// speed 30 and differences (3, 4, 0), the sum is 7 and the push grows by about (12.86, 17.14, 0).
std::int32_t ScriptVm::MoveToPoint(ScriptObject& object, const Instruction& instruction) {
    const float speed = OperandAt(instruction, 0).AsSingle();
    const Vector3 point(OperandAt(instruction, 1).AsSingle(), OperandAt(instruction, 2).AsSingle(),
                        OperandAt(instruction, 3).AsSingle());
    Vector3 d = point - object.Position;
    // This has to come before the sum below, or a height the object cannot reach would keep it
    // from arriving.
    if ((object.Flags & kKeepsHeightFlag) != 0) {
        d.Z = 0;
    }
    const float n = std::fabs(d.X) + std::fabs(d.Y) + std::fabs(d.Z);
    if (n < kArrival) {
        return TakeAction(object, instruction, true);
    }
    const float k = speed / 30.0f / std::max(n, 0.1f);
    // A step is held to the remaining difference so the object does not overshoot. With speed 60
    // and a sum of 1, k is 2, and a difference of 0.6 would step 1.2 but is cut to 0.6.
    const auto step = [k](float component) {
        return std::clamp(component * k, -std::fabs(component), std::fabs(component));
    };
    // The steps are for a thirtieth of a second, and the factor 30 turns them back into the
    // per-second units of Push.
    object.Push += Vector3(step(d.X), step(d.Y), step(d.Z)) * 30.0f;
    return instruction.Next;
}

std::int32_t ScriptVm::PathSpeedByPlayer(ScriptObject& object, const Instruction& instruction) {
    // Switching off clears the flag alone; the stored speeds and the current path speed stay as
    // they are.
    if (OperandAt(instruction, 0).AsInt32() == 0) {
        object.Flags &= ~kPathFollowsPlayerFlag;
        return instruction.Next;
    }
    const OperandList& speeds = OperandAt(instruction, 1).AsList();
    for (std::size_t i = 0; i < object.PathSpeeds.size(); ++i) {
        object.PathSpeeds[i] = ItemAt(speeds, i).AsSingle();
    }
    // The third speed is the one to start with, so PathSpeeds must hold at least three entries.
    object.PathSpeed = object.PathSpeeds[2];
    object.Flags |= kPathFollowsPlayerFlag;
    return instruction.Next;
}

// Sends the object to a spot at the given distance from the bomb, on the side where it already is,
// shifted sideways at random. With the bomb at (0, 0), the object at (10, 0) and a distance of 8,
// draws from 0 to 1 give spots from (8, 6) to (8, -6).
std::int32_t ScriptVm::MoveToBomb(ScriptObject& object, const Instruction& instruction) {
    const auto bomb = m_runtime.FindBomb();
    if (!bomb) {
        return instruction.Next;
    }
    const float distance = OperandAt(instruction, 0).AsSingle();
    Vector2 u(object.Position.X - bomb->Position.X, object.Position.Y - bomb->Position.Y);
    const float length = std::hypot(u.X, u.Y);
    // An object right above or below the bomb has no direction from it. The zero vector then
    // cancels both the distance and the sideways shift, and the destination is the bomb's own X
    // and Y.
    u = length > 0 ? Vector2(u.X / length, u.Y / length) : Vector2(0, 0);
    const float r = m_runtime.Random.NextSingle();
    // The shift is limited to the distance itself when that is under 6, so that close spots are
    // not thrown far to the side.
    const float side = std::min(distance, 6.0f) * (2.0f * r - 1.0f);
    // The same command value that MoveTo sets as kMoveTo; the two have to stay equal.
    object.MoveCommand = 78;
    object.MoveDestination.X = bomb->Position.X + distance * u.X + side * u.Y;
    object.MoveDestination.Y = bomb->Position.Y + distance * u.Y - side * u.X;
    object.MoveDestination.Z = bomb->Position.Z + 2.5f + object.HeightOffset;
    object.Path = 0;
    // Called last, when the command, the destination and the cleared path are already in the
    // object it receives.
    m_runtime.MoveNearTarget(object);
    return instruction.Next;
}

// Sets the horizontal velocity so that an object under gravity comes down at the player, keeping
// its vertical speed. Item 0 chooses the landing height: 0 takes it from item 2, 1 uses the
// player's height, and other modes do nothing. Item 1 caps the speed.
std::int32_t ScriptVm::LobToPlayer(ScriptObject& object, const Instruction& instruction) {
    const OperandList& args = OperandAt(instruction, 0).AsList();
    const std::int32_t mode = ItemAt(args, 0).AsInt32();
    const Vector3 player = m_runtime.GetPlayerPosition();
    float drop = 0;
    if (mode == 0) {
        drop = ItemAt(args, 2).AsSingle() - object.Position.Z;
    } else if (mode == 1) {
        drop = player.Z - object.Position.Z;
    } else {
        return instruction.Next;
    }
    // Landing heights above the object are not handled; the velocity stays as it was.
    if (drop > 0) {
        return instruction.Next;
    }
    const float c = -object.Gravity / 2.0f;
    const float vz = object.Velocity.Z;
    // The flight time solves c * t * t + vz * t = drop. With gravity 20, vz 0 and a drop of -10, c
    // is -10, disc is 400 and the roots are -1 and 1. A negative disc means the height is not
    // reached.
    const float disc = 4.0f * c * drop + vz * vz;
    if (disc < 0) {
        return instruction.Next;
    }
    const float root = std::sqrt(disc);
    // The larger root is the later crossing, where the object is on its way down.
    const float t = std::max((root - vz) / (2.0f * c), (-root - vz) / (2.0f * c));
    const Vector2 h(player.X - object.Position.X, player.Y - object.Position.Y);
    const float length = std::hypot(h.X, h.Y);
    // Written as a negation so that a NaN time is turned away too, such as the 0 / 0 that zero
    // gravity and zero vertical speed give. The length test guards the divisions below.
    if (!(t > 0) || length == 0) {
        return instruction.Next;
    }
    // The second term makes up for the distance friction takes away, half of friction times t
    // squared. A length of 20, a time of 1 and a friction of 4 need a speed of 22; with a cap of
    // 15 the throw falls short.
    const float s = std::min(length / t + object.Friction * 0.5f * t, ItemAt(args, 1).AsSingle());
    object.Velocity.X = h.X * s / length;
    object.Velocity.Y = h.Y * s / length;
    return instruction.Next;
}

std::int32_t ScriptVm::SnapToPartner(ScriptObject& object, const Instruction& instruction) {
    if (!object.Linked || object.Linked->Dead) {
        return instruction.Next;
    }
    object.Position = object.Linked->Position;
    const OperandList& offset = OperandAt(instruction, 0).AsList();
    // The first item switches the offset on and the vector starts at the second. It is added along
    // the world axes, without regard to either object's yaw.
    if (ItemAt(offset, 0).AsInt32() != 0) {
        object.Position += Formats::Scripts::Operand::Vector3At(offset, 1);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::AnimationRateFromSpeed(ScriptObject& object, const Instruction& instruction) {
    const float divisor = OperandAt(instruction, 1).AsSingle();
    // A divisor equal to the speed gives 30, which is also the rate for a divisor of 0. A speed of
    // 10 with a divisor of 5 gives 60.
    object.AnimationRate = divisor != 0 ? object.Speed * 30.0f / divisor : 30.0f;
    return instruction.Next;
}

// Mode 1 takes the yaw from the velocity, mode 2 the pitch as well, and mode 3 copies the yaw of
// another object. For a velocity of (3, 4, 5) in mode 2 the yaw is about 53 degrees and the pitch
// 45.
std::int32_t ScriptVm::FaceMode(ScriptObject& object, const Instruction& instruction) {
    const OperandList& mode = OperandAt(instruction, 0).AsList();
    const std::int32_t m = ItemAt(mode, 0).AsInt32();
    const Vector3 v = object.Velocity;
    if (m == 1 || m == 2) {
        if (v.X != 0 && v.Y != 0) {
            object.Yaw = ScriptAngles::ReduceYaw(std::atan2(v.Y, v.X) * ScriptAngles::kDegrees);
        }
        if (m == 2 && v.Z != 0) {
            object.Pitch = std::atan2(v.Z, std::hypot(v.X, v.Y)) * ScriptAngles::kDegrees;
        }
    } else if (m == 3) {
        const Operand& type = ItemAt(mode, 1);
        if (const ScriptObject* other = FindObjectOfType(object, Text(type), -1)) {
            object.Yaw = other->Yaw;
        }
    }
    return instruction.Next;
}

// Operand 0 is the turning speed in degrees per second, operand 1 the yaw to reach. From 10 to 20
// at a speed of 90, a run turns 3 degrees: 13, 16, 19, then 20, and the fourth run takes the
// action.
std::int32_t ScriptVm::TurnToYaw(ScriptObject& object, const Instruction& instruction) {
    const float yaw = OperandAt(instruction, 1).AsSingle();
    const float e = ScriptAngles::ReduceDifference(yaw - object.Yaw);
    const float s = OperandAt(instruction, 0).AsSingle() / 30.0f;
    // The last step takes the wanted yaw itself instead of adding s, which would swing past it and
    // keep the test below from holding.
    object.Yaw = ScriptAngles::ReduceYaw(s >= std::fabs(e) ? yaw : object.Yaw + s * ScriptAngles::SignOf(e));
    // Both sides are reduced, so a wanted yaw of 370 is met at 10.
    return TakeAction(object, instruction, std::fabs(object.Yaw - ScriptAngles::ReduceYaw(yaw)) < 0.0001f);
}

std::int32_t ScriptVm::TurnToLinked(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t flags = OperandAt(instruction, 0).AsInt32();
    // Bit 0 switches the whole opcode on, the pitch part included.
    if ((flags & 1) == 0 || !object.Linked || object.Linked->Dead) {
        return instruction.Next;
    }
    const float s = OperandAt(instruction, 1).AsSingle() / 30.0f;
    const Vector3 partner = object.Linked->Position;
    object.Yaw = TurnToward(object.Yaw, object.AngleTo(partner), s);
    if ((flags & 0x80) != 0) {
        const float p = std::atan2(partner.Z - object.Position.Z + object.HeightOffset,
                                   HorizontalDistance(object.Position, partner)) * ScriptAngles::kDegrees;
        // The pitch does not go through TurnToward, whose result is reduced into [0, 360) and
        // would turn -10 into 350.
        object.Pitch += std::clamp(ScriptAngles::ReduceDifference(p - object.Pitch), -s, s);
    }
    return instruction.Next;
}

// Turns the object away from the first object in the list whose box overlaps its own, by at most
// kAvoidTurn. With the other at heading 0 and a yaw of 30, the way out is 180, the difference 150,
// and the yaw becomes about 36.
std::int32_t ScriptVm::AvoidObjects(ScriptObject& object, const Instruction& instruction) {
    const Formats::Box own = m_runtime.WorldBox(object);
    const auto overlaps = [&own](const Formats::Box& box) {
        // The comparisons are strict, so boxes that merely touch do not overlap.
        return own.Min.X < box.Max.X && box.Min.X < own.Max.X && own.Min.Y < box.Max.Y && box.Min.Y < own.Max.Y &&
               own.Min.Z < box.Max.Z && box.Min.Z < own.Max.Z;
    };
    for (const auto& other : m_runtime.GetObjects()) {
        if (!other || other.get() == &object || other->Dead || other->Arena != object.Arena ||
            (other->Flags & (ScriptObject::NoSolidFlag | ScriptObject::NonBlockingFlag)) != 0) {
            continue;
        }
        if (overlaps(m_runtime.WorldBox(*other))) {
            const float m = ScriptAngles::ReduceDifference(object.AngleTo(other->Position) + 180.0f - object.Yaw);
            object.Yaw = ScriptAngles::ReduceYaw(object.Yaw + ScriptAngles::SignOf(m) * std::min(std::fabs(m), kAvoidTurn));
            // One turn per run: further overlaps are left alone, even if they are nearer than this
            // one.
            break;
        }
    }
    return instruction.Next;
}

// Records a swing for the motion to carry out; the position does not change here. The yaw is saved
// as it is now, so later turns do not alter SwingYaw.
std::int32_t ScriptVm::JumpToPoint(ScriptObject& object, const Instruction& instruction) {
    object.SwingPivot = Vector3(OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle(),
                                OperandAt(instruction, 2).AsSingle());
    object.SwingSpeed = OperandAt(instruction, 3).AsSingle();
    object.SwingGain = OperandAt(instruction, 4).AsSingle();
    object.SwingYaw = object.Yaw;
    // The length is the height difference alone: a pivot at 50 over an object at 20 gives 30,
    // however far off it is sideways.
    object.SwingLength = object.SwingPivot.Z - object.Position.Z;
    object.Flags |= kSwingFlag;
    return instruction.Next;
}

std::int32_t ScriptVm::IfNoFlatFloorAt(ScriptObject& object, const Instruction& instruction) {
    const Vector2 offset =
        Rotate2D(Vector2(OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle()), object.Yaw);
    const float depth = OperandAt(instruction, 2).AsSingle();
    const float flatness = OperandAt(instruction, 3).AsSingle();
    const float x = object.Position.X + offset.X;
    const float y = object.Position.Y + offset.Y;
    const auto hit = m_runtime.Raycast(Vector3(x, y, object.Position.Z + 1), Vector3(x, y, object.Position.Z - depth));
    // The test holds with no hit at all, or with a surface too steep. With a flatness of 0.7, a
    // floor tilted by 60 degrees has a normal Z of 0.5 and counts as not flat. The check for a hit
    // must come first, as the normal exists only then.
    return TakeAction(object, instruction, !hit || flatness > std::fabs(hit->Normal.Z));
}

std::int32_t ScriptVm::IfNoFloorAt(ScriptObject& object, const Instruction& instruction) {
    // The offsets combine as the game combines them, which is not a rotation by the yaw.
    const float forward = OperandAt(instruction, 0).AsSingle();
    const float side = OperandAt(instruction, 1).AsSingle();
    const float depth = OperandAt(instruction, 2).AsSingle();
    const float c = std::cos(object.Yaw * ScriptAngles::kRadians);
    const float s = std::sin(object.Yaw * ScriptAngles::kRadians);
    // At yaw 0 the point is (x - forward, y - side); at yaw 90 it is (x - side, y - forward).
    const float x = object.Position.X - forward * c - side * s;
    const float y = object.Position.Y - side * c - forward * s;
    const float z = object.Position.Z;
    // A depth of 0 stands for 3 units below the object. Other depths are added to its height, so a
    // script looks down with a negative value: -10 ends the probe 10 units below.
    const Vector3 to(x, y, depth == 0 ? z - 3 : z + depth);
    return TakeAction(object, instruction, !m_runtime.HasFloorAt(object.Arena, Vector3(x, y, z + 3), to));
}

std::int32_t ScriptVm::IfPointSeesPlayer(ScriptObject& object, const Instruction& instruction) {
    const Vector3 q = object.PartPoint(OperandAt(instruction, 0).AsInt32());
    const Vector3 player = m_runtime.GetPlayerPosition();
    const auto range = static_cast<float>(OperandAt(instruction, 1).AsInt32());
    const bool sees =
        Vector3::Distance(q, player) <= range && !m_runtime.RayHits(q, player + Vector3(0, 0, 4));
    return TakeAction(object, instruction, sees);
}

std::int32_t ScriptVm::IfPlayerOnMeLow(ScriptObject& object, const Instruction& instruction) {
    const Yelt::Yelt* player = m_runtime.GetPlayer();
    return TakeAction(object, instruction,
                      m_runtime.PlayerGroundObject() == &object && player != nullptr && player->firing);
}

} // namespace Qor::Game::Scripts
