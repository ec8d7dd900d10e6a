// Effects of the opcodes from 128 up that transfer control, keep counters or test a condition of
// the object, the player, the target, the partner or the objects around.

#include "game/scripts/vm/ScriptAngles.h"
#include "game/scripts/vm/ScriptVm.h"
#include "runtime/text/String.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {
namespace {

// The slot of an arena's 16-entry tables for a group or counter number from 1.
std::size_t GroupSlot(std::int32_t number) {
    // The mask keeps any number inside the table: 16 gives slot 15, and 17 shares slot 0 with 1.
    return static_cast<std::size_t>((number - 1) & 15);
}

// Has to hold before Linked is dereferenced; the partner tests below fall back to 0 when it
// doesn't.
bool LivePartner(const ScriptObject& object) {
    return object.Linked && !object.Linked->Dead;
}

} // namespace

// Uses a variable as an index into a list of groups and calls the script position in the chosen
// group's first item, with the next instruction as the place to return to. An index outside the
// list simply continues with the next instruction.
std::int32_t ScriptVm::SwitchGosub(ScriptObject& object, const Instruction& instruction) {
    const std::span<float> bank = GetVariables(object, OperandAt(instruction, 0).AsInt32());
    // Variable numbers are clamped, so 7 reads variable 3 and -1 reads variable 0.
    const float v = bank[static_cast<std::size_t>(std::clamp(OperandAt(instruction, 1).AsInt32(), 0, 3))];
    if (v <= -2147483648.0f) {
        return instruction.Next;
    }
    std::int32_t group = 0;
    // Values beyond int32 are sorted out before the cast, which would be undefined for them. The
    // cast drops the fraction, so 2.9 picks group 2 and -0.5 picks group 0; NaN also picks group
    // 0.
    if (v >= 2147483648.0f) {
        group = std::numeric_limits<std::int32_t>::max();
    } else if (!std::isnan(v)) {
        group = static_cast<std::int32_t>(v);
    }
    const OperandList& groups = OperandAt(instruction, 2).AsList();
    if (group < 0 || static_cast<std::size_t>(group) >= groups.size()) {
        return instruction.Next;
    }
    const std::int32_t target = ItemAt(groups[static_cast<std::size_t>(group)].AsList(), 0).AsInt32();
    return Gosub(object, instruction.Next, target);
}

std::int32_t ScriptVm::AddVariablePerSecond(ScriptObject& object, const Instruction& instruction) {
    // Each run adds a thirtieth of the operand, so 15 adds 0.5 and thirty runs add the full 15.
    VariableOperand(object, instruction) += OperandAt(instruction, 2).AsSingle() / 30.0f;
    return instruction.Next;
}

std::int32_t ScriptVm::SetArenaCounter(ScriptObject& object, const Instruction& instruction) {
    // BossBar reads the same table, so a counter set here also moves a boss bar that is driven by
    // that slot.
    m_runtime.GroupCounters(object.Arena)[GroupSlot(OperandAt(instruction, 0).AsInt32())] =
        OperandAt(instruction, 1).AsInt32();
    return instruction.Next;
}

std::int32_t ScriptVm::IfArenaCounter(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t value =
        m_runtime.GroupCounters(object.Arena)[GroupSlot(OperandAt(instruction, 0).AsInt32())];
    return IfCompared(object, instruction, static_cast<float>(value), 1);
}

std::int32_t ScriptVm::WaitAnimationFrame(ScriptObject& object, const Instruction& instruction) {
    // Restarting at this same instruction makes the wait test itself again when the script
    // resumes.
    object.Restart = instruction.Position;
    if (!object.Animation || object.AnimationEndFrame == ScriptObject::AnimationFinished) {
        return instruction.Next;
    }
    const std::int32_t frame = OperandAt(instruction, 0).AsInt32();
    bool waiting = true;
    // A frame from 0 up waits until the animation has reached or passed it. With -1 the wait lasts
    // until the end frame, and a negative end frame doesn't wait at all. Lower values keep waiting
    // until the animation is gone or marked finished, which the test above catches.
    if (frame >= 0) {
        waiting = object.AnimationFrame < frame;
    } else if (frame == -1) {
        waiting = object.AnimationEndFrame >= 0 && object.AnimationFrame != object.AnimationEndFrame;
    }
    // The -1 takes the place of a script position while the wait goes on.
    return waiting ? -1 : instruction.Next;
}

// Shared tail of the numeric tests: cond is the index of the operand that holds the comparison
// list, which is 1 when operand 0 already selects something and 0 otherwise.
std::int32_t ScriptVm::IfCompared(ScriptObject& object, const Instruction& instruction, float value,
                                  std::size_t cond) {
    return TakeAction(object, instruction, Compare(value, OperandAt(instruction, cond).AsList()));
}

std::int32_t ScriptVm::IfHitFd(ScriptObject& object, const Instruction& instruction) {
    const bool hit = object.HitEvent == -3;
    if (hit) {
        // Clearing the event uses it up, so one hit satisfies this test once.
        object.HitEvent = 0;
    }
    return TakeAction(object, instruction, hit);
}

std::int32_t ScriptVm::IfPartHit(ScriptObject& object, const Instruction& instruction) {
    const Operand& name = OperandAt(instruction, 0);
    // An operand that isn't a string gives -1, as a missing part does, and the check below then
    // stops before a bit is formed from a negative number.
    const std::int32_t part = name.IsString() ? object.FindPart(name.String()) : -1;
    const bool hit = part >= 0 && (object.HiddenParts & ScriptObject::PartBit(part)) != 0;
    if (hit) {
        // Only the event is cleared. The part's bit stays set, so the test can succeed again on
        // later runs.
        object.HitEvent = 0;
    }
    return TakeAction(object, instruction, hit);
}

std::int32_t ScriptVm::IfOwnSound(ScriptObject& object, const Instruction& instruction) {
    const bool playing = object.TrackedSoundHandle != 0 && m_runtime.IsHandlePlaying(object.TrackedSoundHandle);
    // Modes other than 0 and 1 ask whether the object's sound is silent; a handle of 0 counts as
    // silent. Mode 0 asks for any tracked sound playing, mode 1 for the named one, ignoring case.
    bool condition = !playing;
    switch (OperandAt(instruction, 0).AsInt32()) {
    case 0: condition = playing; break;
    case 1: {
        const Operand& sound = OperandAt(instruction, 2);
        condition = playing && sound.IsString() && String::EqualsIgnoreCase(object.TrackedSound, sound.String());
        break;
    }
    default: break;
    }
    return TakeAction(object, instruction, condition);
}

std::int32_t ScriptVm::IfPlayerHealth(ScriptObject& object, const Instruction& instruction) {
    const Yelt::Yelt* player = m_runtime.GetPlayer();
    // Without a player the health counts as 0, and the comparison still takes place.
    return IfCompared(object, instruction, player ? static_cast<float>(player->health) : 0.0f, 0);
}

std::int32_t ScriptVm::IfAmmo(ScriptObject& object, const Instruction& instruction) {
    const Yelt::Yelt* player = m_runtime.GetPlayer();
    const std::int32_t slot = OperandAt(instruction, 0).AsInt32();
    std::int32_t value = 0;
    if (player && player->inventory) {
        // Slot 0 reads a separate field, while slots 1 to 5 map to ammo entries 0 to 4. Other
        // slots, or a missing inventory, compare as 0.
        if (slot == 0) {
            value = player->inventory->super_chain_gun;
        } else if (slot >= 1 && slot <= 5) {
            value = player->inventory->ammo[static_cast<std::size_t>(slot - 1)];
        }
    }
    return TakeAction(object, instruction,
                      CompareWith(static_cast<float>(value), OperandAt(instruction, 1), OperandAt(instruction, 2),
                                  OperandAt(instruction, 3)));
}

std::int32_t ScriptVm::IfInventory(ScriptObject& object, const Instruction& instruction) {
    const Yelt::Yelt* player = m_runtime.GetPlayer();
    const std::int32_t item = OperandAt(instruction, 0).AsInt32();
    std::int32_t value = 0;
    if (player && player->inventory) {
        for (const auto& slot : player->inventory->slots) {
            if (slot.Number == item) {
                // An item may fill several slots, so the counts are added: slots of 3 and 4
                // compare as 7.
                value += slot.Count;
            }
        }
    }
    return TakeAction(object, instruction,
                      CompareWith(static_cast<float>(value), OperandAt(instruction, 1), OperandAt(instruction, 2),
                                  OperandAt(instruction, 3)));
}

std::int32_t ScriptVm::IfBombVisible(ScriptObject& object, const Instruction& instruction) {
    const auto bomb = m_runtime.FindBomb();
    const Vector3 raise(0, 0, 5);
    // Both ends are raised by 5 along Z, so obstacles lower than that line don't block the view.
    // Without a bomb the test is false and the ray isn't cast.
    const bool visible = bomb && !m_runtime.RayHits(object.Position + raise, bomb->Position + raise);
    return TakeAction(object, instruction, visible);
}

// The low seven bits choose the axis (0 for X, 1 for Y, anything else for Z) and bit 0x80 keeps
// the sign. With the player at Y 10 and the object at Y 25, 0x81 compares -15 and 1 compares 15.
std::int32_t ScriptVm::IfYeltDelta(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t axis = OperandAt(instruction, 0).AsInt32();
    const Vector3 player = m_runtime.GetPlayerPosition();
    float d = player.X - object.Position.X;
    if ((axis & 0x7F) == 1) {
        d = player.Y - object.Position.Y;
    } else if ((axis & 0x7F) != 0) {
        d = player.Z - object.Position.Z;
    }
    if ((axis & 0x80) == 0) {
        d = std::fabs(d);
    }
    return IfCompared(object, instruction, d, 1);
}

std::int32_t ScriptVm::IfPartnerDistance(ScriptObject& object, const Instruction& instruction) {
    // A living partner is never nearer than 1, which leaves 0 to mean that there is none.
    const float d = LivePartner(object) ? std::max(Vector3::Distance(object.Position, object.Linked->Position), 1.0f)
                                        : 0.0f;
    return IfCompared(object, instruction, d, 0);
}

std::int32_t ScriptVm::IfPartnerAngle(ScriptObject& object, const Instruction& instruction) {
    // The result is 0 both when the object faces its partner exactly and when no partner lives.
    const float a = LivePartner(object) ? ScriptAngles::ReduceDifference(object.Yaw - object.AngleTo(object.Linked->Position)) : 0.0f;
    return IfCompared(object, instruction, a, 0);
}

std::int32_t ScriptVm::IfSelfInBox(ScriptObject& object, const Instruction& instruction) {
    const Formats::Box box{
        {OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle(), OperandAt(instruction, 2).AsSingle()},
        {OperandAt(instruction, 3).AsSingle(), OperandAt(instruction, 4).AsSingle(), OperandAt(instruction, 5).AsSingle()}};
    return TakeAction(object, instruction, box.Contains(object.Position));
}

std::int32_t ScriptVm::IfSelfPosition(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t axis = OperandAt(instruction, 0).AsInt32();
    // Any axis other than 0 and 1 reads Z.
    const float value = axis == 0 ? object.Position.X : axis == 1 ? object.Position.Y : object.Position.Z;
    return IfCompared(object, instruction, value, 1);
}

// Refills the shared m_candidates with the living objects of the type in the same arena, ignoring
// case. Each call discards the previous result, so a caller must finish with the list before
// collecting again.
void ScriptVm::CollectOfType(const ScriptObject& object, const std::string& type, bool includeSelf) {
    m_candidates.clear();
    for (const auto& other : m_runtime.GetObjects()) {
        if (other && !other->Dead && (includeSelf || other.get() != &object) && other->Arena == object.Arena &&
            String::EqualsIgnoreCase(other->TypeName, type)) {
            m_candidates.push_back(other);
        }
    }
}

std::int32_t ScriptVm::IfInBox(ScriptObject& object, const Instruction& instruction) {
    // Only 255 in operand 0 leads to a search; any other value takes the false outcome.
    if (OperandAt(instruction, 0).AsInt32() != 255) {
        return TakeAction(object, instruction, false);
    }
    const Operand& type = OperandAt(instruction, 1);
    const std::int32_t shape = OperandAt(instruction, 2).AsInt32();
    const OperandList& box = OperandAt(instruction, 3).AsList();
    // Shape 2 lists X and Y of both corners in four values; other shapes use six with Z third and
    // last. For shape 2 the list 0, 0, 10, 10 contains an object at (10, 3, 50), because bounds
    // are inclusive and height is tested only for shape 3.
    const bool twoValues = shape == 2;
    const float x0 = ItemAt(box, 0).AsSingle();
    const float y0 = ItemAt(box, 1).AsSingle();
    const float z0 = twoValues ? 0.0f : ItemAt(box, 2).AsSingle();
    const float x1 = ItemAt(box, twoValues ? 2 : 3).AsSingle();
    const float y1 = ItemAt(box, twoValues ? 3 : 4).AsSingle();
    const float z1 = twoValues ? 0.0f : ItemAt(box, 5).AsSingle();
    CollectOfType(object, Text(type), true);
    bool inside = false;
    for (const auto& other : m_candidates) {
        const Vector3 p = other->Position;
        // The corners aren't sorted, so the list has to give the lower one first.
        const bool flat = x0 <= p.X && p.X <= x1 && y0 <= p.Y && p.Y <= y1;
        if (flat && (shape != 3 || (z0 <= p.Z && p.Z <= z1))) {
            inside = true;
            break;
        }
    }
    // Emptied before acting, so the list doesn't hold on to objects after the test.
    m_candidates.clear();
    return TakeAction(object, instruction, inside);
}

// Returns the first match in the runtime's object order, never the asking object itself. An
// instance of -1 accepts any instance. The pointer doesn't own the object, and nullptr means that
// nothing matched.
ScriptObject* ScriptVm::FindObjectOfType(const ScriptObject& object, const std::string& type, std::int32_t instance) {
    for (const auto& other : m_runtime.GetObjects()) {
        if (other && other.get() != &object && !other->Dead && other->Arena == object.Arena &&
            String::EqualsIgnoreCase(other->TypeName, type) && (instance == -1 || other->InstanceId == instance)) {
            return other.get();
        }
    }
    return nullptr;
}

} // namespace Qor::Game::Scripts
