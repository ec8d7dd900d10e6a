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
#include <iterator>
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

// Cached instructions in the order they were added, in blocks of a fixed size: an entry is found
// by its number with a shift and a mask, and never moves.
class CachedInstructionList {
public:
    static constexpr int BlockBits = 10;
    static constexpr std::size_t BlockSize = std::size_t{1} << BlockBits;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CachedInstruction;
        using difference_type = std::ptrdiff_t;
        using pointer = const CachedInstruction*;
        using reference = const CachedInstruction&;

        Iterator() = default;
        Iterator(const CachedInstructionList* list, std::size_t index) : m_list(list), m_index(index) {}
        reference operator*() const { return (*m_list)[m_index]; }
        pointer operator->() const { return &(*m_list)[m_index]; }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++m_index;
            return before;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        const CachedInstructionList* m_list = nullptr;
        std::size_t m_index = 0;
    };

    // Blocks come from the given memory, which must outlive the list.
    explicit CachedInstructionList(std::pmr::memory_resource* memory) : m_memory(memory), m_blocks(memory) {}
    // Bytes of the blocks and of the list of blocks.
    std::size_t CapacityBytes() const {
        return m_blocks.size() * BlockSize * sizeof(CachedInstruction) + m_blocks.capacity() * sizeof(CachedInstruction*);
    }
    ~CachedInstructionList();
    CachedInstructionList(const CachedInstructionList&) = delete;
    CachedInstructionList& operator=(const CachedInstructionList&) = delete;

    const CachedInstruction& operator[](std::size_t index) const {
        return m_blocks[index >> BlockBits][index & (BlockSize - 1)];
    }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, m_size}; }

    const CachedInstruction& push_back(CachedInstruction entry);

private:
    std::pmr::memory_resource* m_memory;
    std::pmr::vector<CachedInstruction*> m_blocks;
    std::size_t m_size = 0;
};

class InstructionCache {
public:
    using List = CachedInstructionList;

    // A cache for the positions from 0 below range.
    explicit InstructionCache(std::size_t range = 0);
    InstructionCache(const InstructionCache&) = delete;
    InstructionCache& operator=(const InstructionCache&) = delete;

    // The entry of a decoded position, or null when the position was never stored (as no
    // negative position ever is).
    const CachedInstruction* Find(std::int32_t position) const {
        if (m_slots.empty() || position < 0) {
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

    List m_entries;
    std::pmr::vector<Slot> m_slots;
    std::size_t m_range;
    std::size_t m_mask = 0;
    std::uint64_t m_scale = 0; // slots per position, times 2^32
};

} // namespace Qor::Formats::Scripts
