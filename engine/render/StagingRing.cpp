/*
 * Pure arithmetic for placing uploads and growing the shared area; the caller keeps the offset and
 * does the flushing.
 */
#include "engine/render/StagingRing.h"

#include <algorithm>

namespace Qor::Engine::Render::Staging {

Placement Place(std::uint32_t stagingOffset, std::size_t size) {
    if (size > RingSize) {
        // The ring's offset is handed back unchanged.
        return {false, true, false, 0, stagingOffset};
    }
    // Rounds up, so 700 becomes 1024; 64 bits keep the sums from wrapping.
    std::uint64_t offset = (static_cast<std::uint64_t>(stagingOffset) + Alignment - 1) / Alignment * Alignment;
    Placement placement;
    if (offset + size > RingSize) {
        placement.FlushFirst = true;
        offset = 0;
    }
    placement.Cycle = offset == 0;
    placement.Offset = static_cast<std::uint32_t>(offset);
    placement.NextOffset = static_cast<std::uint32_t>(offset + size);
    return placement;
}

std::uint32_t SharedAreaCapacity(std::uint32_t oldCapacity, std::uint32_t size) {
    if (oldCapacity >= size) {
        return oldCapacity;
    }
    // The max also covers an old capacity of 0.
    return std::max<std::uint32_t>(oldCapacity * 2, size);
}

} // namespace Qor::Engine::Render::Staging
