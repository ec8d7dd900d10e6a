#pragma once
// The upload side of the dynamic vertex buffers: one transfer buffer of the buffer's full size
// per buffer, and the bytes written into it that the next frame copies to the GPU.

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Qor::Engine::Render {

class BufferUploads {
public:
    struct Entry {
        SDL_GPUTransferBuffer* Transfer = nullptr;
        std::uint32_t CapacityBytes = 0;
        std::uint32_t PendingBytes = 0;
    };

    struct Pending {
        std::int32_t Buffer = 0;
        SDL_GPUTransferBuffer* Transfer = nullptr;
        std::uint32_t Bytes = 0;
    };

    void Add(std::int32_t buffer, SDL_GPUTransferBuffer* transfer, std::uint32_t capacityBytes);

    // The entry of a buffer; the standard out-of-range exception ("The given key was not present
    // in the dictionary.") for a buffer without one, such as a mesh.
    const Entry& Find(std::int32_t buffer) const;
    bool Contains(std::int32_t buffer) const { return Entries.contains(buffer); }

    // Checks that bytes fit the buffer (the out-of-range exception otherwise, before anything
    // is written) and returns its transfer buffer.
    SDL_GPUTransferBuffer* BeginWrite(std::int32_t buffer, std::uint64_t bytes) const;
    // Records the bytes written by BeginWrite's caller; a later write replaces them.
    void SetPending(std::int32_t buffer, std::uint32_t bytes);

    // Every entry with pending bytes, in ascending buffer order; their pending bytes become 0.
    std::vector<Pending> TakePending();

    // Removes the entry and returns its transfer buffer (none when there was no entry).
    SDL_GPUTransferBuffer* Remove(std::int32_t buffer);

    const std::map<std::int32_t, Entry>& All() const { return Entries; }
    void Clear() { Entries.clear(); }

private:
    Entry& FindEntry(std::int32_t buffer);

    std::map<std::int32_t, Entry> Entries;
};

} // namespace Qor::Engine::Render
