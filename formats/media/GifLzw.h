#pragma once
// The LZW decoder of GIF image data: codes packed least significant bit first, code widths
// growing from the minimum code size + 1 up to 12 bits, with clear and end codes.

#include "runtime/io/Bytes.h"

#include <cstdint>

namespace Qor::Formats::GifLzw {

// Decodes into exactly pixelCount bytes; data that ends early leaves the rest 0. Throws
// std::out_of_range for a minimum code size above 12 and for codes outside the table.
ByteVector Decode(ByteSpan data, std::int32_t minimumCodeSize, std::int32_t pixelCount);

} // namespace Qor::Formats::GifLzw
