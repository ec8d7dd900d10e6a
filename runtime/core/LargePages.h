#pragma once
// Large buffers backed by the processor's large pages where the system offers them: a fresh
// buffer of many megabytes otherwise takes one page fault per 4 KiB the first time it is written,
// which costs more than the copy that fills it.

#include <cstddef>

namespace Qor::LargePages {

// Buffers below this size are left alone.
inline constexpr std::size_t MinimumSize = std::size_t{4} << 20;

// Asks for large pages over the whole large pages inside the buffer, before it is first written.
// Only a hint: where the system has none, or the buffer is small, nothing changes.
void Advise(void* buffer, std::size_t size);

} // namespace Qor::LargePages
