#pragma once
// Counts the heap allocations of a benchmark program. A program opts in by including this header
// in its one source file: the header replaces the global operator new and delete (every form,
// so that sanitizer builds never pair one allocator's new with another's delete) with forms over
// malloc and free that count each allocation.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace Qor::Bench {

inline std::atomic<std::int64_t> g_allocations{0};

// The allocations made by every thread since the program started.
inline std::int64_t AllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}

namespace AllocationHook {

inline void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

inline void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    void* memory = nullptr;
    return ::posix_memalign(&memory, align < sizeof(void*) ? sizeof(void*) : align, size == 0 ? 1 : size) == 0
               ? memory
               : nullptr;
}

inline void* OrThrow(void* memory) {
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace AllocationHook
} // namespace Qor::Bench

// NOLINTBEGIN: the replaceable global allocation functions.
void* operator new(std::size_t size) { return Qor::Bench::AllocationHook::OrThrow(Qor::Bench::AllocationHook::Allocate(size)); }
void* operator new[](std::size_t size) { return Qor::Bench::AllocationHook::OrThrow(Qor::Bench::AllocationHook::Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Qor::Bench::AllocationHook::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Qor::Bench::AllocationHook::Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Qor::Bench::AllocationHook::OrThrow(Qor::Bench::AllocationHook::AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return Qor::Bench::AllocationHook::OrThrow(Qor::Bench::AllocationHook::AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Qor::Bench::AllocationHook::AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Qor::Bench::AllocationHook::AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
// NOLINTEND
