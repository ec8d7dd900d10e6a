#pragma once
// Positions inside game files are computed in 64-bit arithmetic (offset tables add stored 32-bit
// values to bases), then checked before they become the 32-bit indices of the byte reader.

#include "runtime/io/Bytes.h"

#include <cstdint>

namespace Qor::Formats::Positions {

// The index of width bytes at position, when they lie inside the data; otherwise the reader's
// out-of-range exception.
inline std::int32_t Checked(ByteSpan data, std::int64_t position, std::int64_t width) {
    Bytes::Check(data, position, width);
    return static_cast<std::int32_t>(position);
}

// Largest picture buffer any decoder allocates, in pixels.
inline constexpr std::int64_t MaxPicturePixels = std::int64_t{1} << 26;

// Fails with the out-of-range exception when a picture of that many pixels is above the cap.
inline void CheckPictureSize(std::int64_t pixels) {
    if (pixels < 0 || pixels > MaxPicturePixels) {
        ThrowOutOfRange();
    }
}

} // namespace Qor::Formats::Positions
