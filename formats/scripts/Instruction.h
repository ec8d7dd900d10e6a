#pragma once
// One decoded instruction, immutable once built and shared by the decoder's cache and the VM.

#include "formats/scripts/Operand.h"

#include <cstdint>
#include <optional>

namespace Qor::Formats::Scripts {

struct Instruction {
    std::int32_t Position = 0;
    // The opcode; in the beta dialect the dispatch id.
    std::int32_t Id = 0;
    OperandList Operands;
    std::int32_t Next = 0;
    std::optional<Scripts::Action> Action;
};

} // namespace Qor::Formats::Scripts
