#pragma once
// The sixteen 8 x 8 block modes of MVE video.

#include "runtime/io/Bytes.h"

#include <cstdint>

namespace Qor::Formats::MveBlocks {

// The two frame buffers a block is drawn with: blocks are drawn into current; copies read
// current (modes 2 and 3) or shown (modes 0, 4 and 5).
struct Frames {
    ByteVector& Current;
    const ByteVector& Shown;
    std::int32_t Width;
};

// Decodes the block whose top-left pixel is (x, y) in the given mode from the data at
// position; returns the position after the block's data. Reads outside data throw.
std::int32_t Decode(std::int32_t mode, ByteSpan data, std::int32_t position, Frames frames,
                    std::int32_t x, std::int32_t y);

} // namespace Qor::Formats::MveBlocks
