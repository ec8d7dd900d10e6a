#pragma once
// A hash set of object pointers that keeps its storage when it is cleared: the runtime empties
// and refills one every tick, so a steady tick inserts without allocating. Open addressing with
// linear probing over a power-of-two table; the null pointer marks a free slot and is never a
// member.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qor::Game::Scripts {

template <class T>
class ObjectSet {
public:
    // Adds the pointer; false when it was already there (or is null).
    bool insert(const T* item) {
        if (item == nullptr) {
            return false;
        }
        if (2 * (m_size + 1) > m_slots.size()) {
            Grow();
        }
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = SlotOf(item); ; i = (i + 1) & mask) {
            if (m_slots[i] == item) {
                return false;
            }
            if (m_slots[i] == nullptr) {
                m_slots[i] = item;
                ++m_size;
                return true;
            }
        }
    }

    bool contains(const T* item) const {
        if (item == nullptr || m_size == 0) {
            return false;
        }
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = SlotOf(item); m_slots[i] != nullptr; i = (i + 1) & mask) {
            if (m_slots[i] == item) {
                return true;
            }
        }
        return false;
    }

    // Empties the set; the table stays.
    void clear() {
        if (m_size != 0) {
            std::fill(m_slots.begin(), m_slots.end(), nullptr);
            m_size = 0;
        }
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    static constexpr std::size_t kFirstSlots = 64;

    std::size_t SlotOf(const T* item) const {
        // Fibonacci hashing of the address; its low bits are alignment zeros.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }

    void Grow() {
        std::vector<const T*> old = std::move(m_slots);
        m_slots.assign(old.empty() ? kFirstSlots : 2 * old.size(), nullptr);
        m_size = 0;
        for (const T* item : old) {
            if (item != nullptr) {
                insert(item);
            }
        }
    }

    std::vector<const T*> m_slots;
    std::size_t m_size = 0;
};

} // namespace Qor::Game::Scripts
