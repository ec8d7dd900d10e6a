#pragma once
// Builds MVE movies from the format: the 26-byte start (signature text, 0x1A and 7 more bytes),
// chunks of a u16 length and u16 type holding opcodes (u16 length, u8 type, u8 version, data),
// and encoders for the opcodes' data and the 8 x 8 video blocks.

#include "tools/authoring/io/ByteWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qor::Authoring {

struct MveOp {
    std::uint8_t Type = 0;
    std::uint8_t Version = 0;
    ByteWriter::Bytes Data;
};

class MveWriter {
public:
    MveWriter();

    MveWriter& Chunk(const std::vector<MveOp>& ops, std::uint16_t chunkType = 0);
    MveWriter& Raw(const ByteWriter::Bytes& bytes);
    ByteWriter::Bytes Take() { return m_writer.Take(); }

private:
    ByteWriter m_writer;
};

namespace MveOps {
MveOp End();
MveOp Timing(std::uint32_t rate, std::uint16_t subdivision);
MveOp AudioSetUp(std::uint8_t version, std::uint16_t flags, std::uint16_t sampleRate);
MveOp VideoSetUp(std::uint16_t widthBlocks, std::uint16_t heightBlocks);
MveOp Show();
// Sound data: stream mask at 2, length at 4, the sound bytes from 6.
MveOp Sound(std::uint16_t mask, std::uint16_t length, const ByteWriter::Bytes& bytes);
MveOp Silence(std::uint16_t mask, std::uint16_t length);
// Palette entries of 6-bit components from the first entry on.
MveOp Palette(std::uint16_t first, const ByteWriter::Bytes& rgb);
// The decoding map: two 4-bit modes per byte, the even block in the low bits.
MveOp Map(const std::vector<int>& modes);
// Video data: 14 unused bytes, then the blocks' data.
MveOp Video(const ByteWriter::Bytes& blocks);
} // namespace MveOps

// An 8 x 8 block of palette indices, rows from the top.
using MveBlock = std::array<std::uint8_t, 64>;

// Block data encoders. Each takes the picture the block must show and the colours that the
// block's variant stores (their order chooses the variant, as in the format); the picture must
// be drawable by that variant.
namespace MveBlockData {
ByteWriter::Bytes TwoColours(const MveBlock& block, std::uint8_t p0, std::uint8_t p1);                  // mode 7
ByteWriter::Bytes TwoColourQuadrants(const MveBlock& block, const std::array<std::uint8_t, 8>& colours); // mode 8, P0 <= P1
ByteWriter::Bytes TwoColourHalves(const MveBlock& block, const std::array<std::uint8_t, 4>& colours);    // mode 8, P0 > P1
ByteWriter::Bytes FourColours(const MveBlock& block, const std::array<std::uint8_t, 4>& colours);        // mode 9
ByteWriter::Bytes FourColourQuadrants(const MveBlock& block, const std::array<std::uint8_t, 16>& colours); // mode 10, P0 <= P1
ByteWriter::Bytes FourColourHalves(const MveBlock& block, const std::array<std::uint8_t, 8>& colours);  // mode 10, P0 > P1
ByteWriter::Bytes Raw(const MveBlock& block);                                                           // mode 11
ByteWriter::Bytes Cells(const MveBlock& block);                                                         // mode 12
ByteWriter::Bytes Quadrants(const MveBlock& block);                                                     // mode 13
ByteWriter::Bytes Fill(std::uint8_t colour);                                                            // mode 14
ByteWriter::Bytes Checkerboard(std::uint8_t p0, std::uint8_t p1);                                       // mode 15
} // namespace MveBlockData

// A whole frame of widthBlocks x heightBlocks blocks (pixels rows from the top) as the decoding
// map's modes and the video data: blocks of one colour are filled (mode 14), the others raw
// (mode 11).
struct MveFrameData {
    std::vector<int> Modes;
    ByteWriter::Bytes Blocks;
    std::vector<std::size_t> Starts; // where each block's data begins in Blocks
};
MveFrameData EncodeMveFrame(const ByteWriter::Bytes& pixels, int widthBlocks, int heightBlocks);
// The frame coded against the frame the decoder shows before it (shown: the same size, or empty
// for none): blocks equal to it are copied from it (mode 0) and the others drawn in the fewest
// bytes: one colour filled (mode 14), two by rows of bits (mode 7), three or four by rows of
// two-bit values (mode 9), more raw (mode 11).
MveFrameData EncodeMveFrame(const ByteWriter::Bytes& pixels, const ByteWriter::Bytes& shown, int widthBlocks,
                            int heightBlocks);

// The frame in parts of at most maxBytes of block data each (one part when it fits), for frames
// larger than one opcode or chunk holds: each part's modes keep (mode 1, no data) the blocks of
// the other parts, so the parts' video opcodes, in order before one show, draw the whole frame.
// A single block larger than maxBytes is an invalid argument.
std::vector<MveFrameData> SplitMveFrame(const MveFrameData& frame, std::size_t maxBytes);

} // namespace Qor::Authoring
