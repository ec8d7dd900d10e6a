/*
 * Tracks, per dynamic buffer, a transfer buffer and how many of its bytes await copying. A writer
 * calls BeginWrite, fills the transfer buffer, then calls SetPending; TakePending later hands over
 * the waiting copies. No SDL function is called here, so mapping and releasing stay with the
 * caller.
 */
#include "engine/render/BufferUploads.h"

#include "runtime/Exceptions.h"

#include <stdexcept>

namespace Qor::Engine::Render {

void BufferUploads::Add(std::int32_t buffer, SDL_GPUTransferBuffer* transfer, std::uint32_t capacityBytes) {
    // Adding a buffer again replaces its entry and clears its pending count.
    Entries[buffer] = {transfer, capacityBytes, 0};
}

const BufferUploads::Entry& BufferUploads::Find(std::int32_t buffer) const {
    auto found = Entries.find(buffer);
    if (found == Entries.end()) {
        throw std::out_of_range(Messages::KeyNotFound);
    }
    return found->second;
}

BufferUploads::Entry& BufferUploads::FindEntry(std::int32_t buffer) {
    return const_cast<Entry&>(static_cast<const BufferUploads*>(this)->Find(buffer));
}

SDL_GPUTransferBuffer* BufferUploads::BeginWrite(std::int32_t buffer, std::uint64_t bytes) const {
    const Entry& entry = Find(buffer);
    // The count is compared in 64 bits; cut to 32 bits, 2^32 + 16 would pass as 16.
    if (bytes > entry.CapacityBytes) {
        ThrowOutOfRange();
    }
    return entry.Transfer;
}

void BufferUploads::SetPending(std::int32_t buffer, std::uint32_t bytes) {
    Entry& entry = FindEntry(buffer);
    if (bytes > entry.CapacityBytes) {
        ThrowOutOfRange();
    }
    entry.PendingBytes = bytes;
}

std::vector<BufferUploads::Pending> BufferUploads::TakePending() {
    std::vector<Pending> pending;
    for (auto& [buffer, entry] : Entries) {
        if (entry.PendingBytes > 0) {
            pending.push_back({buffer, entry.Transfer, entry.PendingBytes});
            // Reset so that the next call does not hand over the same bytes again.
            entry.PendingBytes = 0;
        }
    }
    return pending;
}

SDL_GPUTransferBuffer* BufferUploads::Remove(std::int32_t buffer) {
    auto found = Entries.find(buffer);
    if (found == Entries.end()) {
        return nullptr;
    }
    // Read before the erase, which destroys the entry along with any pending count.
    SDL_GPUTransferBuffer* transfer = found->second.Transfer;
    Entries.erase(found);
    return transfer;
}

} // namespace Qor::Engine::Render
