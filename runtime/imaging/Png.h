#pragma once
// The system's own PNG codec for 8-bit images. The writer stores RGBA pixels as an RGB or RGBA
// file with unfiltered rows; the reader accepts 8-bit, non-interlaced grey, grey with alpha, RGB
// and RGBA files and turns them into RGBA.

#include "runtime/io/Bytes.h"

#include <cstdint>
#include <span>

namespace Qor::Formats::Png {

// A decoded image: Width x Height pixels, rows from the top, 4 bytes per pixel (R, G, B, A).
struct Image {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    ByteVector Pixels;
};

// Largest width and height the reader accepts.
inline constexpr std::int32_t MaxSide = 8192;

// A complete PNG file of the RGBA pixels (4 bytes per pixel, rows without gaps): colour type 6
// with alpha, colour type 2 without it (the fourth byte of each pixel is then dropped). A zero
// width, a height below 1 or fewer pixel bytes than width x height x 4 throw the standard
// out-of-range exception.
ByteVector Encode(std::uint32_t width, std::int32_t height, ByteSpan rgba, bool alpha);

// Decodes a PNG file; every rejection is an InvalidDataException, inflation failures are those
// of Qor::Compression::Zlib::Decompress.
Image Decode(ByteSpan file);

// Reverses the row filters of inflated image data in place: rows of one filter byte followed by
// rowBytes bytes. Throws InvalidDataException "PNG row filter {}" for a filter byte above 4, and
// the standard out-of-range exception when the data holds fewer than rows x (rowBytes + 1) bytes.
void Unfilter(std::span<std::uint8_t> data, std::int32_t rowBytes, std::int32_t bytesPerPixel, std::int32_t rows);

// The running CRC-32 (reflected polynomial 0xEDB88320) updated with the bytes, without inversion.
std::uint32_t Crc32(std::uint32_t crc, ByteSpan data);

} // namespace Qor::Formats::Png
