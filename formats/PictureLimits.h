#pragma once
// Upper bounds on the size of decoded pictures and movie frames, checked before any frame
// buffer is allocated so that a damaged header cannot ask for gigabytes.

#include "runtime/Exceptions.h"

#include <cstdint>

namespace Qor::Formats::PictureLimits {

inline constexpr std::int64_t MaxPixels = std::int64_t{1} << 26;
inline constexpr std::int64_t MaxMovieSide = 8192;

// Throws the out-of-range exception when width x height is negative or above MaxPixels.
inline void CheckPixels(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0 || width * height > MaxPixels) {
        ThrowOutOfRange();
    }
}

} // namespace Qor::Formats::PictureLimits
