#pragma once
// The speed lines' masks: each archive entry codes 180 rows of 600 pixels that hold a layer
// number 0 to 8; decoded, a mask is one picture of eight 600 x 180 frames, frame k holding 1
// where the pixel is layer k + 1 and 0 elsewhere.

#include "runtime/io/Bytes.h"

#include <cstdint>

namespace Qor::Game::Fall::SpeedLineMask {

inline constexpr std::int32_t Width = 600;
inline constexpr std::int32_t FrameHeight = 180;
inline constexpr std::int32_t Frames = 8;

// The eight frames, one below the other (600 x 1440). A row whose counts are negative or add up
// to more than its 600 bytes, or an entry shorter than its codes say, throws the byte reader's
// out-of-range exception.
Formats::ByteVector Decode(Formats::ByteSpan entry);

} // namespace Qor::Game::Fall::SpeedLineMask
