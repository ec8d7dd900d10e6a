#pragma once
// Turns positions in a level's script bytes into decoded instructions, each position decoded once.
// Mode 0 reads the release dialect, mode 1 the 1996 beta demo's dialect.

#include "formats/scripts/Instruction.h"
#include "formats/scripts/InstructionCache.h"
#include "formats/scripts/OperandKind.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Formats {
class Cmi;
}

namespace Qor::Formats::Scripts {

using ScriptBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class InstructionStore;

class ScriptDecoder {
public:
    static constexpr std::int32_t ReleaseMode = 0;
    static constexpr std::int32_t BetaMode = 1;

    explicit ScriptDecoder(ScriptBytes bytes);
    ScriptDecoder(ScriptBytes bytes, std::int32_t mode, std::unordered_map<std::int32_t, std::int32_t> betaEntries);

    // A decoder for a script container of the given layout (0 release, 1 beta), whose beta path
    // blocks were moved as the path map says.
    static std::shared_ptr<ScriptDecoder> Create(ScriptBytes bytes, std::int32_t layout,
                                                 const std::unordered_map<std::int32_t, std::int32_t>& pathMap);
    // The decoder of a level's script container: its bytes, its layout's dialect and, for the
    // beta layout, its converted path positions.
    static std::shared_ptr<ScriptDecoder> Create(const Cmi& cmi);
    static std::shared_ptr<ScriptDecoder> CreateBeta(ScriptBytes bytes);

    // The instruction at a position, or null when no known opcode stands there.
    // The reference stays valid while the decoder lives. Release instructions share the
    // decoder's bulk storage, which lives on while any of them is held.
    const InstructionPtr& DecodeAt(std::int32_t position) {
        // A negative position lies outside the bytes in both dialects, as does a position past
        // their end; it never reaches the cache.
        if (position < 0) {
            ThrowVectorRange();
        }
        if (const CachedInstruction* cached = m_cache.Find(position)) {
            return cached->Instruction;
        }
        return DecodeUncached(position);
    }
    // Decodes all code reachable from the entries (release only); returns the positions visited.
    std::int32_t DecodeReachable(const std::vector<std::int32_t>& entries);
    // The code positions an instruction can pass control to.
    static std::vector<std::int32_t> GetCodeTargets(const Instruction& instruction);

    // Reads one operand of the named kind at the read position.
    Operand Read(const std::string& kind, const OperandList& operands);

    // Beta dialect.
    InstructionPtr DecodeBetaAt(std::int32_t position);
    std::optional<std::int32_t> ReadBetaSpecial(std::int32_t opcode, OperandList& operands);
    Operand ReadBetaOperand(const std::string& kind, const OperandList& operands);
    Scripts::Action ReadBetaAction();
    std::string ReadBetaString();
    static OperandList ConvertBetaOperands(std::int32_t opcode, OperandList operands);

    std::int32_t Mode() const { return m_mode; }
    std::int32_t Position() const { return m_position; }
    const ScriptBytes& Bytes() const { return m_bytes; }
    std::size_t CacheSize() const { return m_cache.Size(); }
    // Every decoded position with its instruction (null where nothing decodes), in the order the
    // positions were first decoded.
    const InstructionCache::List& CachedInstructions() const { return m_cache.Entries(); }
    // Bytes the cache takes besides the instructions themselves.
    std::size_t CacheFootprintBytes() const { return m_cache.FootprintBytes(); }
    const std::unordered_map<std::int32_t, std::int32_t>& BetaEntries() const { return m_betaEntries; }

private:
    std::span<const std::uint8_t> Span() const { return *m_bytes; }

    const InstructionPtr& DecodeUncached(std::int32_t position);
    InstructionPtr DecodeRelease(std::int32_t position);
    Operand ReadKind(const OperandKind& kind, const OperandList& operands);
    Operand ReadSimple(KindId kind);
    Operand ReadCompound(KindId kind, const OperandList& operands);
    Operand ReadRepeat(const std::vector<KindId>& group);
    Operand ReadBetaKind(const OperandKind& kind, const OperandList& operands);

    std::int32_t ReadByte();
    std::int32_t ReadCode();
    std::int32_t ReadInt32();
    float ReadSingle();
    void ReadSingles(int count, OperandList& into);
    std::string ReadPstr();
    Scripts::Action ReadAction();
    Operand ReadValue(std::int32_t scope);
    Operand ReadValue() { return ReadValue(ReadByte()); }

    static void AppendCodeTargets(const Instruction& instruction, std::vector<std::int32_t>& targets);
    // An empty list for an operand, in the storage of the instruction being decoded.
    OperandList NewList(std::size_t capacity) const;

    ScriptBytes m_bytes;
    // Declared before the cache, which holds pointers into it, so that it is released last.
    std::shared_ptr<InstructionStore> m_store;
    InstructionCache m_cache;
    // Where operand lists are made: the store while a release instruction is decoded, else the heap.
    std::pmr::memory_resource* m_lists = std::pmr::get_default_resource();
    // The store of the release instruction being decoded, else null.
    InstructionStore* m_decodingStore = nullptr;
    std::int32_t m_position = 0;
    std::optional<Scripts::Action> m_lastAction;
    std::int32_t m_mode = ReleaseMode;
    std::unordered_map<std::int32_t, std::int32_t> m_betaEntries;
};

} // namespace Qor::Formats::Scripts
