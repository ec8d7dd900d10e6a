#pragma once
// How the GPU copy of an index texture is laid out: four bytes a texel, the index in the red
// channel and zeros after it. The programs read the red channel alone, the same value one-byte
// texels give; a software rasteriser fetches four-byte texels of several pixels in one gather
// where it loads one-byte texels one by one.

#include "runtime/io/Bytes.h"

#include <cstddef>

namespace Qor::Engine::Render {

inline constexpr std::size_t IndexTexelBytes = 4;

// The texels of the indices, in their order.
Formats::ByteVector IndexTexels(Formats::ByteSpan indices);

} // namespace Qor::Engine::Render
