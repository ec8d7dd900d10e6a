#pragma once
// The stream ride's random numbers: the sequence of the C library's rand() of the game's original
// compiler (Watcom), shared by the tube and the ride so that their draws form one sequence.

#include <cstdint>

namespace Qor::Game::Stream {

class WatcomRandom {
public:
    explicit WatcomRandom(std::uint32_t seed) : m_state(seed) {}

    // 0 to 32767.
    int Next() {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

    std::uint32_t State() const { return m_state; }

private:
    std::uint32_t m_state;
};

} // namespace Qor::Game::Stream
