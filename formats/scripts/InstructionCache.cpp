/*
 * Stores entries in fixed blocks and finds them through a table of slots that refer to entries by
 * number. Add makes room in the table, appends the entry, then records its number in a slot. Since
 * the slots hold only positions and numbers, Grow can discard them and rebuild the table from the
 * list while references to entries stay valid.
 */
#include "formats/scripts/InstructionCache.h"

#include "formats/scripts/RecycledBlocks.h"

#include <algorithm>
#include <new>

namespace Qor::Formats::Scripts {
namespace {

constexpr std::size_t SmallestTable = 1024;
// Script bytes per slot of a new table: instructions are several bytes long on average.
constexpr std::size_t BytesPerSlot = 8;

} // namespace

CachedInstructionList::~CachedInstructionList() {
    // The blocks are raw memory, so the entries must be destroyed by hand before it is given back.
    for (std::size_t i = 0; i < m_size; ++i) {
        (*this)[i].~CachedInstruction();
    }
    for (CachedInstruction* block : m_blocks) {
        m_memory->deallocate(block, BlockSize * sizeof(CachedInstruction), alignof(CachedInstruction));
    }
}

const CachedInstruction& CachedInstructionList::push_back(CachedInstruction entry) {
    const std::size_t offset = m_size & (BlockSize - 1);
    if (offset == 0) {
        void* block = m_memory->allocate(BlockSize * sizeof(CachedInstruction), alignof(CachedInstruction));
        m_blocks.push_back(static_cast<CachedInstruction*>(block));
    }
    CachedInstruction* placed = new (m_blocks.back() + offset) CachedInstruction(std::move(entry));
    ++m_size;
    return *placed;
}

InstructionCache::InstructionCache(std::size_t range)
    : m_entries(RecycledBlocks()), m_slots(RecycledBlocks()), m_range(range) {}

const InstructionPtr& InstructionCache::Add(std::int32_t position, InstructionPtr instruction) {
    // At most three quarters of the slots are used, which keeps the probes short.
    if (4 * (m_entries.size() + 1) > 3 * m_slots.size()) {
        // Must come before the append: Grow places every listed entry, so the new one would
        // otherwise be placed twice. With 1024 slots, the 769th entry triggers it.
        Grow();
    }
    const CachedInstruction& added = m_entries.push_back({position, std::move(instruction)});
    Place(position, static_cast<std::uint32_t>(m_entries.size() - 1));
    return added.Instruction;
}

void InstructionCache::Place(std::int32_t position, std::uint32_t entry) {
    std::size_t slot = Home(position);
    // Ends because Add keeps a quarter of the slots empty.
    while (m_slots[slot].Position != EmptySlot) {
        slot = (slot + 1) & m_mask;
    }
    m_slots[slot] = {position, entry};
}

void InstructionCache::Grow() {
    std::size_t count = SmallestTable;
    while (count < (m_slots.empty() ? m_range / BytesPerSlot : 2 * m_slots.size())) {
        count *= 2;
    }
    m_slots.assign(count, Slot{EmptySlot, 0});
    m_mask = count - 1;
    // Spreads the range over the table: range 100000 gives 16384 slots, so position 50000 starts
    // near slot 8192.
    m_scale = (std::uint64_t{count} << 32) / std::max<std::uint64_t>(m_range, 1);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Place(m_entries[i].Position, static_cast<std::uint32_t>(i));
    }
}

std::size_t InstructionCache::FootprintBytes() const {
    return m_slots.capacity() * sizeof(Slot) + m_entries.CapacityBytes();
}

} // namespace Qor::Formats::Scripts
