/*
 * Assembles an FLC animation in memory and encodes the data of its sub-chunks. The free functions
 * turn whole frames of one byte per pixel into colour, run or delta bytes. The caller wraps those
 * in chunks and hands them to FlcWriter, which appends to a single buffer. The constructor leaves
 * the file size at zero, and Take fills it in, so Take has to come after the last chunk. The frame
 * count is written as passed and is not checked against the number of Frame calls.
 */
#include "tools/authoring/media/FlcWriter.h"

#include <algorithm>

namespace Qor::Authoring {
namespace {

using Bytes = ByteWriter::Bytes;

// Length of the run of equal bytes at x within [x, end).
int RepeatLength(const Bytes& line, int x, int end) {
    // The result is at least 1, since the byte at x counts as its own run.
    int n = 1;
    while (x + n < end && line[static_cast<std::size_t>(x + n)] == line[static_cast<std::size_t>(x)]) {
        ++n;
    }
    return n;
}

// Copies row y out of the frame. The frame must hold at least (y + 1) * width bytes, as nothing
// here checks its size.
Bytes Line(const Bytes& frame, int width, int y) {
    auto first = frame.begin() + static_cast<std::ptrdiff_t>(y) * width;
    return Bytes(first, first + width);
}

constexpr int MaxLinePackets = 255; // a line's packet count is one byte
// The copy length shares a signed byte with the negative repeat counts, so 127 is the largest
// value that still reads as positive.
constexpr int MaxCopy = 127;

// Packets that copy the line from x to its end as it is, without skips.
int CopyRest(const Bytes& to, int x, int width, ByteWriter& packets) {
    int count = 0;
    for (; x < width; x += MaxCopy, ++count) {
        const int n = std::min(MaxCopy, width - x);
        packets.U8(0).U8(static_cast<std::uint8_t>(n));
        for (int i = x; i < x + n; ++i) {
            packets.U8(to[static_cast<std::size_t>(i)]);
        }
    }
    return count;
}

// Packets of one line of a byte delta: skip, then a copy (positive count) or a repeat
// (negative count) of the changed bytes. When the changes are too scattered for the packet
// count's byte, the rest of the line is copied whole, unchanged bytes included.
void BytePackets(const Bytes& from, const Bytes& to, int width, ByteWriter& out) {
    ByteWriter packets;
    int count = 0;
    int x = 0;
    while (x < width) {
        // The second term is the number of packets CopyRest would need from x. A pass adds at most
        // one packet, so testing first stops the sum at exactly 255. With 640 pixels where every
        // second one changed, 253 packets reach x = 506; the 134 bytes left need 2 more, which
        // makes 255.
        if (count + (width - x + MaxCopy - 1) / MaxCopy >= MaxLinePackets) {
            count += CopyRest(to, x, width, packets);
            break;
        }
        int skip = 0;
        while (x < width && from[static_cast<std::size_t>(x)] == to[static_cast<std::size_t>(x)] && skip < 255) {
            ++x;
            ++skip;
        }
        // Unchanged bytes at the end of a line need no packet, so a line without changes ends up
        // as a count of 0 alone.
        if (x >= width) {
            break;
        }
        int end = x;
        while (end < width && end - x < MaxCopy && from[static_cast<std::size_t>(end)] != to[static_cast<std::size_t>(end)]) {
            ++end;
        }
        if (end == x) { // skip reached 255 on an unchanged byte: a packet copying nothing
            packets.U8(static_cast<std::uint8_t>(skip)).U8(0).U8(0);
            ++count;
            continue;
        }
        // Only a run at the start of the changed stretch is looked for. Changes 7 7 7 9 give a
        // repeat packet (0xFD, 7) and then a copy of the 9 with skip 0, while 9 7 7 7 is copied as
        // four bytes.
        const int repeat = RepeatLength(to, x, end);
        packets.U8(static_cast<std::uint8_t>(skip));
        if (repeat >= 3) {
            packets.U8(static_cast<std::uint8_t>(-repeat)).U8(to[static_cast<std::size_t>(x)]);
            x += repeat;
        } else {
            packets.U8(static_cast<std::uint8_t>(end - x));
            for (int i = x; i < end; ++i) {
                packets.U8(to[static_cast<std::size_t>(i)]);
            }
            x = end;
        }
        ++count;
    }
    // The count goes before the packets but is known only after them, which is why they are
    // collected in a buffer of their own.
    out.U8(static_cast<std::uint8_t>(count)).Append(packets.Data());
}

// Packets of one line of a word delta, over pixel pairs.
int WordPackets(const Bytes& from, const Bytes& to, int pairs, ByteWriter& out) {
    auto pairChanged = [&](int p) {
        return from[static_cast<std::size_t>(2 * p)] != to[static_cast<std::size_t>(2 * p)] ||
               from[static_cast<std::size_t>(2 * p + 1)] != to[static_cast<std::size_t>(2 * p + 1)];
    };
    auto samePair = [&](int a, int b) {
        return to[static_cast<std::size_t>(2 * a)] == to[static_cast<std::size_t>(2 * b)] &&
               to[static_cast<std::size_t>(2 * a + 1)] == to[static_cast<std::size_t>(2 * b + 1)];
    };
    int count = 0;
    int p = 0;
    while (p < pairs) {
        int skip = 0;
        // The skip is stored in bytes, twice the number of pairs, so 127 pairs (254) is the most
        // one byte can hold.
        while (p < pairs && !pairChanged(p) && skip < 127) {
            ++p;
            ++skip;
        }
        if (p >= pairs) {
            break;
        }
        int end = p;
        // The first pair is taken even if it is unchanged, which happens when the skip stopped at
        // 127. That pair is then copied as it is, so the loop moves on: with 128 unchanged pairs
        // before a change, the packet skips 127 and copies one.
        while (end < pairs && end - p < 127 && (pairChanged(end) || end == p)) {
            ++end;
        }
        int repeat = 1;
        while (p + repeat < end && samePair(p, p + repeat)) {
            ++repeat;
        }
        out.U8(static_cast<std::uint8_t>(2 * skip));
        if (repeat >= 2) {
            out.U8(static_cast<std::uint8_t>(-repeat)).U8(to[static_cast<std::size_t>(2 * p)]).U8(to[static_cast<std::size_t>(2 * p + 1)]);
            p += repeat;
        } else {
            out.U8(static_cast<std::uint8_t>(end - p));
            for (int i = 2 * p; i < 2 * end; ++i) {
                out.U8(to[static_cast<std::size_t>(i)]);
            }
            p = end;
        }
        // The count may stay 0 for a changed line of odd width, when only its last pixel differs;
        // FlcWordDelta stores that pixel separately.
        ++count;
    }
    return count;
}

} // namespace

FlcWriter::FlcWriter(std::uint16_t frames, std::uint16_t width, std::uint16_t height, std::uint32_t speed,
                     std::uint32_t firstFrame) {
    m_writer.U32(0).U16(0xAF12).U16(frames).U16(width).U16(height).U16(8).U16(3).U32(speed);
    // The padding is worked out from the current size, so the two values land at offsets 80 and 84
    // whatever is written before them, as long as that stays within 80 bytes. firstFrame is only
    // recorded: with a prefix chunk of 10 data bytes in front, the caller has to pass 128 + 16 =
    // 144.
    m_writer.Zeros(80 - m_writer.Size()).U32(firstFrame).U32(0);
    m_writer.Zeros(128 - m_writer.Size());
}

FlcWriter& FlcWriter::Frame(const std::vector<FlcChunk>& subChunks) {
    const std::size_t start = m_writer.Reserve32();
    // With the size field this makes a 16-byte frame header. A sub-chunk adds 6 bytes to its data,
    // so one with 10 data bytes gives a frame of 32.
    m_writer.U16(0xF1FA).U16(static_cast<std::uint16_t>(subChunks.size())).Zeros(8);
    for (const FlcChunk& chunk : subChunks) {
        m_writer.U32(static_cast<std::uint32_t>(6 + chunk.Data.size())).U16(chunk.Type).Append(chunk.Data);
    }
    m_writer.Patch32(start, static_cast<std::int32_t>(m_writer.Size() - start));
    return *this;
}

FlcWriter& FlcWriter::Chunk(std::uint16_t type, const ByteWriter::Bytes& data) {
    m_writer.U32(static_cast<std::uint32_t>(6 + data.size())).U16(type).Append(data);
    return *this;
}

FlcWriter& FlcWriter::Raw(const ByteWriter::Bytes& bytes) {
    m_writer.Append(bytes);
    return *this;
}

ByteWriter::Bytes FlcWriter::Take() {
    m_writer.Patch32(0, static_cast<std::int32_t>(m_writer.Size()));
    return m_writer.Take();
}

ByteWriter::Bytes FlcColours(const std::vector<FlcColourPacket>& packets) {
    ByteWriter w;
    w.U16(static_cast<std::uint16_t>(packets.size()));
    for (const FlcColourPacket& packet : packets) {
        // The entry count is cut to a byte, so 768 bytes of colour, 256 entries, become 0.
        w.U8(packet.Skip).U8(static_cast<std::uint8_t>(packet.Rgb.size() / 3)).Append(packet.Rgb);
    }
    return w.Take();
}

ByteWriter::Bytes FlcByteRuns(const ByteWriter::Bytes& frame, int width, int height) {
    ByteWriter w;
    for (int y = 0; y < height; ++y) {
        const Bytes line = Line(frame, width, y);
        // The packet count of the line is left at 0; FLC readers decode until the width is filled.
        w.U8(0);
        int x = 0;
        while (x < width) {
            const int repeat = std::min(RepeatLength(line, x, width), 127);
            if (repeat >= 3) {
                w.U8(static_cast<std::uint8_t>(repeat)).U8(line[static_cast<std::size_t>(x)]);
                x += repeat;
                continue;
            }
            int end = x;
            // A copy stops where a run of three or more starts, so that the next pass can store it
            // as a repeat.
            while (end < width && end - x < 127 && RepeatLength(line, end, width) < 3) {
                ++end;
            }
            end = std::max(end, x + 1);
            w.U8(static_cast<std::uint8_t>(-(end - x)));
            for (int i = x; i < end; ++i) {
                w.U8(line[static_cast<std::size_t>(i)]);
            }
            x = end;
        }
    }
    return w.Take();
}

ByteWriter::Bytes FlcByteDelta(const ByteWriter::Bytes& from, const ByteWriter::Bytes& to, int width, int height) {
    int first = 0;
    while (first < height && Line(from, width, first) == Line(to, width, first)) {
        ++first;
    }
    int last = height - 1;
    while (last >= first && Line(from, width, last) == Line(to, width, last)) {
        --last;
    }
    ByteWriter w;
    const int lines = last >= first ? last - first + 1 : 0;
    w.U16(static_cast<std::uint16_t>(lines < 1 ? 0 : first)).U16(static_cast<std::uint16_t>(lines));
    for (int y = first; y < first + lines; ++y) {
        BytePackets(Line(from, width, y), Line(to, width, y), width, w);
    }
    return w.Take();
}

ByteWriter::Bytes FlcWordDelta(const ByteWriter::Bytes& from, const ByteWriter::Bytes& to, int width, int height) {
    ByteWriter body;
    int entries = 0;
    int skipped = 0;
    for (int y = 0; y < height; ++y) {
        const Bytes a = Line(from, width, y);
        const Bytes b = Line(to, width, y);
        if (a == b) {
            ++skipped;
            continue;
        }
        if (skipped > 0) {
            // The top two bits tell the words before a line's packets apart: both set for skipped
            // lines (3 lines give 0xFFFD), only the highest for a last pixel, none for a packet
            // count. The count therefore comes last. Unchanged lines at the bottom are never
            // written.
            body.U16(static_cast<std::uint16_t>(-skipped));
            skipped = 0;
        }
        if (width % 2 != 0) {
            body.U16(static_cast<std::uint16_t>(0x8000 | b[static_cast<std::size_t>(width - 1)]));
        }
        ByteWriter packets;
        const int count = WordPackets(a, b, width / 2, packets);
        body.U16(static_cast<std::uint16_t>(count)).Append(packets.Data());
        // Counts changed lines only; the skip words are not entries.
        ++entries;
    }
    ByteWriter w;
    w.U16(static_cast<std::uint16_t>(entries)).Append(body.Data());
    return w.Take();
}

} // namespace Qor::Authoring
