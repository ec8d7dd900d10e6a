/*
 * A subtractive pseudo-random generator: the seed fills a table, and each draw replaces one entry
 * by its difference from another. All public draws go through InternalSample, which advances the
 * shared table and its two indices, so the order and kind of calls determine the sequence.
 */
#include "runtime/math/Random.h"

#include <cstdlib>
#include <ctime>

namespace Qor {
namespace {

constexpr std::int32_t MBig = 2147483647;
constexpr std::int32_t MSeed = 161803398;
constexpr std::int32_t TableEnd = 56;

// 32-bit two's-complement subtraction that wraps instead of overflowing, as the generator's
// arithmetic is defined.
std::int32_t WrappingSubtract(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Adds MBig to a negative value (the wrap into the generator's range); cannot overflow.
std::int32_t LiftNegative(std::int32_t value) {
    return value < 0 ? value + MBig : value;
}

std::int32_t ClockSeed() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    // Keeping the low 31 bits makes the seed non-negative.
    return static_cast<std::int32_t>(nanoseconds & 0x7FFFFFFFu);
}

} // namespace

Random::Random() : Random(ClockSeed()) {}

Random::Random(std::int32_t seed) {
    // The absolute value of INT32_MIN does not fit 32 bits, so MBig stands in. Seeds 5 and -5 give
    // the same sequence.
    const std::int32_t subtraction = seed == INT32_MIN ? MBig : std::abs(seed);
    std::int32_t mj = MSeed - subtraction;
    table_[55] = mj;
    std::int32_t mk = 1;
    std::int32_t ii = 0;
    for (std::int32_t i = 1; i < 55; ++i) {
        // Steps of 21 modulo 55 (21, 42, 8, ...) reach each slot from 1 to 54 once, as 21 and 55
        // share no factor; slot 55 was set above and slot 0 stays unused.
        ii += 21;
        if (ii >= 55) {
            ii -= 55;
        }
        table_[static_cast<std::size_t>(ii)] = mk;
        mk = LiftNegative(WrappingSubtract(mj, mk));
        mj = table_[static_cast<std::size_t>(ii)];
    }
    for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 1; i < 56; ++i) {
            table_[i] = LiftNegative(WrappingSubtract(table_[i], table_[1 + (i + 30) % 55]));
        }
    }
    inext_ = 0;
    // Both indices advance together, so the first draw subtracts entry 22 from entry 1.
    inextp_ = 21;
}

std::int32_t Random::InternalSample() {
    if (++inext_ >= TableEnd) {
        inext_ = 1;
    }
    if (++inextp_ >= TableEnd) {
        inextp_ = 1;
    }
    std::int32_t r = WrappingSubtract(table_[static_cast<std::size_t>(inext_)], table_[static_cast<std::size_t>(inextp_)]);
    // MBig would make Sample return exactly 1.
    if (r == MBig) {
        --r;
    }
    r = LiftNegative(r);
    table_[static_cast<std::size_t>(inext_)] = r;
    return r;
}

double Random::Sample() {
    return InternalSample() * (1.0 / MBig);
}

double Random::LargeRangeSample() {
    std::int32_t r = InternalSample();
    // The second draw only decides the sign, so each call uses up two.
    if (InternalSample() % 2 == 0) {
        r = -r;
    }
    return (r + 2147483646.0) / 4294967293.0;
}

std::int32_t Random::Next() {
    return InternalSample();
}

std::int32_t Random::Next(std::int32_t max) {
    // Truncation excludes a positive max: for 3, a sample of 0.99 gives 2.97 and so 2.
    return static_cast<std::int32_t>(Sample() * max);
}

std::int32_t Random::Next(std::int32_t min, std::int32_t max) {
    const std::int64_t range = static_cast<std::int64_t>(max) - min;
    // Both paths compute in 64 bits: the result lies between min and max, so it fits 32 bits
    // even when max < min by more than 2^31.
    if (range <= MBig) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(Sample() * static_cast<double>(range)) + min);
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(LargeRangeSample() * static_cast<double>(range)) + min);
}

double Random::NextDouble() {
    return Sample();
}

float Random::NextSingle() {
    // 1 - 2^-25 is the smallest double that rounds to 1.0f.
    constexpr double FirstRoundingToOne = 0.9999999701976776;
    double sample = Sample();
    // Drawing again keeps the float below 1, at the cost of sometimes advancing the sequence by
    // more than one draw.
    while (sample >= FirstRoundingToOne) {
        sample = Sample();
    }
    return static_cast<float>(sample);
}

} // namespace Qor
