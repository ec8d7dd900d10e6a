/*
 * Draws one 8 x 8 block of a frame by copying earlier pixels, expanding colour patterns or storing
 * plain pixels. Decode picks the mode, reads through a BlockData placed at the block's first data
 * byte and writes through a Block placed at its top-left pixel. The pattern functions return how
 * many bytes they used, which Decode adds to the start so that the caller can find the next block.
 * Nothing is kept between calls except the pixels in the current buffer.
 */
#include "formats/media/MveBlocks.h"

#include "runtime/core/Exceptions.h"

#include <cstring>

namespace Qor::Formats::MveBlocks {
namespace {

constexpr std::int32_t Side = 8;

// Reads a block's data bytes from its start.
class BlockData {
public:
    // Checks nothing yet, so a block whose mode takes no data may be placed at the very end of the
    // data.
    BlockData(ByteSpan data, std::int32_t start) : m_data(data), m_start(start) {}

    std::uint8_t Byte(std::int32_t i) const { return Bytes::ByteAt(m_data, m_start + i); }
    std::uint16_t U16(std::int32_t i) const { return Bytes::UInt16At(m_data, m_start + i); }
    std::uint32_t U32(std::int32_t i) const { return Bytes::UInt32At(m_data, m_start + i); }
    // The first four bytes are the low half, so pixel 0 of a pattern takes the lowest bits of the
    // first byte.
    std::uint64_t U64(std::int32_t i) const {
        return U32(i) | (static_cast<std::uint64_t>(U32(i + 4)) << 32);
    }
    std::int32_t Start() const { return m_start; }

private:
    ByteSpan m_data;
    std::int32_t m_start;
};

// Writes pixels of one block; coordinates are within the block.
class Block {
public:
    // Turns the corner into an offset in the buffer: (16, 8) in a frame 640 wide is 5136. The
    // frames hold references, so writes go to the caller's buffer.
    Block(Frames frames, std::int32_t x, std::int32_t y)
        : m_frames(frames), m_offset(static_cast<std::int64_t>(y) * frames.Width + x) {}

    void Set(std::int32_t px, std::int32_t py, std::uint8_t value) {
        const std::int64_t at = m_offset + static_cast<std::int64_t>(py) * m_frames.Width + px;
        // The bound is the buffer, not the row: a pixel beyond the right edge would land on the
        // next row.
        if (at < 0 || at >= static_cast<std::int64_t>(m_frames.Current.size())) {
            ThrowOutOfRange();
        }
        m_frames.Current[static_cast<std::size_t>(at)] = value;
    }

    // True when the whole 8 x 8 block lies inside the current buffer.
    bool Fits() const {
        const std::int64_t last = m_offset + 7 * static_cast<std::int64_t>(m_frames.Width) + 7;
        return m_offset >= 0 && last < static_cast<std::int64_t>(m_frames.Current.size());
    }

    void Fill(std::int32_t px, std::int32_t py, std::int32_t w, std::int32_t h, std::uint8_t value) {
        for (std::int32_t j = 0; j < h; ++j) {
            for (std::int32_t i = 0; i < w; ++i) {
                Set(px + i, py + j, value);
            }
        }
    }

    // Copies 8 rows of 8 from source at the block's place moved by (dx, dy); a source that
    // starts before the buffer or ends past it leaves the block unchanged. Rows run on into
    // each other at the frame's edges, and bytes are copied forwards one at a time.
    void CopyFrom(const ByteVector& source, std::int32_t dx, std::int32_t dy) {
        const std::int64_t from = m_offset + dx + static_cast<std::int64_t>(dy) * m_frames.Width;
        const std::int64_t last = from + 7 * static_cast<std::int64_t>(m_frames.Width) + 7;
        // Checking the first and last byte covers those between them, so the loop can index the
        // source directly.
        if (from < 0 || last >= static_cast<std::int64_t>(source.size())) {
            return;
        }
        for (std::int32_t py = 0; py < Side; ++py) {
            for (std::int32_t px = 0; px < Side; ++px) {
                const std::int64_t at = from + static_cast<std::int64_t>(py) * m_frames.Width + px;
                Set(px, py, source[static_cast<std::size_t>(at)]);
            }
        }
    }

    // Paints w x h pixels at (ox, oy) from a bit pattern of one bit per pixel, pixel j at
    // (j mod w, j div w): colour b where the bit is set, a where clear.
    void TwoColours(std::int32_t ox, std::int32_t oy, std::int32_t w, std::int32_t h, std::uint64_t bits,
                    std::uint8_t a, std::uint8_t b) {
        for (std::int32_t j = 0; j < w * h; ++j) {
            Set(ox + j % w, oy + j / w, ((bits >> j) & 1) ? b : a);
        }
    }

    // The same with two bits per pixel choosing one of four colours.
    void FourColours(std::int32_t ox, std::int32_t oy, std::int32_t w, std::int32_t h, std::uint64_t bits,
                     const std::uint8_t* colours) {
        for (std::int32_t j = 0; j < w * h; ++j) {
            Set(ox + j % w, oy + j / w, colours[(bits >> (2 * j)) & 3]);
        }
    }

private:
    Frames m_frames;
    std::int64_t m_offset;
};

// Quadrant origins in the order top-left, bottom-left, top-right, bottom-right.
constexpr std::int32_t QuadrantX[] = {0, 0, 4, 4};
constexpr std::int32_t QuadrantY[] = {0, 4, 0, 4};

// Spreads one byte over offsets that clear the block itself. Values below 56 give 8 to 14 across
// and 0 to 7 down; the rest give -14 to 14 across and 8 to 14 down. So 0 is (8, 0), 55 is (14, 7),
// 56 is (-14, 8) and 255 is (11, 14).
void NearOffset(std::uint8_t b, std::int32_t& dx, std::int32_t& dy) {
    if (b < 56) {
        dx = 8 + b % 7;
        dy = b / 7;
    } else {
        dx = -14 + (b - 56) % 29;
        dy = 8 + (b - 56) / 29;
    }
}

// The order of the two colours selects the layout, which costs no picture since swapping them and
// inverting the bits draws the same block. Ascending or equal means one bit per pixel, 2 + 8
// bytes; descending means one bit per 2 x 2 square, 2 + 2 bytes.
std::int32_t TwoColourPattern(const BlockData& d, Block& block) {
    const std::uint8_t p0 = d.Byte(0);
    const std::uint8_t p1 = d.Byte(1);
    if (p0 <= p1) {
        for (std::int32_t row = 0; row < Side; ++row) {
            block.TwoColours(0, row, Side, 1, d.Byte(2 + row), p0, p1);
        }
        return 10;
    }
    const std::uint16_t bits = d.U16(2);
    for (std::int32_t i = 0; i < 16; ++i) {
        // Bit i covers the square in column i mod 4 and row i div 4, so bit 5 paints from (2, 2).
        block.Fill(2 * (i % 4), 2 * (i / 4), 2, 2, ((bits >> i) & 1) ? p1 : p0);
    }
    return 4;
}

// An ascending or equal first pair means four quadrants of two colours and 16 bits each, 16 bytes
// in all. The pairs of the later quadrants may be in either order, as only the first is tested.
std::int32_t TwoColourQuadrants(const BlockData& d, Block& block) {
    const std::uint8_t p0 = d.Byte(0);
    const std::uint8_t p1 = d.Byte(1);
    if (p0 <= p1) {
        for (std::int32_t q = 0; q < 4; ++q) {
            block.TwoColours(QuadrantX[q], QuadrantY[q], 4, 4, d.U16(4 * q + 2), d.Byte(4 * q), d.Byte(4 * q + 1));
        }
        return 16;
    }
    // With a descending first pair the block is two halves of 2 + 4 bytes, the second starting at
    // byte 6. The order of its colours chooses left and right halves or top and bottom ones.
    const std::uint8_t p2 = d.Byte(6);
    const std::uint8_t p3 = d.Byte(7);
    if (p2 <= p3) {
        block.TwoColours(0, 0, 4, 8, d.U32(2), p0, p1);
        block.TwoColours(4, 0, 4, 8, d.U32(8), p2, p3);
    } else {
        block.TwoColours(0, 0, 8, 4, d.U32(2), p0, p1);
        block.TwoColours(0, 4, 8, 4, d.U32(8), p2, p3);
    }
    return 12;
}

// The order within both colour pairs selects one of four cell sizes: both ascending gives single
// pixels (20 bytes), only the first 2 x 2 squares (8), only the second cells 2 wide and 1 high
// (12), neither cells 1 wide and 2 high (12). Equal colours count as ascending.
std::int32_t FourColourPattern(const BlockData& d, Block& block) {
    const std::uint8_t colours[4] = {d.Byte(0), d.Byte(1), d.Byte(2), d.Byte(3)};
    if (colours[0] <= colours[1] && colours[2] <= colours[3]) {
        for (std::int32_t row = 0; row < Side; ++row) {
            block.FourColours(0, row, Side, 1, d.U16(4 + 2 * row), colours);
        }
        return 20;
    }
    if (colours[0] <= colours[1]) {
        const std::uint32_t bits = d.U32(4);
        for (std::int32_t i = 0; i < 16; ++i) {
            block.Fill(2 * (i % 4), 2 * (i / 4), 2, 2, colours[(bits >> (2 * i)) & 3]);
        }
        return 8;
    }
    const std::uint64_t bits = d.U64(4);
    for (std::int32_t i = 0; i < 32; ++i) {
        const std::uint8_t colour = colours[(bits >> (2 * i)) & 3];
        // Both shapes take 32 cells, numbered along the rows: cell 13 starts at (2, 3) when wide
        // and at (5, 2) when tall.
        if (colours[2] <= colours[3]) {
            block.Fill(2 * (i % 4), i / 4, 2, 1, colour);
        } else {
            block.Fill(i % 8, 2 * (i / 8), 1, 2, colour);
        }
    }
    return 12;
}

// Quadrants take 4 colours and 4 pattern bytes each, 32 in all; halves take 4 + 8 bytes each, 24
// in all. Only the first two colours of a group are compared, and the order of the other two means
// nothing here.
std::int32_t FourColourQuadrants(const BlockData& d, Block& block) {
    if (d.Byte(0) <= d.Byte(1)) {
        for (std::int32_t q = 0; q < 4; ++q) {
            const std::int32_t at = 8 * q;
            const std::uint8_t colours[4] = {d.Byte(at), d.Byte(at + 1), d.Byte(at + 2), d.Byte(at + 3)};
            block.FourColours(QuadrantX[q], QuadrantY[q], 4, 4, d.U32(at + 4), colours);
        }
        return 32;
    }
    const std::uint8_t first[4] = {d.Byte(0), d.Byte(1), d.Byte(2), d.Byte(3)};
    const std::uint8_t second[4] = {d.Byte(12), d.Byte(13), d.Byte(14), d.Byte(15)};
    if (second[0] <= second[1]) {
        block.FourColours(0, 0, 4, 8, d.U64(4), first);
        block.FourColours(4, 0, 4, 8, d.U64(16), second);
    } else {
        block.FourColours(0, 0, 8, 4, d.U64(4), first);
        block.FourColours(0, 4, 8, 4, d.U64(16), second);
    }
    return 24;
}

std::int32_t Raw(const BlockData& d, Block& block) {
    // Tested before the first write, so a block that does not fit leaves the buffer unchanged.
    if (!block.Fits()) {
        throw std::out_of_range(Messages::DestinationTooShort);
    }
    for (std::int32_t j = 0; j < 64; ++j) {
        block.Set(j % 8, j / 8, d.Byte(j));
    }
    return 64;
}

} // namespace

std::int32_t Decode(std::int32_t mode, ByteSpan data, std::int32_t position, Frames frames,
                    std::int32_t x, std::int32_t y) {
    const BlockData d(data, position);
    Block block(frames, x, y);
    std::int32_t used = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    switch (mode) {
    case 0:
        block.CopyFrom(frames.Shown, 0, 0);
        break;
    case 2:
    case 3:
        // Blocks are drawn along the rows from the top, so mode 2 reads to the right or below,
        // where this frame has not drawn yet, while the negated offset of mode 3 reaches pixels
        // already drawn.
        NearOffset(d.Byte(0), dx, dy);
        if (mode == 3) {
            dx = -dx;
            dy = -dy;
        }
        block.CopyFrom(frames.Current, dx, dy);
        used = 1;
        break;
    case 4: {
        // Each half of the byte is an offset from -8 to 7, across in the low half: 0x88 means no
        // movement and 0x9A means 2 right and 1 down.
        const std::uint8_t b = d.Byte(0);
        block.CopyFrom(frames.Shown, (b & 15) - 8, (b >> 4) - 8);
        used = 1;
        break;
    }
    case 5:
        // The bytes are signed, so 0xFF moves by -1 and the reach is -128 to 127 each way.
        block.CopyFrom(frames.Shown, static_cast<std::int8_t>(d.Byte(0)), static_cast<std::int8_t>(d.Byte(1)));
        used = 2;
        break;
    case 7: used = TwoColourPattern(d, block); break;
    case 8: used = TwoColourQuadrants(d, block); break;
    case 9: used = FourColourPattern(d, block); break;
    case 10: used = FourColourQuadrants(d, block); break;
    case 11: used = Raw(d, block); break;
    case 12:
        for (std::int32_t i = 0; i < 16; ++i) {
            block.Fill(2 * (i % 4), 2 * (i / 4), 2, 2, d.Byte(i));
        }
        used = 16;
        break;
    case 13:
        // The colours run along the rows here, top-right second, unlike the quadrant order of
        // modes 8 and 10.
        block.Fill(0, 0, 4, 4, d.Byte(0));
        block.Fill(4, 0, 4, 4, d.Byte(1));
        block.Fill(0, 4, 4, 4, d.Byte(2));
        block.Fill(4, 4, 4, 4, d.Byte(3));
        used = 4;
        break;
    case 14:
        block.Fill(0, 0, Side, Side, d.Byte(0));
        used = 1;
        break;
    case 15: {
        const std::uint8_t even = d.Byte(0);
        const std::uint8_t odd = d.Byte(1);
        // A checkerboard: the first colour takes pixels whose x + y is even, starting with (0, 0).
        for (std::int32_t j = 0; j < 64; ++j) {
            block.Set(j % 8, j / 8, ((j % 8 + j / 8) % 2) ? odd : even);
        }
        used = 2;
        break;
    }
    default: // modes 1 and 6 leave the block as it is
        break;
    }
    // Counts the offset bytes even when a copy was skipped for a source outside the buffer, so the
    // next block still starts at its own data.
    return d.Start() + used;
}

} // namespace Qor::Formats::MveBlocks
