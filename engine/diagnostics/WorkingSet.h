#pragma once
// The memory the process occupies now.

#include <cstdint>

namespace Qor::Engine::Diagnostics {

// The resident memory of the process in bytes (the resident pages of /proc/self/statm, the figure
// the status file calls VmRSS); 0 when it cannot be read. Allocates nothing.
std::int64_t WorkingSet();

// The resident bytes in the text of a process statm file: its second number, in pages of the given
// size; 0 without a readable one or when the bytes would not fit.
std::int64_t ResidentBytesOf(const char* statm, std::int64_t pageSize);

} // namespace Qor::Engine::Diagnostics
