#pragma once
// Whole-buffer zlib streams (RFC 1950): compression with libdeflate, inflation with zlib into a
// buffer whose size the caller already knows.

#include <cstdint>
#include <span>
#include <vector>

namespace Qor::Compression::Zlib {

// One complete zlib stream of the data: level 1 when speed is 1, level 6 for any other value.
// Throws IOException "zlib compression failed".
std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data, int speed);

// Inflates the stream into exactly expectedSize bytes; input after that point (the Adler-32
// trailer included) is not examined. A stream that ends early or runs out of input throws
// IOException "Unable to read beyond the end of the stream."; any other failure throws
// InvalidDataException.
std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> stream, std::int32_t expectedSize);

} // namespace Qor::Compression::Zlib
