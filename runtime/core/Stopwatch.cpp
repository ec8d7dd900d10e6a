/*
 * Reads the monotonic clock as one signed 64-bit count of nanoseconds and derives the seconds from
 * it.
 */
#include "runtime/core/Stopwatch.h"

#include <time.h>

namespace Qor {

namespace {
constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
}

std::int64_t Stopwatch::GetTimestamp() {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 5 ns give 2,000,000,005.
    return static_cast<std::int64_t>(now.tv_sec) * NanosecondsPerSecond + now.tv_nsec;
}

double Stopwatch::GetSeconds() {
    return static_cast<double>(GetTimestamp()) / 1e9;
}

} // namespace Qor
