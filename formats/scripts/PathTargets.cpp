/*
 * Walks beta script code depth first from the entry points and collects the positions named by
 * follow-path instructions. Each position popped from the stack is followed through its
 * fall-through successors, while branch targets are pushed for later.
 */
#include "formats/scripts/PathTargets.h"

#include "formats/scripts/BetaOpcodeTable.h"
#include "runtime/io/Bytes.h"

#include <algorithm>
#include <unordered_set>

namespace Qor::Formats::Scripts {
namespace {

constexpr std::uint8_t kBetaFollowPathOpcode = 2;

} // namespace

std::vector<std::int32_t> FindPathTargets(const ScriptBytes& bytes, const std::vector<std::int32_t>& entryPoints) {
    auto decoder = ScriptDecoder::CreateBeta(bytes);
    const std::vector<std::uint8_t>& code = *decoder->Bytes();
    std::vector<std::int32_t> stack(entryPoints.begin(), entryPoints.end());
    std::unordered_set<std::int32_t> visited;
    std::vector<std::int32_t> result;
    while (!stack.empty()) {
        std::int32_t p = stack.back();
        stack.pop_back();
        // Position 0 means no target. The visited set ends loops and stops a second pass over
        // shared code.
        while (p > 0 && static_cast<std::size_t>(p) < code.size() && visited.insert(p).second) {
            std::uint8_t opcode = code[static_cast<std::size_t>(p)];
            if (opcode == kBetaFollowPathOpcode) {
                std::uint32_t stored = Bytes::UInt32At(code, p + 1);
                if (stored != 0) {
                    // Stored references count from file position 4, so a stored 96 names position
                    // 100.
                    auto target = static_cast<std::int32_t>(stored + 4u);
                    // The linear search keeps the result in first-seen order without duplicates.
                    if (std::find(result.begin(), result.end(), target) == result.end()) {
                        result.push_back(target);
                    }
                }
            }
            InstructionPtr instruction = decoder->DecodeAt(p);
            if (!instruction) {
                break;
            }
            for (std::int32_t target : ScriptDecoder::GetCodeTargets(*instruction)) {
                stack.push_back(target);
            }
            // Tested after the targets are pushed, because a stop opcode ends the fall-through but
            // can still branch.
            if (IsBetaStopOpcode(opcode)) {
                break;
            }
            p = instruction->Next;
        }
    }
    return result;
}

} // namespace Qor::Formats::Scripts
