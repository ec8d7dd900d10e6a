#pragma once
// The 1996 beta demo's opcode table: operand layouts and the dispatch id each opcode runs as.

#include "formats/scripts/OperandKind.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Qor::Formats::Scripts {

// Dispatch ids of the beta-only instructions.
inline constexpr std::int32_t kBetaIgnore = 300;
inline constexpr std::int32_t kBetaFollowPath = 302;
inline constexpr std::int32_t kBetaIfNever = 305;
inline constexpr std::int32_t kBetaIfAlarmKilled = 328;
inline constexpr std::int32_t kBetaFireBolt = 361;

struct BetaOpcode {
    std::vector<std::string> Kinds;
    std::int32_t DispatchId = 0;
    std::vector<OperandKind> Layout;
};

// The table opcodes (not the special opcodes 2, 4, 61 nor 255): 90 entries.
const std::map<std::int32_t, BetaOpcode>& BetaOpcodes();
// Beta opcodes after which control never falls through: 255, 9, 12, 241.
const std::vector<std::int32_t>& BetaStopOpcodes();
bool IsBetaStopOpcode(std::int32_t opcode);

} // namespace Qor::Formats::Scripts
