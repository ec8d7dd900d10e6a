/*
 * Hands out heap blocks and keeps returned ones for reuse. An allocation first searches the kept
 * blocks for an exact match of size and alignment, and goes to the heap only when there is none. A
 * mutex guards the list and its byte count, which change together.
 */
#include "formats/scripts/RecycledBlocks.h"

#include "runtime/core/LargePages.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace Qor::Formats::Scripts {
namespace {

class Recycler final : public std::pmr::memory_resource {
    struct Block {
        void* Memory;
        std::size_t Size;
        std::size_t Alignment;
    };
    // Limits the idle blocks only, not the memory in use.
    static constexpr std::size_t KeptBytesLimit = std::size_t{64} << 20;

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // The latest blocks first: a store or cache gives back many blocks of one size.
            for (std::size_t i = m_kept.size(); i-- > 0;) {
                if (m_kept[i].Size == bytes && m_kept[i].Alignment == alignment) {
                    void* memory = m_kept[i].Memory;
                    m_keptBytes -= bytes;
                    // The last entry fills the gap, so a removal shifts nothing.
                    m_kept[i] = m_kept.back();
                    m_kept.pop_back();
                    return memory;
                }
            }
        }
        // Done after the lock is released, so other threads do not wait for the heap.
        void* memory = ::operator new(bytes, std::align_val_t(alignment));
        LargePages::Advise(memory, bytes);
        return memory;
    }

    void do_deallocate(void* memory, std::size_t bytes, std::size_t alignment) override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // With 60 MiB kept, a 4 MiB block still fits, while a 5 MiB block is freed.
            if (m_keptBytes + bytes <= KeptBytesLimit) {
                try {
                    m_kept.push_back({memory, bytes, alignment});
                    // Counted after push_back, so that a failed push leaves the total unchanged.
                    m_keptBytes += bytes;
                    return;
                } catch (const std::bad_alloc&) {
                    // Not kept: freed below.
                }
            }
        }
        ::operator delete(memory, bytes, std::align_val_t(alignment));
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::mutex m_lock;
    std::vector<Block> m_kept;
    std::size_t m_keptBytes = 0;
};

} // namespace

std::pmr::memory_resource* RecycledBlocks() {
    // Never destroyed, so that a decoder released while the program ends still finds it.
    static Recycler* const recycler = new Recycler();
    return recycler;
}

} // namespace Qor::Formats::Scripts
