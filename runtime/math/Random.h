#pragma once
// The seeded pseudo-random generator: a subtractive generator over a table of 55 integers in the
// manner of Knuth. A given seed yields the same sequence on every machine, since seeding and
// the integer samples use only 32-bit integer arithmetic.

#include <array>
#include <cstdint>

namespace Qor {

class Random {
public:
    // Seeded from the monotonic clock.
    Random();
    explicit Random(std::int32_t seed);

    // In [0, 2147483647).
    std::int32_t Next();
    // (int)(NextDouble() x max): in [0, max), or in (max, 0] for a negative max.
    std::int32_t Next(std::int32_t max);
    // In [min, max); for max < min the result lies in (max, min].
    std::int32_t Next(std::int32_t min, std::int32_t max);
    // In [0, 1).
    double NextDouble();
    // In [0, 1): never rounds up to 1.0f.
    float NextSingle();

private:
    std::int32_t InternalSample();
    double Sample();
    double LargeRangeSample();

    // Entries 1 to 55 are used; entry 0 is never touched.
    std::array<std::int32_t, 56> table_{};
    std::int32_t inext_ = 0;
    std::int32_t inextp_ = 21;
};

} // namespace Qor
