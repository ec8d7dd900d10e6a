#pragma once
// Renderer resources named by dense int32 ids in creation order. Ids are released only from the
// top down, so a mark taken earlier separates what was made after it.

#include "runtime/Exceptions.h"

#include <cstdint>
#include <vector>

namespace Qor::Engine::Render {

// Counts of textures and vertex buffers at some moment; everything made later lies above it.
struct ResourceMark {
    std::int32_t TextureCount = 0;
    std::int32_t BufferCount = 0;

    friend constexpr bool operator==(const ResourceMark&, const ResourceMark&) = default;
};

template <typename T>
class ResourceList {
public:
    // Appends the resource and returns its id.
    std::int32_t Add(T resource) {
        Items.push_back(resource);
        return Count() - 1;
    }

    std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }

    // The resource of an id; the standard out-of-range exception for ids that do not exist.
    const T& At(std::int32_t id) const {
        if (id < 0 || id >= Count()) {
            ThrowOutOfRange();
        }
        return Items[static_cast<std::size_t>(id)];
    }

    // Hands every resource with an id at or above mark to release(id, resource), from the last
    // down, and removes it.
    template <typename Release>
    void ReleaseSince(std::int32_t mark, Release&& release) {
        if (mark < 0) {
            mark = 0;
        }
        while (Count() > mark) {
            std::int32_t id = Count() - 1;
            T resource = Items.back();
            Items.pop_back();
            release(id, resource);
        }
    }

private:
    std::vector<T> Items;
};

} // namespace Qor::Engine::Render
