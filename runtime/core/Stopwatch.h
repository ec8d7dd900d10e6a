#pragma once
// The monotonic clock (CLOCK_MONOTONIC) in nanoseconds and seconds; its zero point is arbitrary.

#include <cstdint>

namespace Qor {

class Stopwatch {
public:
    static std::int64_t GetTimestamp();
    static double GetSeconds();
};

} // namespace Qor
