/*
 * Writes and reads PNG files as a signature followed by length-prefixed chunks. Encode lays the
 * pixels out as rows with a leading filter byte, compresses them and frames the result between a
 * header and an end chunk. Decode walks the chunks once, collecting the header and views of the
 * image data. Only then does it check the header, compute the inflated size from it, inflate,
 * reverse the row filters and hand the rows to ToRgba. The CRC table is built at compile time, and
 * no mutable state is shared between calls.
 */
#include "runtime/imaging/Png.h"

#include "runtime/core/Exceptions.h"
#include "runtime/compression/Zlib.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace Qor::Formats::Png {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

namespace ChunkType {
constexpr std::string_view Header = "IHDR";
constexpr std::string_view Data = "IDAT";
constexpr std::string_view End = "IEND";
} // namespace ChunkType

namespace Message {
constexpr const char* NotPng = "Not a PNG";
constexpr const char* ChunkPastEnd = "PNG chunk past the end";
constexpr const char* NotEightBit = "PNG not of 8-bit channels, or interlaced";
constexpr const char* NoHeader = "PNG without a header";
constexpr const char* TooLarge = "PNG of {}x{}, over {}x{}";
constexpr const char* ColourType = "PNG colour type {} not read";
constexpr const char* EndOfStream = "Unable to read beyond the end of the stream.";
} // namespace Message

constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kColourTypeRgba = 6;
constexpr std::size_t kHeaderSize = 13;
// Bytes a chunk takes besides its data: 4 for the length, 4 for the type and 4 for the CRC.
constexpr std::size_t kChunkFraming = 12;
constexpr std::uint32_t kCrcStart = 0xFFFFFFFFu;
// No deflate stream expands by more than this factor: a byte budget that the image data must
// meet before the inflation buffer is sized.
constexpr std::int64_t kMaxDeflateRatio = 1032;

// Entry n is what eight single-bit steps make of byte n, so Crc32 can take a whole byte per
// lookup. For n = 128 seven shifts bring the bit down to 1 and the eighth step yields 0xEDB88320
// itself.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void PutU32BE(ByteVector& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Has no bounds check of its own, so callers must make sure that four bytes exist from the given
// offset. Bytes 00 00 01 02 give 258.
std::uint32_t U32BE(ByteSpan data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | static_cast<std::uint32_t>(data[at + 3]);
}

void AppendChunk(ByteVector& out, std::string_view type, ByteSpan data) {
    ByteSpan typeBytes(reinterpret_cast<const std::uint8_t*>(type.data()), type.size());
    PutU32BE(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), typeBytes.begin(), typeBytes.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length. Crc32 neither starts from all ones
    // nor inverts its result, so both are done here, and the running value is carried from the
    // type into the data.
    PutU32BE(out, ~Crc32(Crc32(kCrcStart, typeBytes), data));
}

ByteVector HeaderData(std::uint32_t width, std::int32_t height, std::uint8_t colourType) {
    ByteVector header;
    PutU32BE(header, width);
    PutU32BE(header, static_cast<std::uint32_t>(height));
    header.push_back(kBitDepth);
    header.push_back(colourType);
    header.push_back(0); // compression method
    header.push_back(0); // filter method
    header.push_back(0); // interlace method
    return header;
}

// Rows of filter type 0 followed by the first pixelSize bytes of every source pixel.
ByteVector UnfilteredRows(std::uint32_t width, std::int32_t height, ByteSpan rgba, std::size_t pixelSize) {
    std::size_t rowSize = 1 + width * pixelSize;
    std::size_t sourceRow = static_cast<std::size_t>(width) * 4;
    // The vector starts zeroed, which already sets the filter byte of each row to 0; the loop
    // writes only from the second byte of a row on.
    ByteVector rows(rowSize * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint8_t* source = rgba.data() + y * sourceRow;
        std::uint8_t* target = rows.data() + y * rowSize + 1;
        if (pixelSize == 4) {
            std::memcpy(target, source, sourceRow);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, source += 4, target += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
    return rows;
}

struct Header {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t ColourType = 0;
};

Header ParseHeader(ByteSpan data) {
    // The size test comes first because it guards the fixed offsets read here: width at 0, height
    // at 4, bit depth at 8, colour type at 9 and interlace method at 12.
    if (data.size() < kHeaderSize || data[8] != kBitDepth || data[12] != 0) {
        throw InvalidDataException(Message::NotEightBit);
    }
    return Header{static_cast<std::int32_t>(U32BE(data, 0)), static_cast<std::int32_t>(U32BE(data, 4)), data[9]};
}

std::int32_t ChannelCount(std::uint8_t colourType) {
    switch (colourType) {
    case 0: return 1;
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: throw InvalidDataException(fmt::format(Message::ColourType, colourType));
    }
}

void CheckHeader(const Header& header) {
    // Catches a file with no IHDR chunk, whose Header kept its zeros, and also sides of 2^31 or
    // more, which the cast in ParseHeader turned negative.
    if (header.Width <= 0 || header.Height <= 0) {
        throw InvalidDataException(Message::NoHeader);
    }
    if (header.Width > MaxSide || header.Height > MaxSide) {
        throw InvalidDataException(fmt::format(Message::TooLarge, header.Width, header.Height, MaxSide, MaxSide));
    }
}

// Converts unfiltered rows of the given channel count into RGBA, skipping each filter byte. RGBA
// rows only close the gaps of the filter bytes, in place.
ByteVector ToRgba(ByteVector rows, std::int32_t width, std::int32_t height, std::int32_t channels) {
    std::size_t w = static_cast<std::size_t>(width);
    std::size_t h = static_cast<std::size_t>(height);
    std::size_t rowSize = 1 + w * static_cast<std::size_t>(channels);
    if (channels == 4) {
        // Row y moves back by y + 1 bytes, so going from the top down never overwrites a row still
        // to be moved. With a width of 2, row 1 goes from offset 10 to offset 8; source and target
        // overlap, hence memmove.
        for (std::size_t y = 0; y < h; ++y) {
            std::memmove(rows.data() + y * w * 4, rows.data() + y * rowSize + 1, w * 4);
        }
        rows.resize(w * h * 4);
        return rows;
    }
    ByteVector pixels(w * h * 4);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* s = rows.data() + y * rowSize + 1;
        std::uint8_t* d = pixels.data() + y * w * 4;
        switch (channels) {
        case 3:
            for (std::size_t x = 0; x < w; ++x, s += 3, d += 4) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
            }
            break;
        case 2:
            for (std::size_t x = 0; x < w; ++x, s += 2, d += 4) {
                d[0] = d[1] = d[2] = s[0], d[3] = s[1];
            }
            break;
        default:
            for (std::size_t x = 0; x < w; ++x, s += 1, d += 4) {
                d[0] = d[1] = d[2] = s[0], d[3] = 255;
            }
            break;
        }
    }
    return pixels;
}

// The IDAT chunks' data in file order as one stream: the chunk itself when there is only one,
// else one copy into a buffer of the exact total size.
ByteSpan JoinImageData(const std::vector<ByteSpan>& pieces, ByteVector& joined) {
    // The result points into the file or into joined, so both must outlive it. With no pieces it
    // is empty, and the size check in Decode then refuses the file.
    if (pieces.size() == 1) {
        return pieces.front();
    }
    std::size_t total = 0;
    for (ByteSpan piece : pieces) {
        total += piece.size();
    }
    joined.reserve(total);
    for (ByteSpan piece : pieces) {
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    return joined;
}

} // namespace

std::uint32_t Crc32(std::uint32_t crc, ByteSpan data) {
    for (std::uint8_t byte : data) {
        crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

ByteVector Encode(std::uint32_t width, std::int32_t height, ByteSpan rgba, bool alpha) {
    // The pixel count is formed in 64 bits, where the product of two values below 2^31 cannot
    // overflow, and the byte count is divided by 4 instead of multiplying further.
    if (width == 0 || width > static_cast<std::uint32_t>(INT32_MAX) || height < 1 ||
        rgba.size() / 4 < static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)) {
        ThrowOutOfRange();
    }
    std::size_t pixelSize = alpha ? 4 : 3;
    ByteVector stream = Compression::Zlib::Compress(UnfilteredRows(width, height, rgba, pixelSize), 0);
    // The stream becomes a single chunk, whose length must stay below 2^31; Decode refuses a
    // length with the top bit set.
    if (stream.size() > static_cast<std::size_t>(INT32_MAX)) {
        ThrowOutOfRange();
    }
    ByteVector file(kSignature.begin(), kSignature.end());
    file.reserve(kSignature.size() + 3 * kChunkFraming + kHeaderSize + stream.size());
    AppendChunk(file, ChunkType::Header, HeaderData(width, height, alpha ? kColourTypeRgba : kColourTypeRgb));
    AppendChunk(file, ChunkType::Data, stream);
    AppendChunk(file, ChunkType::End, {});
    return file;
}

Image Decode(ByteSpan file) {
    if (file.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
        throw InvalidDataException(Message::NotPng);
    }
    Header header;
    std::vector<ByteSpan> imageData;
    std::size_t offset = kSignature.size();
    // The check below bounds each advance, so offset never passes the end of the file and the
    // unsigned subtraction cannot wrap. Fewer than 8 trailing bytes simply end the loop.
    while (file.size() - offset >= 8) {
        std::uint32_t length = U32BE(file, offset);
        std::string type = Bytes::ToAsciiString(file.subspan(offset + 4, 4));
        if ((length & 0x80000000u) != 0 || kChunkFraming + length > file.size() - offset) {
            throw InvalidDataException(Message::ChunkPastEnd);
        }
        ByteSpan data = file.subspan(offset + 8, length);
        if (type == ChunkType::Header) {
            header = ParseHeader(data);
        } else if (type == ChunkType::Data) {
            imageData.push_back(data);
        } else if (type == ChunkType::End) {
            break;
        }
        offset += kChunkFraming + length;
    }
    CheckHeader(header);
    std::int32_t channels = ChannelCount(header.ColourType);
    std::int64_t rowBytes = static_cast<std::int64_t>(header.Width) * channels;
    // At the largest size, 8192 x 8192 RGBA, this is 8192 x 32769 = 268443648, which fits the
    // 32-bit cast below. CheckHeader must therefore run first.
    std::int64_t expected = header.Height * (rowBytes + 1);
    ByteVector joined;
    ByteSpan stream = JoinImageData(imageData, joined);
    // A few bytes can claim a huge image. A stream of 100 bytes yields at most 103200, so a larger
    // claim is refused before inflation starts.
    if (expected > kMaxDeflateRatio * static_cast<std::int64_t>(stream.size())) {
        throw IOException(Message::EndOfStream);
    }
    ByteVector rows = Compression::Zlib::Decompress(stream, static_cast<std::int32_t>(expected));
    // Must come before ToRgba, which drops the filter bytes that this step reads.
    Unfilter(rows, static_cast<std::int32_t>(rowBytes), channels, header.Height);
    return Image{header.Width, header.Height, ToRgba(std::move(rows), header.Width, header.Height, channels)};
}

} // namespace Qor::Formats::Png
