// Effects of the opcodes from 128 up that create objects, explode or damage, pair objects with
// partners, and set up the parts, doors and ropes of the object.

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/vm/ScriptVm.h"

#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {
namespace {

using Formats::Scripts::Operand;

// Set by Explode just before it has the object killed.
constexpr std::uint32_t kExplodedFlag = 0x20;
// Set by SetWeakParts together with the fields that describe the parts.
constexpr std::uint32_t kWeakPartsFlag = 0x2000;
// FindObject in mode 2 passes over objects without this flag.
constexpr std::uint32_t kFindableFlag = 0x1000;
// Spawn option that gives the new object the flags of a path-spawned object.
constexpr std::int32_t kPathSpawnOption = 1;
// spawn_along_path makes at most this many objects in one instruction.
constexpr std::int32_t kMostPathSpawns = 1000;
// Partners pair when their squared distance is below this.
constexpr float kPartnerDistanceSquared = 10000.0f;
// find_object mode 2 looks this far and at most this much higher.
constexpr float kFindRange = 200.0f;
// The limit works upwards only; an object any amount lower still passes it.
constexpr float kFindRise = 9.0f;
constexpr std::int32_t kNoPlayerHit = -5;
// Explode has fixed blast flags, while opcode 178 reads its own from an operand.
constexpr std::int32_t kExplodeBlastFlags = 7;

// Rounds to the nearest whole number where a plain cast would cut the fraction off: 9.7 gives 10.
// In the default rounding mode a half goes to the even neighbour, so 2.5 gives 2.
std::int32_t RoundToInt(float value) {
    return static_cast<std::int32_t>(std::lrint(value));
}

} // namespace

std::int32_t ScriptVm::SpawnAtPoint(ScriptObject& object, const Instruction& instruction) {
    // The place comes from the object's part point, so it depends on the object at the moment of
    // the spawn.
    m_runtime.SpawnObject(object, Text(OperandAt(instruction, 1)), object.PartPoint(OperandAt(instruction, 0).AsInt32()),
                          0, -1, OperandAt(instruction, 2).AsInt32(), 0);
    return instruction.Next;
}

std::int32_t ScriptVm::SpawnEx(ScriptObject& object, const Instruction& instruction) {
    const Vector3 at(OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle(),
                     OperandAt(instruction, 2).AsSingle());
    // Operand 4 goes where SpawnChain passes its child number, so a script can number the new
    // object itself; most other spawns pass -1 there.
    m_runtime.SpawnObject(object, Text(OperandAt(instruction, 5)), at, OperandAt(instruction, 3).AsSingle(),
                          OperandAt(instruction, 4).AsInt32(), OperandAt(instruction, 6).AsInt32(), 0);
    return instruction.Next;
}

std::int32_t ScriptVm::SpawnFlagged(ScriptObject& object, const Instruction& instruction) {
    const Vector3 at(OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle(),
                     OperandAt(instruction, 2).AsSingle());
    // Goes through the runtime's pickup operation and not through SpawnObject, although the
    // operands begin with a position in the same way.
    m_runtime.SpawnPickup(object, Text(OperandAt(instruction, 3)), at, OperandAt(instruction, 4).AsInt32());
    return instruction.Next;
}

std::int32_t ScriptVm::SpawnBox(ScriptObject& object, const Instruction& instruction) {
    const OperandList& place = OperandAt(instruction, 0).AsList();
    Vector3 at = object.Position;
    // The first item of the list says how to read the rest: 1 is an offset that turns with the
    // object, 2 is a position in the level, and anything else uses the object's own position
    // without reading further. Height is not affected by the turn.
    switch (ItemAt(place, 0).AsInt32()) {
    case 1: {
        const Vector3 d = Operand::Vector3At(place, 1);
        const Vector2 turned = Rotate2D(Vector2(d.X, d.Y), object.Yaw);
        at += Vector3(turned.X, turned.Y, d.Z);
        break;
    }
    case 2: at = Operand::Vector3At(place, 1); break;
    default: break;
    }
    const Vector3 size(OperandAt(instruction, 1).AsSingle(), OperandAt(instruction, 2).AsSingle(),
                       OperandAt(instruction, 3).AsSingle());
    m_runtime.SpawnBoxObject(object, at, size, Text(OperandAt(instruction, 4)), OperandAt(instruction, 5).AsInt32());
    return instruction.Next;
}

std::int32_t ScriptVm::SpawnConnector(ScriptObject& object, const Instruction& instruction) {
    const std::string& other = Text(OperandAt(instruction, 6));
    // The comparison is exact, capitals included. This word for the other end means that no
    // connector is made.
    if (other == "NONE") {
        return instruction.Next;
    }
    const Vector3 at(OperandAt(instruction, 0).AsSingle(), OperandAt(instruction, 1).AsSingle(),
                     OperandAt(instruction, 2).AsSingle());
    m_runtime.SpawnConnector(object, Text(OperandAt(instruction, 5)), at, OperandAt(instruction, 3).AsSingle(),
                             OperandAt(instruction, 4).AsInt32(), other, OperandAt(instruction, 7).AsInt32());
    return instruction.Next;
}

std::int32_t ScriptVm::SpawnAlongPath(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t path = OperandAt(instruction, 0).AsInt32();
    const float step = OperandAt(instruction, 1).AsSingle();
    // A step of 0, below 0 or not a number would never reach the end; it spawns nothing, and a
    // tiny step is cut off after a bounded number of objects.
    if (!(step > 0) || path == 0) {
        return instruction.Next;
    }
    const std::int32_t count = m_runtime.PathCount(path);
    // The last keyframe's frame is the length of the path. Testing the count first avoids asking
    // for keyframe -1 on an empty path.
    const std::int32_t end = count > 0 ? m_runtime.KeyframeFrame(path, count - 1) : 0;
    if (end < 1) {
        return instruction.Next;
    }
    const std::string& type = Text(OperandAt(instruction, 2));
    const std::int32_t script = OperandAt(instruction, 3).AsInt32();
    for (std::int32_t n = 0; n < kMostPathSpawns; ++n) {
        // Multiplied out each time, so rounding errors do not add up along the path. A length of
        // 100 and a step of 30 spawn at 0, 30, 60 and 90; with a step of 25 the last is at 75,
        // since the end itself is left out.
        const float t = static_cast<float>(n) * step;
        // Written as a negation so that a time that is not a number also ends the loop; an
        // infinite step gives one at once, from 0 times infinity.
        if (!(t < static_cast<float>(end))) {
            break;
        }
        m_runtime.SpawnObject(object, type, m_runtime.PathKeyframe(path, t), 0, -1, script, kPathSpawnOption);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SpawnPartner(ScriptObject& object, const Instruction& instruction) {
    auto partner = m_runtime.SpawnObject(object, Text(OperandAt(instruction, 0)), object.Position, 0, -1,
                                         OperandAt(instruction, 1).AsInt32(), 0);
    if (partner) {
        // This link has to be made first, because the move below empties partner. When the spawn
        // fails the object keeps the link it had.
        partner->Linked = object.shared_from_this();
        object.Linked = std::move(partner);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::LinkPartners(ScriptObject& object, const Instruction& instruction) {
    const Operand& type = OperandAt(instruction, 0);
    // A list operand only concerns this object: a 0 as its second item drops the link, and any
    // other value changes nothing. A text operand names a type and pairs up objects of that type
    // with one another.
    if (type.IsList()) {
        if (ItemAt(type.List(), 1).AsInt32() == 0) {
            object.Linked.reset();
        }
        return instruction.Next;
    }
    CollectOfType(object, Text(type), true);
    std::erase_if(m_candidates, [](const auto& candidate) { return candidate->Linked && !candidate->Linked->Dead; });
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        if (m_candidates[i]->Linked) {
            continue;
        }
        for (std::size_t j = i + 1; j < m_candidates.size(); ++j) {
            // Takes the first later candidate in range, not the nearest. Squared distances save
            // the root: 60 units give 3600 and pair, while exactly 100 give 10000 and do not.
            if (!m_candidates[j]->Linked &&
                Vector3::DistanceSquared(m_candidates[i]->Position, m_candidates[j]->Position) <
                    kPartnerDistanceSquared) {
                m_candidates[i]->Linked = m_candidates[j];
                // Both sides are linked at once, so neither can be picked again later in the
                // loops.
                m_candidates[j]->Linked = m_candidates[i];
                break;
            }
        }
    }
    // The list is a member that FindObject uses too. Emptying it lets go of the objects, which
    // would otherwise be kept in memory until the next search.
    m_candidates.clear();
    return instruction.Next;
}

std::int32_t ScriptVm::FindObject(ScriptObject& object, const Instruction& instruction) {
    const OperandList& args = OperandAt(instruction, 0).AsList();
    // A list of one item is just the type name and means mode 0; a longer one has the mode first
    // and the name second.
    const bool named = args.size() == 1;
    const std::int32_t mode = named ? 0 : ItemAt(args, 0).AsInt32();
    CollectOfType(object, Text(ItemAt(args, named ? 0 : 1)), false);
    if (mode == 2) {
        // The ray comes last, so it is cast only for objects that pass the cheaper tests. It runs
        // from 5 above this object to 2 above the other, and a hit in between rules the other out.
        std::erase_if(m_candidates, [&](const auto& other) {
            return Vector3::Distance(object.Position, other->Position) > kFindRange ||
                   (other->Flags & kFindableFlag) == 0 || other->Position.Z - object.Position.Z > kFindRise ||
                   m_runtime.RayHits(object.Position + Vector3(0, 0, 5), other->Position + Vector3(0, 0, 2));
        });
    }
    if (m_candidates.empty()) {
        // A search that finds nothing drops the old link, so afterwards Linked holds a result of
        // this search or nothing.
        object.Linked.reset();
    } else if (mode == 0) {
        // The empty case is handled above, so the draw has at least one candidate to choose from.
        object.Linked = m_candidates[static_cast<std::size_t>(
            m_runtime.Random.Next(static_cast<std::int32_t>(m_candidates.size())))];
    } else {
        // Modes other than 0 take the nearest, mode 2 from what its filter left. On equal
        // distances the earlier candidate stays.
        std::size_t nearest = 0;
        float best = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < m_candidates.size(); ++i) {
            const float d = Vector3::Distance(object.Position, m_candidates[i]->Position);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        object.Linked = m_candidates[nearest];
    }
    m_candidates.clear();
    return instruction.Next;
}

std::int32_t ScriptVm::SetTargetMode(ScriptObject& object, const Instruction& instruction) {
    object.TargetMode = OperandAt(instruction, 0).AsInt32();
    // Mode 1 makes this object the single shared target, in place of whichever held it. Mode 0
    // gives it up only when it is this object's, so one object cannot clear another's claim. Other
    // modes leave the shared value as it is.
    if (object.TargetMode == 1) {
        m_runtime.AlienTargetValue() = object.shared_from_this();
    } else if (object.TargetMode == 0 && m_runtime.AlienTargetValue().get() == &object) {
        m_runtime.AlienTargetValue().reset();
    }
    return instruction.Next;
}

std::int32_t ScriptVm::Explode(ScriptObject& object, const Instruction& instruction) {
    // Set before KillObject, so the flag is already there while the object is being killed.
    object.Flags |= kExplodedFlag;
    const float damage = OperandAt(instruction, 0).AsSingle();
    const float radius = OperandAt(instruction, 1).AsSingle();
    // With a damage or radius of 0 there is no blast, but the object is still killed.
    if (damage != 0 && radius != 0) {
        m_runtime.Blast(object.Position, RoundToInt(damage), radius, kExplodeBlastFlags, kNoPlayerHit, nullptr, 1);
    }
    m_runtime.KillObject(object, 0.0f);
    // There is no next instruction for the killed object; TouchDamage returns the same value for
    // one that has died.
    return -1;
}

std::int32_t ScriptVm::Explosion(ScriptObject& object, const Instruction& instruction) {
    const OperandList& place = OperandAt(instruction, 0).AsList();
    Vector3 p;
    // The first item picks the meaning of the others: 1 is an offset along the level's axes, 2 an
    // offset that turns with the object, 3 the number of a part, and anything else a position in
    // the level.
    switch (ItemAt(place, 0).AsInt32()) {
    case 1: p = object.Position + Operand::Vector3At(place, 1); break;
    case 2: p = object.Position + RotateYaw(Operand::Vector3At(place, 1), object.Yaw); break;
    case 3: p = object.PartPoint(ItemAt(place, 1).AsInt32()); break;
    default: p = Operand::Vector3At(place, 1); break;
    }
    m_runtime.PlaySoundAt("EXPLODE", p);
    m_runtime.SpawnExplosion(object.Arena, p, OperandAt(instruction, 1).AsSingle(), 0.0f, 3.0f);
    // Only this opcode does damage; the other stops at sound and sight. Unlike Explode, neither
    // kills the object itself here, and the script goes on.
    if (instruction.Id == 178) {
        m_runtime.Blast(p, RoundToInt(OperandAt(instruction, 2).AsSingle()), OperandAt(instruction, 3).AsSingle(),
                        OperandAt(instruction, 4).AsInt32(), kNoPlayerHit, nullptr, 0);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::TouchDamage(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t after = OperandAt(instruction, 2).AsInt32();
    const bool damaged = m_runtime.ApplyTouchDamage(object, OperandAt(instruction, 0).AsInt32(),
                                                    OperandAt(instruction, 1).AsInt32(), after);
    // Tested after the damage call, which can leave the object dead or without health; its script
    // must not continue then, not even with the jump below.
    if (object.Dead || object.Health == 0) {
        return -1;
    }
    // Bit 1 of the operand asks for a jump, and only when damage was done: a value of 3 jumps, a
    // value of 1 goes on to the next instruction. The whole value was also given to
    // ApplyTouchDamage.
    if (damaged && (after & 2) != 0) {
        return JumpTo(object, OperandAt(instruction, 3).AsInt32());
    }
    return instruction.Next;
}

std::int32_t ScriptVm::BlowOffParts(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t mode = OperandAt(instruction, 0).AsInt32();
    // Without a model there are no parts to look up. Mode 2 works only while the runtime's option
    // is not 0; modes 0 and 1 do not depend on it.
    if (mode < 0 || mode > 2 || !object.Model || (mode == 2 && m_runtime.OptionValue() == 0)) {
        return instruction.Next;
    }
    std::uint32_t mask = 0;
    for (const Operand& name : OperandAt(instruction, 1).AsList()) {
        const std::int32_t part = object.FindPart(Text(name));
        // A name that matches no part gives a negative number and is skipped, so the other names
        // in the list still take effect.
        if (part >= 0) {
            mask |= ScriptObject::PartBit(part);
        }
    }
    // Added to the masks, so parts blown off earlier stay that way. The same parts are hidden and
    // locked together.
    object.HiddenParts |= mask;
    object.LockedParts |= mask;
    return instruction.Next;
}

std::int32_t ScriptVm::SetWeakParts(ScriptObject& object, const Instruction& instruction) {
    object.Flags |= kWeakPartsFlag;
    object.WeakPrefix = Text(OperandAt(instruction, 0));
    object.WeakPrefixLength = OperandAt(instruction, 1).AsInt32();
    // Eight entries with the same health, taken from the low 16 bits of the operand: 65586 gives
    // 50. Running the instruction again fills them all up.
    object.PartHealth.assign(8, OperandAt(instruction, 2).AsInt32() & 0xFFFF);
    // Copied after the fill, so that current and greatest health start out equal.
    object.PartMaxHealth = object.PartHealth;
    return instruction.Next;
}

std::int32_t ScriptVm::SetDoorAnimations(ScriptObject& object, const Instruction& instruction) {
    // Only the two numbers are stored; no animation is looked up or started here.
    object.DoorAnimations = {OperandAt(instruction, 0).AsInt32(), OperandAt(instruction, 1).AsInt32()};
    return instruction.Next;
}

std::int32_t ScriptVm::SetDoorSounds(ScriptObject& object, const Instruction& instruction) {
    // The array's own size sets how many operands are read, operand i going to entry i.
    for (std::size_t i = 0; i < object.DoorSounds.size(); ++i) {
        object.DoorSounds[i] = Text(OperandAt(instruction, i));
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SetDoorFlags(ScriptObject& object, const Instruction& instruction) {
    // The low four bits belong to the door's current state and survive; the operand sets only the
    // bits above them. A state of 0x13 with an operand of 0x25 becomes 0x23.
    object.DoorState = (OperandAt(instruction, 0).AsInt32() & ~0xF) | (object.DoorState & 0xF);
    return instruction.Next;
}

std::int32_t ScriptVm::SetRopes(ScriptObject& object, const Instruction& instruction) {
    const OperandList& rope = OperandAt(instruction, 0).AsList();
    // A 0 as the first item turns the ropes off through the mask alone; the colour and the points
    // keep their old values.
    if (ItemAt(rope, 0).AsInt32() == 0) {
        object.RopeMask = 0;
        return instruction.Next;
    }
    object.RopeColor = 1;
    // All eight low bits are set, whatever points the list gives.
    object.RopeMask = 255;
    for (std::size_t k = 0; k < object.RopePoints.size(); ++k) {
        // Item 0 is the switch, so point 0 is read from items 1 to 3 and point 1 from items 4 to
        // 6.
        object.RopePoints[k] = Operand::Vector3At(rope, 1 + 3 * k);
    }
    return instruction.Next;
}

} // namespace Qor::Game::Scripts
