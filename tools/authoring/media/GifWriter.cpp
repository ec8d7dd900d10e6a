/*
 * Writes GIF data block by block into one buffer, in the order the caller makes the calls. The
 * constructor emits the header and global table, and Image emits a descriptor, an optional local
 * table and the pixels. Those pass through interlace ordering, GifLzwEncode and BitPacker before
 * SubBlocks cuts them into lengths a byte can hold. The trailer is not added by Take, so the
 * caller has to ask for it.
 */
#include "tools/authoring/media/GifWriter.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace Qor::Authoring {
namespace {

// Joins codes of varying width into bytes, lowest bits first. Fewer than 8 bits stay waiting after
// a Put, so a 12-bit code fits easily. Codes are not masked and must fit their width. Finish pads
// the last byte with zero bits and moves the bytes out, so it ends the packer's use.
class BitPacker {
public:
    void Put(int code, int width) {
        m_bits |= static_cast<std::uint64_t>(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    ByteWriter::Bytes Finish() {
        if (m_count > 0) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_bits & 0xFF));
        }
        return std::move(m_bytes);
    }

private:
    ByteWriter::Bytes m_bytes;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

} // namespace

ByteWriter::Bytes GifLzwEncode(const ByteWriter::Bytes& indices, std::uint8_t minimumCodeSize, bool clearWhenFull) {
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    // Maps a known string's code plus the next index to the code of the longer string. Indices
    // have to be below clear, as codes from there on are taken by clear, end and the learned
    // strings.
    std::map<std::pair<int, int>, int> strings;
    int next = clear + 2;
    int width = minimumCodeSize + 1;
    BitPacker out;
    out.Put(clear, width);
    if (indices.empty()) {
        // With a minimum code size of 2, the 3-bit codes 4 and 5 pack into the single byte 0x2C.
        out.Put(end, width);
        return out.Finish();
    }
    int current = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int k = indices[i];
        auto found = strings.find({current, k});
        if (found != strings.end()) {
            current = found->second;
            continue;
        }
        out.Put(current, width);
        if (next < 4096) {
            strings[{current, k}] = next++;
            // The decoder learns each string one code later, so it widens one code later too.
            if (next > (1 << width) && width < 12) {
                ++width;
            }
            if (next == 4096 && clearWhenFull) {
                // The clear code goes out before the width is reset, because the decoder still
                // reads 12-bit codes here. Without clearing, next stays at 4096, and the full
                // table is used to the end without learning more.
                out.Put(clear, width);
                strings.clear();
                next = clear + 2;
                width = minimumCodeSize + 1;
            }
        }
        current = k;
    }
    out.Put(current, width);
    out.Put(end, width);
    return out.Finish();
}

// Four passes that together visit each line once. A height of 10 gives 0 8, 4, 2 6, 1 3 5 7 9.
std::vector<int> GifInterlaceOrder(int height) {
    std::vector<int> lines;
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) {
            lines.push_back(y);
        }
    }
    return lines;
}

std::uint8_t GifTableBits(std::size_t tableBytes) {
    // 6 bytes (2 colours) give 0 and 768 bytes (256 colours) give 7. An empty table throws too, so
    // callers test for that first.
    for (std::uint8_t n = 0; n < 8; ++n) {
        if ((6u << n) == tableBytes) {
            return n;
        }
    }
    throw std::invalid_argument("colour table size must be 3 x 2^(N+1) bytes");
}

GifWriter::GifWriter(std::uint16_t width, std::uint16_t height, const ByteWriter::Bytes& globalTable,
                     std::string_view version) {
    m_writer.Text("GIF").Name(version, 3).U16(width).U16(height);
    std::uint8_t flags = 0;
    if (!globalTable.empty()) {
        flags = static_cast<std::uint8_t>(0x80 | GifTableBits(globalTable.size()));
    }
    m_writer.U8(flags).U8(0).U8(0).Append(globalTable);
}

void GifWriter::SubBlocks(const ByteWriter::Bytes& data) {
    // 600 bytes become blocks of 255, 255 and 90. Empty data leaves just the closing zero, which a
    // reader needs to find the end.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        m_writer.U8(static_cast<std::uint8_t>(length));
        m_writer.Append(ByteWriter::Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                          data.begin() + static_cast<std::ptrdiff_t>(at + length)));
    }
    m_writer.U8(0);
}

GifWriter& GifWriter::Extension(std::uint8_t label, const ByteWriter::Bytes& data) {
    m_writer.U8(0x21).U8(label);
    SubBlocks(data);
    return *this;
}

GifWriter& GifWriter::Byte(std::uint8_t value) {
    m_writer.U8(value);
    return *this;
}

GifWriter& GifWriter::Image(const GifImage& image) {
    std::uint8_t flags = image.Interlaced ? 0x40 : 0;
    if (!image.LocalTable.empty()) {
        flags = static_cast<std::uint8_t>(flags | 0x80 | GifTableBits(image.LocalTable.size()));
    }
    m_writer.U8(0x2C).U16(image.Left).U16(image.Top).U16(image.Width).U16(image.Height).U8(flags);
    m_writer.Append(image.LocalTable);
    ByteWriter::Bytes stream = image.Indices;
    // Rows are reordered before compression, since the LZW strings run on across row ends. Indices
    // must then hold Width x Height bytes.
    if (image.Interlaced) {
        stream.clear();
        for (int line : GifInterlaceOrder(image.Height)) {
            auto row = image.Indices.begin() + static_cast<std::ptrdiff_t>(line) * image.Width;
            stream.insert(stream.end(), row, row + image.Width);
        }
    }
    m_writer.U8(image.MinimumCodeSize);
    SubBlocks(GifLzwEncode(stream, image.MinimumCodeSize, image.ClearWhenFull));
    return *this;
}

} // namespace Qor::Authoring
