// Effects of the opcodes from 128 up that act on the level around the object: sprite effects
// and debris, triangle groups and arena textures, fans and wind, the player's flashes and
// protection, the camera, the boss bar, HUD messages and the special events.

#include "game/scripts/AnimatedTextures.h"
#include "game/scripts/vm/ScriptVm.h"

#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {
namespace {

using Formats::Scripts::Operand;

// spawn_effect chances above this never spawn.
constexpr std::int32_t kHighestChance = 149;
// As the point operand of SpawnEffect, this value means that operand 2 holds the position itself
// instead of the object's part giving it.
constexpr std::int32_t kPartPointFromOperands = 255;
constexpr std::int32_t kDebrisDraw = 32768;
constexpr float kDebrisTimeStep = 0.0005f;
constexpr std::uint32_t kGroupHitShatters = 0x80;
constexpr std::int32_t kShatteredState = 2;
constexpr float kTextureFrameFactor = 1.0f / 30.0f;

// Group numbers count from 1 and the mask wraps them into the 16 entries: 1 gives slot 0, 16 gives
// 15, 17 gives 0 again.
std::size_t GroupSlot(std::int32_t number) {
    return static_cast<std::size_t>((number - 1) & 15);
}

// Rounds to the nearest integer, ties to even, saturated to the int32 range; NaN gives 0.
std::int32_t RoundSaturated(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    const float rounded = std::nearbyint(value);
    // 2147483648 is 2^31, one past the largest int32, which a float can't hold exactly, so
    // equality has to saturate too. The lower bound -2^31 does fit, hence the strict comparison
    // there. Without these tests the cast would be undefined for large values.
    if (rounded >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded < -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

} // namespace

std::int32_t ScriptVm::AttachEffect(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t part = OperandAt(instruction, 1).AsInt32();
    const std::int32_t kind = OperandAt(instruction, 2).AsInt32();
    // Detaching needs both the text OFF and equal part and kind numbers; OFF with differing
    // numbers goes on to the attach branch. The option is tested only for attaching, so an effect
    // can still be removed while the option is 0.
    if (Text(OperandAt(instruction, 0)) == "OFF" && part == kind) {
        m_runtime.DetachEffect(object, part);
    } else if (m_runtime.OptionValue() != 0) {
        m_runtime.AttachEffect(object, part, kind);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SpawnEffect(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t chance = OperandAt(instruction, 0).AsInt32();
    // Leaving before the roll means that such an instruction doesn't advance the random sequence.
    if (chance > kHighestChance) {
        return instruction.Next;
    }
    // A chance of 30 succeeds on rolls below 30, and chances from 100 to 149 succeed on every roll
    // under 100.
    if (m_runtime.Random.Next(100) < chance) {
        const std::int32_t point = OperandAt(instruction, 1).AsInt32();
        const Vector3 at = point == kPartPointFromOperands ? Operand::Vector3At(OperandAt(instruction, 2).AsList(), 0)
                                                           : object.PartPoint(point);
        m_runtime.SpawnBubbles(object.Arena, at);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SpawnDebris(ScriptObject& object, const Instruction& instruction) {
    std::int32_t n = OperandAt(instruction, 0).AsInt32();
    // With the option at 0 the count is cut to at most one piece: 1 becomes 0, while 2 or 20
    // becomes 1.
    if (m_runtime.OptionValue() == 0) {
        n = n < 2 ? 0 : 1;
    }
    const Vector3 velocity(OperandAt(instruction, 1).AsSingle(), OperandAt(instruction, 2).AsSingle(),
                           OperandAt(instruction, 3).AsSingle());
    const float spread = OperandAt(instruction, 4).AsSingle();
    Vector3 at(OperandAt(instruction, 6).AsSingle(), OperandAt(instruction, 7).AsSingle(),
               OperandAt(instruction, 8).AsSingle());
    // A zero in operand 5 makes the point an offset from the object; otherwise it is used as an
    // arena position.
    if (OperandAt(instruction, 5).AsInt32() == 0) {
        at += object.Position;
    }
    const float time = OperandAt(instruction, 9).AsSingle();
    const auto draw = [this] { return static_cast<float>(m_runtime.Random.Next(kDebrisDraw)); };
    for (std::int32_t i = 0; i < n; ++i) {
        // The four draws are separate statements because C++ leaves the evaluation order of
        // function arguments open. Named this way, the random numbers go to X, Y, Z and time in a
        // fixed order.
        const float r1 = draw();
        const float r2 = draw();
        const float r3 = draw();
        const float r4 = draw();
        // X and Y scatter evenly around the base velocity, by up to half the spread either way. Z
        // subtracts only 2048, so it leans to the positive side: with a spread of 8, a draw of 0
        // adds -0.5 and a draw of 32767 adds about 7.5.
        const Vector3 v(velocity.X + spread * (r1 - 16384.0f) / 32768.0f, velocity.Y + spread * (r2 - 16384.0f) / 32768.0f,
                        velocity.Z + spread * (r3 - 2048.0f) / 32768.0f);
        // The last draw lengthens the time by at most about 16.4, so pieces of one burst don't all
        // end together.
        m_runtime.SpawnSpark(object.Arena, at, v, time + r4 * kDebrisTimeStep);
    }
    return instruction.Next;
}

// The point and direction live in the runtime and outlast the instruction. Id 138 stores both, id
// 139 stores the point with a zero direction, and any other id reuses what was stored before.
std::int32_t ScriptVm::Shatter(ScriptObject& object, const Instruction& instruction) {
    if (instruction.Id == 138) {
        m_runtime.ShatterPointValue() = Vector3(OperandAt(instruction, 4).AsSingle(), OperandAt(instruction, 5).AsSingle(),
                                         OperandAt(instruction, 6).AsSingle());
        m_runtime.ShatterDirectionValue() = Vector3(OperandAt(instruction, 7).AsSingle(),
                                             OperandAt(instruction, 8).AsSingle(), OperandAt(instruction, 9).AsSingle());
    } else if (instruction.Id == 139) {
        m_runtime.ShatterPointValue() = Vector3(OperandAt(instruction, 4).AsSingle(), OperandAt(instruction, 5).AsSingle(),
                                         OperandAt(instruction, 6).AsSingle());
        m_runtime.ShatterDirectionValue() = Vector3();
    }
    const std::int32_t group = OperandAt(instruction, 0).AsInt32();
    // A group outside 1 to 255 shatters nothing, yet the point and direction stored above remain
    // for later instructions.
    if (group >= 1 && group <= 255) {
        m_runtime.ShatterGroup(object.Arena, group, OperandAt(instruction, 1).AsSingle(),
                               OperandAt(instruction, 2).AsSingle(), OperandAt(instruction, 3).AsSingle(),
                               m_runtime.ShatterPointValue(), m_runtime.ShatterDirectionValue());
    }
    // This must follow the ShatterGroup call, which has to see the zero direction of id 139.
    // Afterwards the zero is replaced, so that a later instruction reusing the stored direction
    // gets a unit vector along Z.
    if (m_runtime.ShatterDirectionValue() == Vector3()) {
        m_runtime.ShatterDirectionValue() = Vector3(0, 0, 1);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SetGroupHitFlags(ScriptObject& object, const Instruction& instruction) {
    const std::int32_t group = OperandAt(instruction, 0).AsInt32();
    const std::int32_t flags = OperandAt(instruction, 1).AsInt32();
    // The flags are stored whole, bit 0x80 included; that bit also changes the group's state at
    // once, so 0x85 both stores 0x85 and sets state 2.
    m_runtime.GroupHitFlags(object.Arena)[GroupSlot(group)] = flags;
    if ((static_cast<std::uint32_t>(flags) & kGroupHitShatters) != 0) {
        m_runtime.SetGroupState(object.Arena, group, kShatteredState);
    }
    return instruction.Next;
}

// Gives the groups around the one under the player the opposite state from the rest of the range.
// With first 1, last 10, below 1, above 2 and the player on group 5, groups 4 to 7 get state ^ 1
// and the others get state. The arena is the current one, not the object's.
std::int32_t ScriptVm::GroupStateNearPlayer(ScriptObject& /*object*/, const Instruction& instruction) {
    const std::int32_t state = OperandAt(instruction, 0).AsInt32();
    const std::int32_t first = OperandAt(instruction, 1).AsInt32();
    const std::int32_t last = OperandAt(instruction, 2).AsInt32();
    const std::int32_t below = OperandAt(instruction, 3).AsInt32();
    const std::int32_t above = OperandAt(instruction, 4).AsInt32();
    const std::int32_t g = m_runtime.GroupUnderPlayer();
    // While the player stands outside the range, all groups keep the state they had.
    if (first < 1 || g < first || g > last) {
        return instruction.Next;
    }
    const std::string arena = m_runtime.GetCurrentArena();
    for (std::int32_t i = first; i <= last; ++i) {
        m_runtime.SetGroupState(arena, i, i < g - below || i > g + above ? state : state ^ 1);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::WindZone(ScriptObject& object, const Instruction& instruction) {
    const OperandList& zone = OperandAt(instruction, 0).AsList();
    const bool on = ItemAt(zone, 0).AsInt32() != 0;
    // When the zone is switched off, the other list items aren't read and zeros are passed.
    m_runtime.ApplyWindZone(object.Arena, on, on ? ItemAt(zone, 1).AsSingle() : 0.0f,
                            on ? ItemAt(zone, 2).AsSingle() : 0.0f);
    return instruction.Next;
}

std::int32_t ScriptVm::ScreenFlash(ScriptObject& object, const Instruction& instruction) {
    const float level = ReadValue(object, OperandAt(instruction, 0));
    if (Yelt::Yelt* player = m_runtime.GetPlayer()) {
        // Ties round to even, as the HUD rounds.
        player->white_flash = std::max(player->white_flash, std::nearbyint(level));
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SetHurtFlash(ScriptObject& /*object*/, const Instruction& instruction) {
    Yelt::Yelt* player = m_runtime.GetPlayer();
    // A protected player keeps the current hurt flash, even if the operand would lower it.
    if (player && !(player->invulnerable > 0)) {
        const std::int32_t amount = OperandAt(instruction, 0).AsInt32();
        // An amount of 1 is raised to 5; other amounts are assigned as they are, so 0 ends a
        // running flash.
        player->hurt_flash = static_cast<float>(amount == 1 ? 5 : amount);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::SetInvulnerable(ScriptObject& /*object*/, const Instruction& instruction) {
    if (Yelt::Yelt* player = m_runtime.GetPlayer()) {
        const float time = OperandAt(instruction, 1).AsSingle();
        // A nonzero operand 0 extends the protection and zero replaces it: with 3 left and a time
        // of 5, the results are 8 and 5.
        player->invulnerable = OperandAt(instruction, 0).AsInt32() != 0 ? player->invulnerable + time : time;
    }
    return instruction.Next;
}

std::int32_t ScriptVm::CameraTrack(ScriptObject& object, const Instruction& instruction) {
    const OperandList& args = OperandAt(instruction, 0).AsList();
    // The second list item is optional and counts as 0 when absent.
    m_runtime.TrackCamera(object, ItemAt(args, 0).AsInt32(), args.size() >= 2 ? args[1].AsSingle() : 0.0f);
    return instruction.Next;
}

std::int32_t ScriptVm::BossBar(ScriptObject& object, const Instruction& instruction) {
    const OperandList& source = OperandAt(instruction, 0).AsList();
    std::int32_t shown = 0;
    std::int32_t maximum = 0;
    switch (ItemAt(source, 0).AsInt32()) {
    case 1: {
        const auto state = m_runtime.GetArenaState(object.Arena);
        const std::int32_t index = ItemAt(source, 1).AsInt32();
        // An index outside 0 to 3 reads variable 0.
        const float v = state->Variables[index >= 0 && index <= 3 ? static_cast<std::size_t>(index) : 0];
        const float full = ItemAt(source, 2).AsSingle();
        const float empty = ItemAt(source, 3).AsSingle();
        maximum = ItemAt(source, 4).AsInt32();
        // Maps the variable linearly from full to empty onto maximum to 0, whichever of the two is
        // larger. With full 0, empty 200, maximum 50 and a value of 50, this is 50 * 150 / 200 =
        // 37.5, shown as 38. If full equals empty the division gives an infinity or NaN, which
        // RoundSaturated turns into a valid integer.
        shown = RoundSaturated(static_cast<float>(maximum) * (empty - v) / (empty - full));
        break;
    }
    case 0:
        maximum = ItemAt(source, 2).AsInt32();
        // The counter counts upwards here: a maximum of 12 with a counter of 5 shows 7.
        shown = maximum - m_runtime.GroupCounters(object.Arena)[GroupSlot(ItemAt(source, 1).AsInt32())];
        break;
    default: return instruction.Next;
    }
    const Yelt::Yelt* player = m_runtime.GetPlayer();
    // The bar is requested only while the player is firing, and a value above the maximum is
    // capped to a full bar.
    if (maximum > 0 && player && player->firing) {
        m_runtime.ShowHealthBar(std::min(shown, maximum), maximum);
    }
    return instruction.Next;
}

std::int32_t ScriptVm::TeleportPlayerKeep(ScriptObject& object, const Instruction& instruction) {
    const OperandList& target = OperandAt(instruction, 0).AsList();
    const std::string& arena = Text(ItemAt(target, 0));
    // Position and yaw are read before the teleport, since both branches build the destination
    // from the old ones.
    const Vector3 position = m_runtime.GetPlayerPosition();
    const float yaw = m_runtime.GetPlayerYaw();
    if (!arena.empty()) {
        m_runtime.TeleportPlayer(arena, position, yaw);
    } else {
        // With no name in item 0, item 1 names the arena, the vector from item 2 on shifts the
        // position and item 5 turns the yaw. Otherwise the player keeps the same coordinates and
        // yaw in the new arena.
        m_runtime.TeleportPlayer(Text(ItemAt(target, 1)), position + Operand::Vector3At(target, 2),
                                 yaw + ItemAt(target, 5).AsSingle());
    }
    return StopScript(object);
}

} // namespace Qor::Game::Scripts
