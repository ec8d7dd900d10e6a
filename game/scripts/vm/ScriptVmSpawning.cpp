// Effects of the opcodes that reach beyond the object's own fields: creating objects and
// projectiles, commanding and releasing other objects, arena and triangle-group state, the
// player's position and health, the object's model animation and its sounds. Most hand their
// operands to an operation of the runtime.

#include "game/scripts/vm/ScriptVm.h"

#include "game/objects/ScriptGeometry.h"

#include <string>
#include <utility>
#include <variant>

namespace Qor::Game::Scripts {
namespace {

using Formats::Scripts::ActionMode;
using Object = Objects::QorObject;

// MoveCommand of a child made by spawn_chain until it is released.
constexpr std::int32_t kChainChild = 30;
// Commands whose arguments command_objects reads: a move near the target, and a jump of the
// script (sent as a call for a Gosub action).
constexpr std::int32_t kMoveCommand = 43;
constexpr std::int32_t kJumpCommand = 7;
constexpr std::int32_t kCallCommand = 252;
// The triangle groups' hit slots.
constexpr std::int32_t kGroupSlots = 16;

// These selectors put a distance first in their list, which moves the name from item 0 to item 1.
bool SelectorReadsDistance(std::int32_t selector) {
    return selector == 6 || selector == 10;
}

// For the other selectors SendCommand leaves the name empty.
bool SelectorReadsName(std::int32_t selector) {
    switch (selector) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 10: return true;
    default: return false;
    }
}

// The older dialect writes no arguments for these selectors.
bool SelectorWithoutBetaArguments(std::int32_t selector) {
    return selector == 6 || selector == 7 || selector == 10;
}

} // namespace

std::int32_t ScriptVm::PlayAnimation(ScriptObject& object, const Instruction& instruction, bool loop) {
    Object::AnimationPtr animation = m_runtime.GetAnimation(object, OperandAt(instruction, 0).AsInt32());
    // Looping and playing once differ only in the last argument.
    object.SetAnimation(std::move(animation), loop ? 1 : 0);
    return instruction.Next;
}

std::int32_t ScriptVm::IfAnimation(ScriptObject& object, const Instruction& instruction) {
    // An object without an animation counts as finished, so a script that waits for the end is not
    // stuck when nothing plays.
    const bool ended = !object.Animation || object.AnimationEndFrame == Object::AnimationFinished;
    if (instruction.Id == 17) {
        return TakeAction(object, instruction, ended);
    }
    const std::int64_t frame = OperandAt(instruction, 0).AsInt32();
    // A finished animation satisfies every frame test. Otherwise frame 12 is reached from
    // animation frame 11 on; the 64-bit frame keeps the subtraction from overflowing.
    return TakeAction(object, instruction, ended || object.AnimationFrame >= frame - 1);
}

std::int32_t ScriptVm::AnimationEndFrame(ScriptObject& object, const Instruction& instruction) {
    // This opcode takes no operand and writes the marker that IfAnimation reads as finished.
    if (instruction.Id == 19) {
        object.AnimationEndFrame = Object::AnimationFinished;
        return instruction.Next;
    }
    // The low 16 bits, with 1 meaning frame 0 and 0 meaning no end frame; above 32768 the
    // number counts back from 65537.
    const std::int32_t v = OperandAt(instruction, 0).AsInt32() & 0xFFFF;
    // So 0 gives -1, 1 gives 0, 10 gives 9 and 32768 gives 32767, while 32769 gives -32768 and
    // 65535 gives -2.
    object.AnimationEndFrame = v <= 32768 ? v - 1 : v - 65537;
    return instruction.Next;
}

// The highest InstanceId among the living objects led by this one, or -1 without any, so that
// numbering begins at 0. It looks in all arenas and at any MoveCommand, which makes it wider than
// FindNewestChild.
std::int32_t ScriptVm::LastChildNumber(const ScriptObject& object) const {
    std::int32_t last = -1;
    for (const ObjectPtr& other : m_runtime.GetObjects()) {
        if (other && !other->Dead && other->Leader.get() == &object && other->InstanceId > last) {
            last = other->InstanceId;
        }
    }
    return last;
}

// Finds the child with the highest InstanceId that is still waiting in this object's chain and
// arena, or null. It changes nothing; ReleaseChildren moves on to the next child by altering the
// one it was given.
ScriptVm::ObjectPtr ScriptVm::FindNewestChild(const ScriptObject& object) const {
    ObjectPtr newest;
    for (const ObjectPtr& other : m_runtime.GetObjects()) {
        if (!other || other.get() == &object || other->Dead || other->Arena != object.Arena ||
            other->Leader.get() != &object || other->MoveCommand != kChainChild) {
            continue;
        }
        if (!newest || other->InstanceId > newest->InstanceId) {
            newest = other;
        }
    }
    return newest;
}

std::int32_t ScriptVm::SpawnChain(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t count = OperandAt(instruction, 0).AsInt32();
    const std::string& type = Text(OperandAt(instruction, 1));
    const std::int32_t script = OperandAt(instruction, 2).AsInt32();
    // Read once before the loop, because each new child would raise the result. With no children
    // the base is -1, and a count of 3 makes the numbers 2, 1 and 0 in that order.
    const std::int32_t base = LastChildNumber(object);
    for (std::int32_t k = count; k >= 1; --k) {
        const ObjectPtr child = m_runtime.SpawnObject(object, type, object.Position, 0.0f, base + k, script, 0);
        if (!child) {
            // The numbers run downwards, so a spawn that fails leaves the children with the higher
            // numbers in place and the lower ones unused.
            break;
        }
        // FindNewestChild needs both this command and the leader; a child with only one of them
        // could not be released.
        child->MoveCommand = kChainChild;
        child->Leader = object.shared_from_this();
    }
    return instruction.Next;
}

// Takes the instruction's action only when the children run out before the count is met. With 2
// children and a count of 3, both are released and then the action is taken; with a count of 2 the
// script simply goes on. A count of 0 or less releases nobody.
std::int32_t ScriptVm::ReleaseChildren(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t count = OperandAt(instruction, 0).AsInt32();
    for (std::int32_t i = 0; i < count; ++i) {
        const ObjectPtr child = FindNewestChild(object);
        if (!child) {
            return TakeAction(object, instruction, true);
        }
        // Clearing these takes the child out of FindNewestChild's search, so the next pass finds
        // the one with the next lower number.
        child->Leader = nullptr;
        child->MoveCommand = 0;
    }
    return instruction.Next;
}

std::int32_t ScriptVm::Fire(ScriptObject& object, const Instruction& instruction) {
    m_runtime.FireProjectile(object, OperandAt(instruction, 0).AsList(), Text(OperandAt(instruction, 1)),
                             OperandAt(instruction, 2).AsInt32());
    return instruction.Next;
}

std::int32_t ScriptVm::Spawn(ScriptObject& object, const Instruction& instruction) {
    Vector3 position = Operand::Vector3At(instruction.Operands, 0);
    // Only this opcode measures from the object; otherwise the operands are the position itself.
    if (instruction.Id == 113) {
        // The offset turns with the object.
        const Vector2 offset = Rotate2D(Vector2(position.X, position.Y), object.Yaw);
        position = Vector3(object.Position.X + offset.X, object.Position.Y + offset.Y, object.Position.Z + position.Z);
    }
    // The -1 stands where SpawnChain passes a child number.
    m_runtime.SpawnObject(object, Text(OperandAt(instruction, 3)), position, 0.0f, -1,
                          OperandAt(instruction, 4).AsInt32(), 0);
    return instruction.Next;
}

std::int32_t ScriptVm::PlaySound(ScriptObject& object, const Instruction& instruction) {
    // The second operand is passed on whole, not read as a number or text here.
    m_runtime.PlayObjectSound(object, Text(OperandAt(instruction, 2)), OperandAt(instruction, 0).AsInt32(),
                              OperandAt(instruction, 1));
    return instruction.Next;
}

std::int32_t ScriptVm::GroupOnHit(ScriptObject& object, const Instruction& instruction) {
    // Groups are numbered from 1; group 0 wraps round to the last slot.
    const std::int32_t group = OperandAt(instruction, 1).AsInt32();
    // C++ keeps the sign in a remainder, so 16 is added and the remainder taken again: group 0
    // gives -1, then 15. Group 1 gives slot 0, 16 gives 15 and 17 gives 0 again, so the slot stays
    // within 0 to 15.
    const std::int32_t slot = ((group - 1) % kGroupSlots + kGroupSlots) % kGroupSlots;
    m_runtime.SetGroupHitScript(object.Arena, slot, OperandAt(instruction, 0).AsInt32(),
                                OperandAt(instruction, 2).AsInt32());
    return instruction.Next;
}

std::int32_t ScriptVm::TeleportPlayer(ScriptObject& object, const Instruction& instruction) {
    const std::string& arena = Text(OperandAt(instruction, 0));
    const Vector3 position(OperandAt(instruction, 1).AsSingle(), OperandAt(instruction, 2).AsSingle(),
                           OperandAt(instruction, 3).AsSingle());
    m_runtime.TeleportPlayer(arena, position, OperandAt(instruction, 4).AsSingle());
    // Without an arena name the script goes on after the move; with one it is stopped, so no later
    // instruction of this run follows the teleport.
    if (arena.empty()) {
        return instruction.Next;
    }
    return StopScript(object);
}

std::int32_t ScriptVm::CallRuntime(ScriptObject& object, const Instruction& instruction) {
    // Opcodes whose whole effect is one runtime call without a result. An id that is not listed
    // does nothing and the script goes on.
    switch (instruction.Id) {
    case 28: m_runtime.StartRoundPath(OperandAt(instruction, 0).AsInt32()); break;
    case 98:
        // The group number goes through unchanged here, without the wrapping that GroupOnHit does.
        m_runtime.SetGroupState(object.Arena, OperandAt(instruction, 0).AsInt32(), OperandAt(instruction, 1).AsInt32());
        break;
    case 100: m_runtime.ShowArena(Text(OperandAt(instruction, 0))); break;
    case 107: m_runtime.SetLoopSound(object, Text(OperandAt(instruction, 0))); break;
    case 109: m_runtime.HurtPlayer(OperandAt(instruction, 0).AsInt32()); break;
    default: break;
    }
    return instruction.Next;
}

// Turns the operands into one call of CommandObjects: first what to order, with its parameter or
// destination, then whom to order, with the name, distance and number the selector needs. Values
// that are not read stay 0 or empty.
void ScriptVm::SendCommand(ScriptObject& object, const Instruction& instruction) {
    std::int32_t command = OperandAt(instruction, 0).AsInt32();
    const Operand& arguments = OperandAt(instruction, 1);
    const std::int32_t selector = OperandAt(instruction, 2).AsInt32();
    const OperandList& selection = OperandAt(instruction, 3).AsList();

    std::int32_t parameter = 0;
    Vector3 destination;
    if (command == kMoveCommand) {
        const OperandList& point = arguments.AsList();
        // Worked out once for the sender, so the objects that receive the command get the same
        // destination.
        destination = m_runtime.PointNearTarget(object, ItemAt(point, 0).AsSingle(), ItemAt(point, 1).AsSingle());
    } else if (command == kJumpCommand) {
        // A jump needs an action with a target. Any other operand or mode sends nothing at all.
        const auto* action = std::get_if<Formats::Scripts::Action>(&arguments.V);
        if (!action || (action->Mode != ActionMode::Goto && action->Mode != ActionMode::Gosub &&
                        action->Mode != ActionMode::GosubEither)) {
            return;
        }
        // GosubEither goes out as a plain jump; only Gosub becomes a call. A Gosub with target 400
        // is sent as command 252 with parameter 400.
        command = action->Mode == ActionMode::Gosub ? kCallCommand : kJumpCommand;
        parameter = action->Target;
    }

    float distance = 0;
    std::string name;
    std::int32_t number = 0;
    // Without a decoder the arguments are read as in the newer dialect.
    const bool betaWithoutArguments =
        m_decoder && m_decoder->Mode() == Formats::Scripts::ScriptDecoder::BetaMode &&
        SelectorWithoutBetaArguments(selector);
    if (!betaWithoutArguments) {
        // Selector 6 reads its distance from item 0 and its name from item 1, while selector 2 has
        // its name at item 0.
        const std::size_t nameIndex = SelectorReadsDistance(selector) ? 1 : 0;
        if (SelectorReadsDistance(selector)) {
            distance = ItemAt(selection, 0).AsSingle();
        }
        if (SelectorReadsName(selector)) {
            name = Text(ItemAt(selection, nameIndex));
        }
        if (selector == 5) {
            // Selector 5 has no distance, so its name is item 0 and this number is item 1.
            number = ItemAt(selection, nameIndex + 1).AsInt32();
        }
    }
    m_runtime.CommandObjects(object, command, parameter, destination, selector, name, distance, number);
}

} // namespace Qor::Game::Scripts
