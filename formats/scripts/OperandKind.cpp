/*
 * Turns operand kind names into parsed kinds by looking them up in one name table. A plain name
 * gives a single id, and a name with the repeat prefix gives the id Repeat plus the ids of its
 * comma-separated group. Both paths go through SimpleKind, which throws for a name that has no
 * row.
 */
#include "formats/scripts/OperandKind.h"

#include "runtime/core/Exceptions.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace Qor::Formats::Scripts {
namespace {

constexpr std::string_view kRepeatPrefix = "repeat:";

// The stated size has to match the rows: a spare slot would pair an empty name with U8, and an
// empty group item would then be accepted. Repeat has no row, so a repeat inside a repeat is
// refused.
constexpr std::array<std::pair<std::string_view, KindId>, 43> kKindNames{{
    {"u8", KindId::U8}, {"s8", KindId::S8}, {"u16", KindId::U16}, {"s16", KindId::S16},
    {"u32", KindId::U32}, {"s32", KindId::S32}, {"f32", KindId::F32}, {"pstr", KindId::Pstr},
    {"code32", KindId::Code32}, {"data32", KindId::Data32}, {"action", KindId::Action},
    {"value", KindId::Value}, {"cond", KindId::Cond},
    {"op4_command_args", KindId::Op4CommandArgs}, {"op4_selector_args", KindId::Op4SelectorArgs},
    {"op2_origin", KindId::Op2Origin}, {"op164_params", KindId::Op164Params},
    {"op42_part", KindId::Op42Part}, {"op249_sound", KindId::Op249Sound},
    {"op250_type_name", KindId::Op250TypeName}, {"op250_box", KindId::Op250Box},
    {"op174_b", KindId::Op174B}, {"op175_b", KindId::Op175B}, {"op129_parts", KindId::Op129Parts},
    {"op132_position", KindId::Op132Position}, {"op89_position", KindId::Op89Position},
    {"op61_origin", KindId::Op61Origin}, {"op83_args", KindId::Op83Args},
    {"op159_position", KindId::Op159Position}, {"op189_args", KindId::Op189Args},
    {"op180_offset", KindId::Op180Offset}, {"op203_height", KindId::Op203Height},
    {"op224_params", KindId::Op224Params}, {"op242_params", KindId::Op242Params},
    {"op193_mode", KindId::Op193Mode}, {"op245_args", KindId::Op245Args},
    {"op248_args", KindId::Op248Args}, {"op172_position", KindId::Op172Position},
    {"op178_position", KindId::Op178Position}, {"op173_target", KindId::Op173Target},
    {"op181_source", KindId::Op181Source}, {"op228_type_name", KindId::Op228TypeName},
    {"op158_hit_target", KindId::Op158HitTarget},
}};

[[noreturn]] void ThrowUnknown(std::string_view name) {
    throw InvalidDataException(fmt::format("Unknown operand code {}", name));
}

// The whole name is passed along for the error text, so a bad item in a group reports the full
// kind name.
KindId SimpleKind(std::string_view name, std::string_view whole) {
    for (const auto& [text, id] : kKindNames) {
        if (text == name) {
            return id;
        }
    }
    ThrowUnknown(whole);
}

} // namespace

OperandKind ParseOperandKind(std::string_view name) {
    OperandKind kind;
    kind.Name = std::string(name);
    if (!name.starts_with(kRepeatPrefix)) {
        kind.Id = SimpleKind(name, name);
        return kind;
    }
    kind.Id = KindId::Repeat;
    std::string_view rest = name.substr(kRepeatPrefix.size());
    while (true) {
        std::size_t comma = rest.find(',');
        // For "repeat:u8,code32" the loop pushes U8, then Code32. Without a further comma,
        // substr(0, npos) takes all that is left. A trailing comma leaves an empty item, which
        // throws.
        kind.Group.push_back(SimpleKind(rest.substr(0, comma), name));
        if (comma == std::string_view::npos) {
            break;
        }
        rest = rest.substr(comma + 1);
    }
    return kind;
}

} // namespace Qor::Formats::Scripts
