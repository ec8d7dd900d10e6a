#pragma once
// Builds GIF files from the format: header, colour tables, extensions, image descriptors and
// image data compressed with our own LZW encoder.

#include "tools/authoring/io/ByteWriter.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Qor::Authoring {

struct GifImage {
    std::uint16_t Left = 0;
    std::uint16_t Top = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    bool Interlaced = false;
    // Red, green, blue triplets; 2, 4, ... 256 entries, or empty for none.
    ByteWriter::Bytes LocalTable;
    // Width x height indices in image order (rows from the top); the writer interlaces them.
    ByteWriter::Bytes Indices;
    std::uint8_t MinimumCodeSize = 8;
    // With false the encoder keeps going with a full table instead of sending a clear code.
    bool ClearWhenFull = true;
};

// GIF LZW compression of indices with the given minimum code size: a clear code first, codes
// packed least significant bit first, the end code last.
ByteWriter::Bytes GifLzwEncode(const ByteWriter::Bytes& indices, std::uint8_t minimumCodeSize, bool clearWhenFull);

// Image lines in the order an interlaced image stores them.
std::vector<int> GifInterlaceOrder(int height);

class GifWriter {
public:
    GifWriter(std::uint16_t width, std::uint16_t height, const ByteWriter::Bytes& globalTable,
              std::string_view version = "89a");

    // An extension block: 0x21, the label, the data as sub-blocks of up to 255 bytes, 0.
    GifWriter& Extension(std::uint8_t label, const ByteWriter::Bytes& data);
    GifWriter& Image(const GifImage& image);
    GifWriter& Byte(std::uint8_t value);
    GifWriter& Trailer() { return Byte(0x3B); }

    ByteWriter::Bytes Take() { return m_writer.Take(); }

private:
    void SubBlocks(const ByteWriter::Bytes& data);

    ByteWriter m_writer;
};

// The table-size bits (N in 2^(N+1) entries) of a colour table of the given byte length.
std::uint8_t GifTableBits(std::size_t tableBytes);

} // namespace Qor::Authoring
