#pragma once
// Operand kinds of the script byte code, parsed once from their names.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Formats::Scripts {

enum class KindId : std::uint8_t {
    U8, S8, U16, S16, U32, S32, F32, Pstr, Code32, Data32, Action, Value, Cond, Repeat,
    Op4CommandArgs, Op4SelectorArgs, Op2Origin, Op164Params, Op42Part, Op249Sound, Op250TypeName,
    Op250Box, Op174B, Op175B, Op129Parts, Op132Position, Op89Position, Op61Origin, Op83Args,
    Op159Position, Op189Args, Op180Offset, Op203Height, Op224Params, Op242Params, Op193Mode,
    Op245Args, Op248Args, Op172Position, Op178Position, Op173Target, Op181Source, Op228TypeName,
    Op158HitTarget,
};

struct OperandKind {
    KindId Id = KindId::U8;
    // The kinds of one group of a "repeat:" kind.
    std::vector<KindId> Group;
    std::string Name;
};

// Parses a kind name; throws InvalidDataException "Unknown operand code {}" for an unknown one.
OperandKind ParseOperandKind(std::string_view name);

} // namespace Qor::Formats::Scripts
