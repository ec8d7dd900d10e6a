#pragma once
// The arithmetic of the 4 MiB staging ring that every texture and mesh upload between frames
// goes through: 512-byte aligned offsets, a flush when the ring is full, and a buffer of its own
// for anything larger than the ring. The shared upload area of the array uploads grows by
// doubling.

#include <cstddef>
#include <cstdint>

namespace Qor::Engine::Render::Staging {

inline constexpr std::uint32_t RingSize = 4194304;
inline constexpr std::uint32_t Alignment = 512;

struct Placement {
    bool FlushFirst = false; // the open batch must be flushed before these bytes go in
    bool OneOff = false;     // the bytes get a transfer buffer of their own
    bool Cycle = false;      // map the ring with cycling (the ring starts over)
    std::uint32_t Offset = 0;     // where the bytes go in the ring (0 for a one-off buffer)
    std::uint32_t NextOffset = 0; // the ring's used bytes afterwards

    friend constexpr bool operator==(const Placement&, const Placement&) = default;
};

// Where size bytes go when the open batch has used stagingOffset bytes of the ring.
Placement Place(std::uint32_t stagingOffset, std::size_t size);

// Capacity of the shared upload area for a request of size bytes (at most RingSize): the old
// capacity when it suffices, else max(2 x old capacity, size).
std::uint32_t SharedAreaCapacity(std::uint32_t oldCapacity, std::uint32_t size);

} // namespace Qor::Engine::Render::Staging
