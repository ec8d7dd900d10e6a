#pragma once
// The script decoder's cache: every decoded position with its instruction (null where nothing
// decodes), listed in the order the positions were first decoded, and found by position through a
// small open-addressing table of the decoded positions only. The table keeps the order of the
// positions (a position's first slot grows with it), so that decoding a script front to back walks
// the table front to back too. Entries never leave the cache, and a reference to an entry's
// instruction stays valid while the cache lives.

#include "formats/scripts/Instruction.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <vector>

namespace Qor::Formats::Scripts {

// A decoded instruction, shared by the decoder's cache and the virtual machine.
using InstructionPtr = std::shared_ptr<const Instruction>;

struct CachedInstruction {
    std::int32_t Position = 0;
    InstructionPtr Instruction; // null: nothing decodes at the position
};

class InstructionCache {
public:
    using List = std::pmr::deque<CachedInstruction>;

    // A cache for the positions from 0 below range.
    explicit InstructionCache(std::size_t range = 0);
    InstructionCache(const InstructionCache&) = delete;
    InstructionCache& operator=(const InstructionCache&) = delete;

    // The entry of a decoded position, or null when the position was never stored.
    const CachedInstruction* Find(std::int32_t position) const {
        if (m_slots.empty()) {
            return nullptr;
        }
        for (std::size_t slot = Home(position);; slot = (slot + 1) & m_mask) {
            const Slot& s = m_slots[slot];
            if (s.Position == position) {
                return &m_entries[s.Entry];
            }
            if (s.Position == EmptySlot) {
                return nullptr;
            }
        }
    }

    // Stores the instruction of a position not stored before (never negative); returns the
    // stored pointer.
    const InstructionPtr& Add(std::int32_t position, InstructionPtr instruction);

    // The entries in the order they were added.
    const List& Entries() const { return m_entries; }
    std::size_t Size() const { return m_entries.size(); }
    // Bytes taken by the look-up table and the entry list; the instructions are not counted.
    std::size_t FootprintBytes() const;

private:
    struct Slot {
        std::int32_t Position;
        std::uint32_t Entry;
    };
    static constexpr std::int32_t EmptySlot = -1;

    // Positions outside the range land anywhere in the table, which finds them missing.
    std::size_t Home(std::int32_t position) const {
        return static_cast<std::size_t>((std::uint64_t{static_cast<std::uint32_t>(position)} * m_scale) >> 32) & m_mask;
    }
    void Place(std::int32_t position, std::uint32_t entry);
    void Grow();

    // The entries' memory, released whole with the cache.
    std::pmr::monotonic_buffer_resource m_entryMemory;
    List m_entries;
    std::pmr::vector<Slot> m_slots;
    std::size_t m_range;
    std::size_t m_mask = 0;
    std::uint64_t m_scale = 0; // slots per position, times 2^32
};

} // namespace Qor::Formats::Scripts
