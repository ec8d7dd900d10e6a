#pragma once
// The release dialect's opcode tables: operand layouts, names and the opcodes that never fall through.

#include "formats/scripts/OperandKind.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Qor::Formats::Scripts {

inline constexpr std::int32_t kEndFrame = 255;

// Opcode to its operand kind names, in operand order (250 entries).
const std::map<std::int32_t, std::vector<std::string>>& OperandKinds();
// Opcode to its name (the 250 opcodes and 255).
const std::map<std::int32_t, std::string>& OpcodeNames();
// Opcodes after which control never falls through.
const std::set<std::int32_t>& StopOpcodes();
bool IsStopOpcode(std::int32_t opcode);

// The parsed layout of an opcode, or null when the release dialect has no such opcode.
const std::vector<OperandKind>* ReleaseLayout(std::int32_t opcode);

} // namespace Qor::Formats::Scripts
