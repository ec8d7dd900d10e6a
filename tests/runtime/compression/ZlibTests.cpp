/*
 * Compresses sample data and reads the result back with zlib's own uncompress, so a mistake shared
 * by Compress and Decompress cannot cancel itself out. Decompress is then tested on those streams
 * with an expected size that is exact, too small or too large. Damaged and shortened streams go
 * through ExpectFailure, which pins both the exception type and the exact message text.
 */
#include "runtime/compression/Zlib.h"

#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace Qor::Compression {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kEndOfStream = "Unable to read beyond the end of the stream.";
constexpr const char* kUnsupported = "The archive entry was compressed using an unsupported compression method.";

// Mixes long runs with noise so that deflate has both matches and literals to encode. Index 1
// gives 1 / 64 = 0, index 13 takes a random byte, and index 16384 gives 256, which wraps to 0. The
// fixed seed makes each run use the same bytes.
Bytes Sample(std::size_t size) {
    std::mt19937 random(7);
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(i % 13 == 0 ? random() : i / 64);
    }
    return data;
}

// Inflates with zlib's own one-shot call, independent of the code under test.
Bytes Uncompress(const Bytes& stream, std::size_t size) {
    // The spare byte gives a size of 0 a real buffer and lets a stream that inflates to one byte
    // too many show up as a wrong length. The length variable holds the capacity going in and the
    // inflated size coming out.
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    out.resize(length);
    return out;
}

template <typename Exception>
void ExpectFailure(const Bytes& stream, std::int32_t size, const char* message) {
    try {
        Zlib::Decompress(stream, size);
        // FAIL returns from the function, which is why this helper must return void. An exception
        // of another type leaves the helper and fails the calling test.
        FAIL() << "no exception for " << message;
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(ZlibTests, CompressWritesCompleteZlibStreamsAtBothLevels) {
    for (std::size_t size : {0u, 1u, 100000u}) {
        Bytes data = Sample(size);
        for (int speed : {0, 1, 5}) {
            Bytes stream = Zlib::Compress(data, speed);
            // A zlib stream has at least its 2-byte header and the 4-byte Adler-32 trailer.
            ASSERT_GE(stream.size(), 6u);
            EXPECT_EQ(stream[0], 0x78); // deflate, 32 KiB window
            // The two header bytes, read big-endian, must be a multiple of 31; 0x78 0x9C, for
            // example, is 30876 = 31 * 996.
            EXPECT_EQ(((stream[0] << 8) | stream[1]) % 31, 0);
            EXPECT_EQ(Uncompress(stream, size), data) << size << " bytes, speed " << speed;
        }
    }
}

TEST(ZlibTests, DecompressReturnsExactlyTheExpectedBytes) {
    Bytes data = Sample(5000);
    Bytes stream = Zlib::Compress(data, 0);
    EXPECT_EQ(Zlib::Decompress(stream, 5000), data);
    Bytes prefix = Zlib::Decompress(stream, 1234);
    EXPECT_EQ(prefix, Bytes(data.begin(), data.begin() + 1234));
    // The trailer is never examined once the output is full.
    Bytes noTrailer(stream.begin(), stream.end() - 4);
    EXPECT_EQ(Zlib::Decompress(noTrailer, 5000), data);
    // Nothing is inflated for an expected size of 0, whatever the input.
    EXPECT_TRUE(Zlib::Decompress(Bytes{1, 2, 3}, 0).empty());
}

TEST(ZlibTests, ShortStreamsAndBadStreamsHaveTheirMessages) {
    Bytes data = Sample(5000);
    Bytes stream = Zlib::Compress(data, 0);
    ExpectFailure<IOException>(stream, 5001, kEndOfStream);
    ExpectFailure<IOException>(Bytes(stream.begin(), stream.begin() + stream.size() / 2), 5000, kEndOfStream);
    ExpectFailure<IOException>({}, 10, kEndOfStream);
    ExpectFailure<InvalidDataException>({1, 2, 3, 4, 5, 6}, 10, kUnsupported);
    Bytes badBlock = stream;
    // Byte 2 is the first one after the zlib header. Its lowest bit marks the final block and the
    // next two bits hold the type, so 0xFF selects type 3.
    badBlock[2] = 0xFF; // block type 3 does not exist
    ExpectFailure<InvalidDataException>(badBlock, 5000, kUnsupported);
}

} // namespace
} // namespace Qor::Compression
