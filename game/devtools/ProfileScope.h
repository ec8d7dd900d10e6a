#pragma once
// Times the work of its own lifetime into one section of a frame's timings: two clock readings
// and an addition.

#include "game/devtools/FrameTimings.h"

#include <cstdint>

namespace Qor::Game::DevTools {

class ProfileScope {
public:
    ProfileScope(FrameTimings& timings, std::int32_t slot) : ProfileScope(&timings, slot) {}
    // No timings, or a slot outside the five sections: the scope times nothing.
    ProfileScope(FrameTimings* timings, std::int32_t slot)
        : m_counter(timings != nullptr && slot >= 0 && slot < FrameTimings::SectionCount
                        ? &timings->Counters[static_cast<std::size_t>(slot)]
                        : nullptr),
          m_clock(timings != nullptr ? timings->Clock : nullptr), m_start(m_counter != nullptr ? m_clock() : 0) {}
    ~ProfileScope() {
        if (m_counter != nullptr) {
            *m_counter += m_clock() - m_start;
        }
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    std::int64_t* m_counter;
    TimestampClock m_clock;
    std::int64_t m_start;
};

} // namespace Qor::Game::DevTools
