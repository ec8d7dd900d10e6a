// Effects of the opcodes that set an object's own state: health and death, the flag words, the
// hidden model parts, labels, scale and plain fields, and the tests of the object's hit state.

#include "game/scripts/vm/ScriptVm.h"

#include "runtime/text/String.h"

#include <algorithm>

namespace Qor::Game::Scripts {
namespace {

using String::EqualsIgnoreCase;

using Object = Objects::QorObject;

// Health from which an object cannot be hurt.
constexpr std::int32_t kIndestructibleHealth = 65000;
// HitEvent of a hit that if_hit does not count (a touch by another object of the type).
constexpr std::int32_t kTouchHit = -3;
// Opcode 41 sets this for a value of 2 and clears it for others.
constexpr std::uint32_t kCarrierFlag = 0x800000;
// The leading byte of set_scale's growing form.
constexpr std::int32_t kScaleMarker = 255;

void SetBit(std::uint32_t& word, std::uint32_t bit, bool on) {
    word = on ? (word | bit) : (word & ~bit);
}

} // namespace

std::int32_t ScriptVm::SetHealth(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t health = OperandAt(instruction, 0).AsInt32();
    object.Health = health;
    object.MaxHealth = health;
    // Worked out anew with the health, so a later, lower value makes the object vulnerable again.
    object.Indestructible = health >= kIndestructibleHealth;
    // The fields are written before the kill, which therefore sees a health of 0. The -1 ends the
    // script instead of going on to the next instruction.
    if (health == 0) {
        m_runtime.KillObject(object, 0.0f);
        return -1;
    }
    return instruction.Next;
}

// The operand may be negative: 10 plus -10 leaves 0, which is below 1 and kills the object.
// MaxHealth is neither changed nor used as a limit, and an object above the indestructible health
// is left untouched.
std::int32_t ScriptVm::AddHealth(ScriptObject& object, const Instruction& instruction) {
    if (object.Health > Object::IndestructibleHealth) {
        return instruction.Next;
    }
    object.Health += OperandAt(instruction, 0).AsInt32();
    if (object.Health < 1) {
        m_runtime.KillObject(object, 0.0f);
        return -1;
    }
    return instruction.Next;
}

// A counted hit is used up by the test, so a second test in the same script fails until a new hit
// arrives. A touch is not counted and stays in HitEvent.
std::int32_t ScriptVm::IfHit(ScriptObject& object, const Instruction& instruction) {
    const bool hit = object.HitEvent != 0 && object.HitEvent != kTouchHit;
    if (hit) {
        object.HitEvent = 0;
    }
    return TakeAction(object, instruction, hit);
}

// A positive HitEvent is a part number that counts from 1, so 2 means Parts[1]. The name is the
// operand itself, or the second item when the operand is a list.
std::int32_t ScriptVm::IfHitPart(ScriptObject& object, const Instruction& instruction) {
    const Operand& part = OperandAt(instruction, 0);
    const std::string& name = part.IsString() ? part.String() : Text(ItemAt(part.AsList(), 1));
    bool hit = false;
    // These checks guard the index below: events of 0 or less, and numbers past the last part,
    // name no part. Even ANY does not match them.
    if (object.Model && object.HitEvent >= 1 &&
        static_cast<std::size_t>(object.HitEvent) <= object.Model->Parts.size()) {
        const std::string& partName = object.Model->Parts[static_cast<std::size_t>(object.HitEvent - 1)]->Name;
        hit = EqualsIgnoreCase(name, "ANY") || EqualsIgnoreCase(name, partName);
    }
    // The list form names a part without using up the hit, so that other tests still see it.
    if (hit && part.IsString()) {
        object.HitEvent = 0;
    }
    return TakeAction(object, instruction, hit);
}

std::int32_t ScriptVm::IfHealth(ScriptObject& object, const Instruction& instruction) {
    const bool holds = Compare(static_cast<float>(object.Health), OperandAt(instruction, 0).AsList());
    return TakeAction(object, instruction, holds);
}

std::int32_t ScriptVm::SetFlagByOperand(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t value = OperandAt(instruction, 0).AsInt32();
    const bool on = value != 0;
    switch (instruction.Id) {
    case 23:
        SetBit(object.Flags, Object::NoBankingFlag, on);
        // The roll is levelled when the flag is cleared, so that no old lean remains.
        if (!on) {
            object.Roll = 0;
        }
        break;
    case 35: SetBit(object.Flags, Object::CollidesFlag, on); break;
    case 36: SetBit(object.Flags, Object::FallsFlag, on); break;
    case 41:
        SetBit(object.Flags, Object::TargetableFlag, on);
        // 0 clears both flags, 1 sets the first alone, and 2 sets both.
        SetBit(object.Flags, kCarrierFlag, value == 2);
        break;
    // The operand is turned round: nonzero means solid, which clears the flag. Opcode 97 below is
    // inverted in the same way.
    case 63: SetBit(object.Flags, Object::NoSolidFlag, !on); break;
    case 85: object.SetRolling(on); break;
    case 97:
        SetBit(object.Flags, Object::BankingOffFlag, !on);
        if (!on) {
            object.Roll = 0;
        }
        break;
    default: break;
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SetFrameSound(ScriptObject& object, const Instruction& instruction) {
    // Scripts count frames from 1 and the object from 0, so an operand of 1 is stored as 0.
    object.FrameSoundFrame = OperandAt(instruction, 0).AsInt32() - 1;
    object.FrameSound = Text(OperandAt(instruction, 1));
    return instruction.Next;
}

std::int32_t ScriptVm::SetPartsMask(ScriptObject& object, const Instruction& instruction) {
    // 31 hides the named parts; other ids that come here show them again.
    const MaskMode mode = instruction.Id == 31 ? MaskMode::Set : MaskMode::Clear;
    object.HiddenParts = MaskParts(object, OperandAt(instruction, 0).AsList(), mode);
    return instruction.Next;
}

// Works out the new mask from the object's present one and leaves storing it to the caller.
// Without a model or names the present mask comes back unchanged.
std::uint32_t ScriptVm::MaskParts(const ScriptObject& object, const OperandList& names, MaskMode mode) {
    std::uint32_t mask = object.HiddenParts;
    if (!object.Model || names.empty()) {
        return mask;
    }
    const auto& parts = object.Model->Parts;
    for (const Operand& group : names) {
        const std::string& name = Text(ItemAt(group.AsList(), 0));
        const bool all = EqualsIgnoreCase(name, "ALL");
        // The loop runs through all parts, so several parts that share a name change together.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!all && !EqualsIgnoreCase(name, parts[i]->Name)) {
                continue;
            }
            const std::uint32_t bit = Object::PartBit(static_cast<std::int32_t>(i));
            if (mode == MaskMode::Set) {
                // Locked parts keep their bit when parts are shown. With bits 1, 2 and 4 all
                // hidden and 2 locked, clearing ALL leaves 2. Setting does not look at the lock.
                mask |= bit;
            } else if ((object.LockedParts & bit) == 0) {
                mask &= ~bit;
            }
        }
    }
    return mask;
}

std::int32_t ScriptVm::SetScale(ScriptObject& object, const Instruction& instruction) {
    const Operand& operand = OperandAt(instruction, 0);
    const OperandList& items = operand.AsList();
    // The growing form: [target, rate], or as the byte code holds it, its marker byte 255 first.
    std::size_t first = 0;
    if (items.size() == 3 && items[0].IsInt() && items[0].Int() == kScaleMarker) {
        // Skips the marker, so that target and rate are read from the same places in both forms.
        first = 1;
    } else if (items.size() != 2 || !items[0].IsFloat()) {
        object.Scale = ReadValue(object, operand);
        return instruction.Next;
    }
    // Grows by the rate per second, shrinks at half of it, and stops at the target.
    const float target = items[first].AsSingle();
    const float rate = items[first + 1].AsSingle();
    // One run makes one step, so the opcode must be repeated until the target is reached. At rate
    // 3 the scale grows by the factor 1 + 3 * kTick. As the step multiplies, a scale of 0 does not
    // grow.
    if (object.Scale < target) {
        object.Scale = std::min(object.Scale * (rate * kTick + 1.0f), target);
    } else if (object.Scale > target) {
        object.Scale = std::max(object.Scale * (rate * -kTick * 0.5f + 1.0f), target);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SetObjectField(ScriptObject& object, const Instruction& instruction) {
    switch (instruction.Id) {
    case 11: object.Priority = OperandAt(instruction, 0).AsInt32(); break;
    case 20: object.Path = 0; break;
    case 25: object.Labels[0] = Text(OperandAt(instruction, 0)); break;
    case 26: object.Labels[1] = Text(OperandAt(instruction, 0)); break;
    case 73: object.ObeyLevel = OperandAt(instruction, 0).AsInt32(); break;
    // Moves the object at once, without a motion command and without touching its path.
    case 79: object.Position = Operand::Vector3At(instruction.Operands, 0); break;
    case 106: object.Parameter = OperandAt(instruction, 0).AsSingle(); break;
    // Only the low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535.
    case 111: object.InstanceId = OperandAt(instruction, 0).AsInt32() & 0xFFFF; break;
    // The operand is a whole mask and not a bit number, so one instruction can change several
    // flags. Opcode 117 clears by the same kind of mask.
    case 116: object.Flags |= static_cast<std::uint32_t>(OperandAt(instruction, 0).AsInt32()); break;
    case 117: object.Flags &= ~static_cast<std::uint32_t>(OperandAt(instruction, 0).AsInt32()); break;
    case 120: object.Pitch = OperandAt(instruction, 0).AsSingle(); break;
    case 124: object.PathYawOffset = OperandAt(instruction, 0).AsSingle(); break;
    default: break;
    }
    return instruction.Next;
}

// The script ends with the deletion, and the object is not used here after the call.
std::int32_t ScriptVm::DeleteSelf(ScriptObject& object) {
    m_runtime.DeleteObject(object);
    return -1;
}

} // namespace Qor::Game::Scripts
