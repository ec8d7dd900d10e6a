/*
 * Builds a complete BMP file in memory and optionally writes it out. EncodeBmp checks the sizes,
 * fills the header field by field at fixed offsets, then copies the pixels with red and blue
 * exchanged.
 */
#include "engine/render/Bmp.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

#include <limits>

namespace Qor::Engine::Render {
namespace {

constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint16_t Planes = 1;
constexpr std::uint16_t BitsPerPixel = 32;

// BMP fields are little-endian; writing byte by byte gives that order on any host and needs no
// alignment.
void PutU16(Formats::ByteVector& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Formats::ByteVector& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

Formats::ByteVector EncodeBmp(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgba) {
    if (width < 0 || height < 0) {
        ThrowOutOfRange();
    }
    // Cannot wrap: even two sides of 2^31 - 1 give (2^32 - 2)^2, which fits 64 bits. The sign
    // check must come first, as a negative side would cast to a huge value.
    std::uint64_t pixelBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    if (pixelBytes + BmpHeaderSize > std::numeric_limits<std::uint32_t>::max() || rgba.size() < pixelBytes) {
        ThrowOutOfRange();
    }
    // Header fields not set below rely on this zero fill, among them the compression field, where
    // 0 means uncompressed.
    Formats::ByteVector bytes(static_cast<std::size_t>(pixelBytes) + BmpHeaderSize, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutU32(bytes, 2, static_cast<std::uint32_t>(pixelBytes + BmpHeaderSize));
    PutU32(bytes, 10, BmpHeaderSize);
    PutU32(bytes, 14, InfoHeaderSize);
    PutU32(bytes, 18, static_cast<std::uint32_t>(width));
    PutU32(bytes, 22, static_cast<std::uint32_t>(-height)); // negative: rows run from the top down
    PutU16(bytes, 26, Planes);
    PutU16(bytes, 28, BitsPerPixel);
    // Four bytes per pixel keep each row a multiple of 4, so BMP's row padding is not needed.
    for (std::size_t i = 0; i < pixelBytes; i += 4) {
        std::uint8_t* out = bytes.data() + BmpHeaderSize + i;
        out[0] = rgba[i + 2];
        out[1] = rgba[i + 1];
        out[2] = rgba[i];
        out[3] = rgba[i + 3];
    }
    return bytes;
}

void WriteBmp(std::string_view path, std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgba) {
    // Encoding finishes before the file is touched, so a rejected image leaves an existing file as
    // it was.
    File::WriteAllBytes(path, EncodeBmp(width, height, rgba));
}

} // namespace Qor::Engine::Render
