#pragma once
// Builds FLC animations (FLIC, magic 0xAF12) from the format: the 128-byte header, frame
// chunks of type 0xF1FA with their sub-chunks, and encoders for the sub-chunk data.

#include "tools/authoring/io/ByteWriter.h"

#include <cstdint>
#include <vector>

namespace Qor::Authoring {

struct FlcChunk {
    std::uint16_t Type = 0;
    ByteWriter::Bytes Data;
};

class FlcWriter {
public:
    // firstFrame is stored at offset 80 (0 means the frames start at 128).
    FlcWriter(std::uint16_t frames, std::uint16_t width, std::uint16_t height, std::uint32_t speed = 5,
              std::uint32_t firstFrame = 128);

    FlcWriter& Frame(const std::vector<FlcChunk>& subChunks);
    // A chunk of another type at frame level, such as a prefix chunk.
    FlcWriter& Chunk(std::uint16_t type, const ByteWriter::Bytes& data);
    FlcWriter& Raw(const ByteWriter::Bytes& bytes);

    ByteWriter::Bytes Take();

private:
    ByteWriter m_writer;
};

struct FlcColourPacket {
    std::uint8_t Skip = 0;
    ByteWriter::Bytes Rgb; // 1 to 256 entries of three bytes; 256 is stored as count 0
};

// Colour chunk data (types 4 and 11): u16 packet count, then skip, count and the entries.
ByteWriter::Bytes FlcColours(const std::vector<FlcColourPacket>& packets);

// Byte-run data (type 15) of a whole frame.
ByteWriter::Bytes FlcByteRuns(const ByteWriter::Bytes& frame, int width, int height);

// Byte-oriented delta (type 12) from one frame to the next.
ByteWriter::Bytes FlcByteDelta(const ByteWriter::Bytes& from, const ByteWriter::Bytes& to, int width, int height);

// Word-oriented delta (type 7) from one frame to the next; an odd width's last pixel is stored
// with a last-pixel word.
ByteWriter::Bytes FlcWordDelta(const ByteWriter::Bytes& from, const ByteWriter::Bytes& to, int width, int height);

} // namespace Qor::Authoring
