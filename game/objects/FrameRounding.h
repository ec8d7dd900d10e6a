#pragma once
// Whole frames from an animation clock's float time: rounding and truncation that never fail
// (NaN gives 0, out-of-range values saturate at the 32-bit range) and a modulo into 0..n-1.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Qor::Game::Objects {

namespace Detail {
inline std::int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}
} // namespace Detail

// The nearest whole number, halves to even.
inline std::int32_t RoundFrameTime(float time) {
    return Detail::SaturateToInt32(std::nearbyint(static_cast<double>(time)));
}

// The whole part, toward zero.
inline std::int32_t TruncateFrameTime(float time) {
    return Detail::SaturateToInt32(std::trunc(static_cast<double>(time)));
}

// value modulo n in 0..n-1 (n > 0), so a negative time still names a frame of the animation.
inline std::int32_t FrameModulo(std::int64_t value, std::int32_t n) {
    const std::int64_t r = value % n;
    return static_cast<std::int32_t>(r < 0 ? r + n : r);
}

} // namespace Qor::Game::Objects
