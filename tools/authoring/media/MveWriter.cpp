/*
 * Builds an MVE movie as a header followed by chunks of ops, and encodes the 8x8 pixel blocks the
 * video ops carry. EncodeMveFrame chooses a mode per block and gathers modes, data and data
 * offsets in MveFrameData; SplitMveFrame can cut that into smaller parts. The caller passes the
 * modes to MveOps::Map and the bytes to MveOps::Video, then puts the ops into a chunk. The
 * MveBlockData functions can also be called directly for modes the frame encoders do not choose.
 */
#include "tools/authoring/media/MveWriter.h"

#include <algorithm>
#include <stdexcept>

namespace Qor::Authoring {
namespace {

using Bytes = ByteWriter::Bytes;

// Packs a w x h region at (ox, oy) of cells of cw x ch pixels, cell j at column cw (j mod n),
// row ch (j div n) with n cells per row, as indices into colours with bitsPer bits each.
std::uint64_t Pack(const MveBlock& block, int ox, int oy, int w, int h, int cw, int ch,
                   const std::vector<std::uint8_t>& colours, int bitsPer) {
    // Cell 0 takes the lowest bits. With two bits per cell, colours {10, 20, 30, 40} and cells 20,
    // 40, the result starts as 1 | 3 << 2 = 13. The callers here stay within 64 bits, the largest
    // being 32 cells of two bits or 64 of one.
    const int perRow = w / cw;
    const int cells = perRow * (h / ch);
    std::uint64_t bits = 0;
    for (int j = 0; j < cells; ++j) {
        const int x = ox + cw * (j % perRow);
        const int y = oy + ch * (j / perRow);
        // Only the top left pixel of a cell is read. Other pixels in a larger cell may differ
        // without an error, and their values are lost.
        const std::uint8_t pixel = block[static_cast<std::size_t>(y * 8 + x)];
        // The first match wins, so a colour listed twice is stored under its lower index.
        auto found = std::find(colours.begin(), colours.end(), pixel);
        if (found == colours.end()) {
            throw std::invalid_argument("pixel colour not among the block's colours");
        }
        bits |= static_cast<std::uint64_t>(found - colours.begin()) << (bitsPer * j);
    }
    return bits;
}

ByteWriter& U64(ByteWriter& w, std::uint64_t v) {
    return w.U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32));
}

// Quadrants run down the left side and then down the right: top left, bottom left, top right,
// bottom right.
constexpr int QuadrantX[] = {0, 0, 4, 4};
constexpr int QuadrantY[] = {0, 4, 0, 4};

} // namespace

MveWriter::MveWriter() {
    // Nothing in this header depends on the chunks that follow, so no field has to be patched at
    // the end.
    m_writer.Text("Ostravine MVE File").U8(0x1A).U8(0).U8(0x1A).U8(0).U8(0).U8(1).U8(0x33).U8(0x11);
}

MveWriter& MveWriter::Chunk(const std::vector<MveOp>& ops, std::uint16_t chunkType) {
    ByteWriter body;
    for (const MveOp& op : ops) {
        // The size counts the data without the four bytes of op header, so 10 data bytes take 14
        // in the chunk. The chunk length likewise leaves out its own four bytes. Both fields are
        // 16 bits wide, so an op's data and a whole chunk body must each stay below 65536 bytes.
        body.U16(static_cast<std::uint16_t>(op.Data.size())).U8(op.Type).U8(op.Version).Append(op.Data);
    }
    m_writer.U16(static_cast<std::uint16_t>(body.Size())).U16(chunkType).Append(body.Data());
    return *this;
}

MveWriter& MveWriter::Raw(const ByteWriter::Bytes& bytes) {
    m_writer.Append(bytes);
    return *this;
}

namespace MveOps {

MveOp End() { return {0, 0, {}}; }

MveOp Timing(std::uint32_t rate, std::uint16_t subdivision) {
    ByteWriter w;
    w.U32(rate).U16(subdivision);
    return {2, 0, w.Take()};
}

MveOp AudioSetUp(std::uint8_t version, std::uint16_t flags, std::uint16_t sampleRate) {
    ByteWriter w;
    w.U16(0).U16(flags).U16(sampleRate).U32(0x10000);
    return {3, version, w.Take()};
}

MveOp VideoSetUp(std::uint16_t widthBlocks, std::uint16_t heightBlocks) {
    ByteWriter w;
    w.U16(widthBlocks).U16(heightBlocks).U16(1).U16(0);
    return {5, 2, w.Take()};
}

MveOp Show() {
    ByteWriter w;
    w.U16(0).U16(0);
    return {7, 1, w.Take()};
}

MveOp Sound(std::uint16_t mask, std::uint16_t length, const ByteWriter::Bytes& bytes) {
    ByteWriter w;
    // The length is written as the caller gives it and is not derived from the number of bytes.
    w.U16(0).U16(mask).U16(length).Append(bytes);
    return {8, 0, w.Take()};
}

MveOp Silence(std::uint16_t mask, std::uint16_t length) {
    ByteWriter w;
    w.U16(0).U16(mask).U16(length);
    return {9, 0, w.Take()};
}

MveOp Palette(std::uint16_t first, const ByteWriter::Bytes& rgb) {
    ByteWriter w;
    // The count has 16 bits here, so a full palette of 768 bytes is stored as 256, unlike in the
    // FLC colour packets.
    w.U16(first).U16(static_cast<std::uint16_t>(rgb.size() / 3)).Append(rgb);
    return {12, 0, w.Take()};
}

MveOp Map(const std::vector<int>& modes) {
    // Two modes share a byte, the earlier one in the low half. Modes 11, 14, 7 become 0xEB, 0x07;
    // with an odd number of modes the last high half stays 0.
    Bytes map((modes.size() + 1) / 2, 0);
    for (std::size_t k = 0; k < modes.size(); ++k) {
        map[k / 2] = static_cast<std::uint8_t>(map[k / 2] | ((modes[k] & 15) << (k % 2 == 0 ? 0 : 4)));
    }
    return {15, 0, map};
}

MveOp Video(const ByteWriter::Bytes& blocks) {
    ByteWriter w;
    // Offsets in MveFrameData::Starts are relative to the block data and do not include these
    // leading zeros.
    w.Zeros(14).Append(blocks);
    return {17, 0, w.Take()};
}

} // namespace MveOps

namespace MveBlockData {

Bytes TwoColours(const MveBlock& block, std::uint8_t p0, std::uint8_t p1) {
    ByteWriter w;
    w.U8(p0).U8(p1);
    // The order of the two colours is itself the signal for the layout, so swapping them changes
    // the format. Ascending or equal gives one bit per pixel, 10 bytes in all; descending gives
    // one bit per 2x2 cell, 4 bytes in all.
    if (p0 <= p1) {
        for (int row = 0; row < 8; ++row) {
            w.U8(static_cast<std::uint8_t>(Pack(block, 0, row, 8, 1, 1, 1, {p0, p1}, 1)));
        }
    } else {
        w.U16(static_cast<std::uint16_t>(Pack(block, 0, 0, 8, 8, 2, 2, {p0, p1}, 1)));
    }
    return w.Take();
}

Bytes TwoColourQuadrants(const MveBlock& block, const std::array<std::uint8_t, 8>& colours) {
    ByteWriter w;
    for (int q = 0; q < 4; ++q) {
        const std::uint8_t a = colours[static_cast<std::size_t>(2 * q)];
        const std::uint8_t b = colours[static_cast<std::size_t>(2 * q + 1)];
        // 16 pixels at one bit fill the word, so a quadrant takes 4 bytes and the block 16.
        w.U8(a).U8(b).U16(static_cast<std::uint16_t>(Pack(block, QuadrantX[q], QuadrantY[q], 4, 4, 1, 1, {a, b}, 1)));
    }
    return w.Take();
}

Bytes TwoColourHalves(const MveBlock& block, const std::array<std::uint8_t, 4>& c) {
    // The second pair's order picks the split: ascending or equal means left and right halves,
    // descending means top and bottom. Either way a half has 32 pixels and one 32-bit word, for 12
    // bytes in all.
    const bool leftRight = c[2] <= c[3];
    const int w2 = leftRight ? 4 : 8;
    const int h2 = leftRight ? 8 : 4;
    ByteWriter w;
    w.U8(c[0]).U8(c[1]).U32(static_cast<std::uint32_t>(Pack(block, 0, 0, w2, h2, 1, 1, {c[0], c[1]}, 1)));
    w.U8(c[2]).U8(c[3]);
    w.U32(static_cast<std::uint32_t>(Pack(block, leftRight ? 4 : 0, leftRight ? 0 : 4, w2, h2, 1, 1, {c[2], c[3]}, 1)));
    return w.Take();
}

Bytes FourColours(const MveBlock& block, const std::array<std::uint8_t, 4>& c) {
    const std::vector<std::uint8_t> colours(c.begin(), c.end());
    ByteWriter w;
    w.U8(c[0]).U8(c[1]).U8(c[2]).U8(c[3]);
    // The order within each pair selects one of four layouts. Both ascending: two bits per pixel,
    // 20 bytes. Only the first: 2x2 cells, 8 bytes. Only the second: cells two wide and one high,
    // 12 bytes. Neither: cells one wide and two high, 12 bytes. Colours {1, 2, 9, 5} therefore
    // give 2x2 cells.
    if (c[0] <= c[1] && c[2] <= c[3]) {
        for (int row = 0; row < 8; ++row) {
            w.U16(static_cast<std::uint16_t>(Pack(block, 0, row, 8, 1, 1, 1, colours, 2)));
        }
    } else if (c[0] <= c[1]) {
        w.U32(static_cast<std::uint32_t>(Pack(block, 0, 0, 8, 8, 2, 2, colours, 2)));
    } else if (c[2] <= c[3]) {
        U64(w, Pack(block, 0, 0, 8, 8, 2, 1, colours, 2));
    } else {
        U64(w, Pack(block, 0, 0, 8, 8, 1, 2, colours, 2));
    }
    return w.Take();
}

Bytes FourColourQuadrants(const MveBlock& block, const std::array<std::uint8_t, 16>& c) {
    ByteWriter w;
    for (int q = 0; q < 4; ++q) {
        const std::vector<std::uint8_t> colours(c.begin() + 4 * q, c.begin() + 4 * q + 4);
        for (std::uint8_t colour : colours) {
            w.U8(colour);
        }
        // 16 pixels at two bits fill 32 bits; with its four colours a quadrant takes 8 bytes, the
        // block 32.
        w.U32(static_cast<std::uint32_t>(Pack(block, QuadrantX[q], QuadrantY[q], 4, 4, 1, 1, colours, 2)));
    }
    return w.Take();
}

Bytes FourColourHalves(const MveBlock& block, const std::array<std::uint8_t, 8>& c) {
    // The first pair of the second half decides the split, as c[2] and c[3] do in TwoColourHalves.
    // A half takes 4 colours and 64 bits, so the block is 24 bytes.
    const bool leftRight = c[4] <= c[5];
    const int w2 = leftRight ? 4 : 8;
    const int h2 = leftRight ? 8 : 4;
    const std::vector<std::uint8_t> first(c.begin(), c.begin() + 4);
    const std::vector<std::uint8_t> second(c.begin() + 4, c.end());
    ByteWriter w;
    for (std::uint8_t colour : first) {
        w.U8(colour);
    }
    U64(w, Pack(block, 0, 0, w2, h2, 1, 1, first, 2));
    for (std::uint8_t colour : second) {
        w.U8(colour);
    }
    U64(w, Pack(block, leftRight ? 4 : 0, leftRight ? 0 : 4, w2, h2, 1, 1, second, 2));
    return w.Take();
}

Bytes Raw(const MveBlock& block) {
    return Bytes(block.begin(), block.end());
}

Bytes Cells(const MveBlock& block) {
    Bytes out;
    for (int i = 0; i < 16; ++i) {
        // Takes the top left pixel of each 2x2 cell, row by row. For i = 5 that is index 2 * 8 + 2
        // = 18, the pixel at column 2, row 2.
        out.push_back(block[static_cast<std::size_t>(2 * (i / 4) * 8 + 2 * (i % 4))]);
    }
    return out;
}

Bytes Quadrants(const MveBlock& block) {
    // One pixel per 4x4 quadrant, going across before down: top left, top right, bottom left,
    // bottom right. This is not the order of QuadrantX and QuadrantY.
    return {block[0], block[4], block[32], block[36]};
}

Bytes Fill(std::uint8_t colour) {
    return {colour};
}

Bytes Checkerboard(std::uint8_t p0, std::uint8_t p1) {
    return {p0, p1};
}

} // namespace MveBlockData

namespace {

// BlockAt reads without bounds checks and relies on this exact size. 40 x 25 blocks need 320 * 200
// = 64000 bytes; zero blocks with no pixels pass.
void CheckFrame(const Bytes& pixels, int widthBlocks, int heightBlocks) {
    if (widthBlocks < 0 || heightBlocks < 0 ||
        pixels.size() != static_cast<std::size_t>(widthBlocks * 8 * heightBlocks * 8)) {
        throw std::invalid_argument("frame pixels must cover the blocks exactly");
    }
}

MveBlock BlockAt(const Bytes& pixels, int width, int bx, int by) {
    MveBlock block{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            block[static_cast<std::size_t>(y * 8 + x)] = pixels[static_cast<std::size_t>((by * 8 + y) * width + bx * 8 + x)];
        }
    }
    return block;
}

// SplitMveFrame gives this mode, which carries no data, to the blocks outside a part.
constexpr int KeepMode = 1;

void AddBlock(MveFrameData& frame, int mode, const Bytes& data) {
    frame.Modes.push_back(mode);
    // The start has to be taken before the data is appended. A block without data gets the same
    // start as the block after it, and Modes and Starts stay the same length, which SplitMveFrame
    // checks.
    frame.Starts.push_back(frame.Blocks.size());
    frame.Blocks.insert(frame.Blocks.end(), data.begin(), data.end());
}

// The block in the fewest bytes of the modes that draw it alone.
void AddDrawnBlock(MveFrameData& frame, const MveBlock& block) {
    // Sorting and removing duplicates gives the number of distinct colours and the ascending order
    // that the variants below depend on. The data takes 1, 10, 20 or 64 bytes.
    std::vector<std::uint8_t> colours(block.begin(), block.end());
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (colours.size() == 1) {
        AddBlock(frame, 14, MveBlockData::Fill(colours[0]));
    } else if (colours.size() == 2) {
        // Ascending colours choose the variant of one bit per pixel.
        AddBlock(frame, 7, MveBlockData::TwoColours(block, colours[0], colours[1]));
    } else if (colours.size() <= 4) {
        // Three colours are filled up by repeating the largest: {3, 8, 20} becomes {3, 8, 20, 20}.
        // The equal pair still counts as ascending, and Pack never uses index 3.
        colours.resize(4, colours.back());
        // Both pairs ascending choose the variant of two bits per pixel.
        AddBlock(frame, 9, MveBlockData::FourColours(block, {colours[0], colours[1], colours[2], colours[3]}));
    } else {
        AddBlock(frame, 11, MveBlockData::Raw(block));
    }
}

} // namespace

// Uses just two modes, a fill for a block of one colour and raw pixels for the rest, with blocks
// taken row by row from the top left.
MveFrameData EncodeMveFrame(const ByteWriter::Bytes& pixels, int widthBlocks, int heightBlocks) {
    CheckFrame(pixels, widthBlocks, heightBlocks);
    MveFrameData frame;
    for (int by = 0; by < heightBlocks; ++by) {
        for (int bx = 0; bx < widthBlocks; ++bx) {
            const MveBlock block = BlockAt(pixels, widthBlocks * 8, bx, by);
            const bool flat = std::all_of(block.begin(), block.end(), [&](std::uint8_t p) { return p == block[0]; });
            AddBlock(frame, flat ? 14 : 11, flat ? MveBlockData::Fill(block[0]) : MveBlockData::Raw(block));
        }
    }
    return frame;
}

// Compares each block with the same place in shown. An equal block gets mode 0 and no data; a
// changed one is drawn without reference to other pixels. With shown empty, every block is drawn.
MveFrameData EncodeMveFrame(const ByteWriter::Bytes& pixels, const ByteWriter::Bytes& shown, int widthBlocks,
                            int heightBlocks) {
    CheckFrame(pixels, widthBlocks, heightBlocks);
    if (!shown.empty()) {
        CheckFrame(shown, widthBlocks, heightBlocks);
    }
    MveFrameData frame;
    for (int by = 0; by < heightBlocks; ++by) {
        for (int bx = 0; bx < widthBlocks; ++bx) {
            const MveBlock block = BlockAt(pixels, widthBlocks * 8, bx, by);
            if (!shown.empty() && BlockAt(shown, widthBlocks * 8, bx, by) == block) {
                AddBlock(frame, 0, {});
            } else {
                AddDrawnBlock(frame, block);
            }
        }
    }
    return frame;
}

// Fills each part with as many consecutive blocks as fit in maxBytes. Block sizes 64, 1, 64 with a
// limit of 100 give a part with the first two (65 bytes) and one with the third. Starts must not
// decrease, as sizes come from their differences.
std::vector<MveFrameData> SplitMveFrame(const MveFrameData& frame, std::size_t maxBytes) {
    const std::size_t blocks = frame.Modes.size();
    if (frame.Starts.size() != blocks) {
        throw std::invalid_argument("a frame to split needs the start of every block's data");
    }
    const auto end = [&](std::size_t block) { return block + 1 < blocks ? frame.Starts[block + 1] : frame.Blocks.size(); };
    std::vector<MveFrameData> parts;
    std::size_t first = 0;
    // The second condition makes a frame without blocks return one empty part instead of none.
    while (first < blocks || parts.empty()) {
        std::size_t last = first;
        while (last < blocks && end(last) - frame.Starts[first] <= maxBytes) {
            ++last;
        }
        // A block is never divided; without this throw, first would not advance and the loop would
        // not end.
        if (last == first && first < blocks) {
            throw std::invalid_argument("a block's data is larger than a part");
        }
        MveFrameData part;
        // Each part has a mode for every block of the frame, so its map covers the full picture
        // and only its own blocks are replaced.
        part.Modes.assign(blocks, KeepMode);
        part.Starts.assign(blocks, 0);
        for (std::size_t b = first; b < last; ++b) {
            part.Modes[b] = frame.Modes[b];
            // Offsets are moved to count from the part's own data: a block at 65 that opens the
            // second part starts at 0 there.
            part.Starts[b] = frame.Starts[b] - frame.Starts[first];
        }
        const std::size_t from = first < blocks ? frame.Starts[first] : 0;
        const std::size_t to = last > first ? end(last - 1) : from;
        part.Blocks.assign(frame.Blocks.begin() + static_cast<std::ptrdiff_t>(from),
                           frame.Blocks.begin() + static_cast<std::ptrdiff_t>(to));
        // The kept blocks before and after the part start where the part's data does and ends.
        for (std::size_t b = last; b < blocks; ++b) {
            part.Starts[b] = part.Blocks.size();
        }
        parts.push_back(std::move(part));
        first = last;
    }
    return parts;
}

} // namespace Qor::Authoring
