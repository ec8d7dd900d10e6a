#pragma once
// The memory of the script decoder's large buffers (its instruction storage, its cache table, the
// visited positions of a walk): heap blocks, put on large pages where they are large. Blocks given
// back are kept, up to 64 MiB, for the next request of the same size and alignment, so that a
// level's decoder starts in the memory of the last one instead of faulting in fresh pages.

#include <memory_resource>

namespace Qor::Formats::Scripts {

// One resource for the whole program, safe to use from any thread and never destroyed.
std::pmr::memory_resource* RecycledBlocks();

} // namespace Qor::Formats::Scripts
