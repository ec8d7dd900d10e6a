#pragma once
// The memory the process occupies now.

#include <cstdint>

namespace Qor::Engine::Diagnostics {

// The resident memory of the process in bytes (VmRSS of /proc/self/status); 0 when it cannot be
// read.
std::int64_t WorkingSet();

// The bytes of the VmRSS line in the text of a process status file; 0 without a readable one.
std::int64_t ResidentBytesOf(const char* status);

} // namespace Qor::Engine::Diagnostics
