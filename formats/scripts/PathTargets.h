#pragma once
// Finds the path-data blocks that the beta demo's scripts name, by walking all reachable code.

#include "formats/scripts/ScriptDecoder.h"

#include <cstdint>
#include <vector>

namespace Qor::Formats::Scripts {

// Every position named by a reachable beta follow-path instruction, each once, in the order the
// walk first reaches it. Entry points and targets outside the code are skipped.
std::vector<std::int32_t> FindPathTargets(const ScriptBytes& bytes, const std::vector<std::int32_t>& entryPoints);

} // namespace Qor::Formats::Scripts
