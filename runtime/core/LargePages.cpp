#include "runtime/core/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace Qor {

void LargePages::Advise(void* buffer, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t LargePage = std::uintptr_t{2} << 20;
    if (buffer == nullptr || size < MinimumSize) {
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (start + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t last = (start + size) & ~(LargePage - 1);
    if (last > first) {
        // A refusal (no large pages configured) leaves the buffer as it was, which is fine.
        static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
    }
#else
    static_cast<void>(buffer);
    static_cast<void>(size);
#endif
}

} // namespace Qor
