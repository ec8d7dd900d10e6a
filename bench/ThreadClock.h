#pragma once
// The calling thread's CPU time, for benchmarks that report the CPU share of each stage of a
// frame apart from the time spent waiting on the GPU.

#include <ctime>

namespace Qor::Bench {

// The CPU seconds the calling thread has used.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace Qor::Bench
