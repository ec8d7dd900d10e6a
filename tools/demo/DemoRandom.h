#pragma once
// The demo's own seeded number source (splitmix64): the same seed gives the same campaign on
// every machine and library version.

#include <cstdint>

namespace Qor::Demo {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24); }
    // In [low, high].
    std::int32_t Range(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // A second source for one part of the campaign, independent of how much this one is used.
    DemoRandom Fork(std::uint64_t salt) const { return DemoRandom(m_state * 0x2545F4914F6CDD1Dull + salt); }

private:
    std::uint64_t m_state;
};

} // namespace Qor::Demo
