/*
 * Turns whole buffers into zlib streams and back, with a different library for each direction:
 * libdeflate packs in a single call, zlib inflates in a loop. Both write into memory sized up
 * front, a worst-case bound trimmed afterwards when packing and the caller's figure when
 * inflating. The compressor and the inflate state each belong to a small guard object, so the
 * exceptions thrown on failure do not leak them.
 */
#include "runtime/compression/Zlib.h"

#include "runtime/core/Exceptions.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace Qor::Compression::Zlib {
namespace {

constexpr const char* kCompressionFailed = "zlib compression failed";
constexpr const char* kStreamCouldNotStart = "zlib stream could not start";
constexpr const char* kEndOfStream = "Unable to read beyond the end of the stream.";
constexpr const char* kUnsupportedMethod =
    "The archive entry was compressed using an unsupported compression method.";

constexpr int kFastLevel = 1;
constexpr int kDefaultLevel = 6;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Ends the inflate stream on every path out of Decompress.
class InflateStream {
public:
    explicit InflateStream(z_stream& stream) : m_stream(stream) {}
    ~InflateStream() { inflateEnd(&m_stream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

private:
    // A reference, so the z_stream must be declared before the guard and outlive it.
    z_stream& m_stream;
};

// zlib counts input in unsigned int: hand it the span in pieces of at most that size.
void Refill(z_stream& stream, std::span<const std::uint8_t>& rest) {
    if (stream.avail_in != 0 || rest.empty()) {
        return;
    }
    // With a 32-bit uInt, a span of 5 GiB goes in as 4294967295 bytes first and 1073741825 on the
    // next refill.
    std::size_t piece = std::min<std::size_t>(rest.size(), std::numeric_limits<uInt>::max());
    stream.next_in = const_cast<Bytef*>(rest.data());
    stream.avail_in = static_cast<uInt>(piece);
    rest = rest.subspan(piece);
}

} // namespace

std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> data, int speed) {
    int level = speed == 1 ? kFastLevel : kDefaultLevel;
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) {
        throw IOException(kCompressionFailed);
    }
    std::vector<std::uint8_t> output(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    std::size_t written =
        libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), output.data(), output.size());
    if (written == 0) {
        throw IOException(kCompressionFailed);
    }
    output.resize(written);
    return output;
}

std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> stream, std::int32_t expectedSize) {
    if (expectedSize < 0) {
        ThrowOutOfRange();
    }
    std::vector<std::uint8_t> output(static_cast<std::size_t>(expectedSize));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        throw InvalidDataException(kStreamCouldNotStart);
    }
    InflateStream guard(z);
    // With nothing to produce, the stream is not looked at, so even a malformed one gives an empty
    // result.
    if (output.empty()) {
        return output;
    }
    std::span<const std::uint8_t> rest = stream;
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    int result = Z_OK;
    // When the input is used up, Refill adds nothing and inflate, unable to progress, returns
    // Z_BUF_ERROR, which ends the loop.
    while (result == Z_OK && z.avail_out != 0) {
        Refill(z, rest);
        result = inflate(&z, Z_NO_FLUSH);
    }
    if (z.avail_out == 0) {
        return output;
    }
    // A stream holding 6 bytes where 10 were expected ends here with Z_STREAM_END and avail_out at
    // 4.
    if (result == Z_STREAM_END || result == Z_BUF_ERROR) {
        throw IOException(kEndOfStream);
    }
    throw InvalidDataException(kUnsupportedMethod);
}

} // namespace Qor::Compression::Zlib
