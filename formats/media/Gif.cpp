/*
 * Decodes the first image of a GIF onto a canvas the size of the logical screen. DecodeFile checks
 * the signature, loads the global colour table and steps over extensions until it meets an image
 * separator. DecodeImage then reads the image's own table, joins its data sub-blocks and has
 * GifLzw expand them, and PlaceRows copies the rows to their place on the canvas. A false result
 * from DecodeFile becomes a null pointer in Decode, while damage inside an image is reported by
 * exception.
 */
#include "formats/media/Gif.h"

#include "runtime/io/File.h"
#include "formats/media/GifLzw.h"
#include "formats/data/GameFiles.h"
#include "formats/Positions.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Qor::Formats {
namespace {

// The 6-byte signature and version followed by the 7-byte screen description.
constexpr std::int32_t HeaderSize = 13;
constexpr std::uint8_t ExtensionIntroducer = 0x21;
constexpr std::uint8_t ImageSeparator = 0x2C;
constexpr std::uint8_t ColourTableFlag = 0x80;
constexpr std::uint8_t InterlaceFlag = 0x40;

// The image lines in the order an interlaced stream stores them: every eighth line from 0,
// every eighth from 4, every fourth from 2, then every second from 1.
std::vector<std::int32_t> InterlacedLines(std::int32_t height) {
    // Entry r is the image line that stored row r belongs to. For height 10 the result is 0, 8, 4,
    // 2, 6, 1, 3, 5, 7, 9.
    std::vector<std::int32_t> lines;
    lines.reserve(static_cast<std::size_t>(height));
    constexpr std::int32_t starts[] = {0, 4, 2, 1};
    constexpr std::int32_t steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (std::int32_t y = starts[pass]; y < height; y += steps[pass]) {
            lines.push_back(y);
        }
    }
    return lines;
}

[[noreturn]] void ThrowDestinationTooShort() {
    throw std::out_of_range(Messages::DestinationTooShort);
}

} // namespace

std::shared_ptr<Gif> Gif::Open(const std::string& path) {
    return Decode(File::ReadAllBytes(path));
}

std::shared_ptr<Gif> Gif::Decode(ByteVector bytes) {
    std::shared_ptr<Gif> gif(new Gif(std::move(bytes)));
    if (!gif->DecodeFile()) {
        return nullptr;
    }
    return gif;
}

std::int32_t Gif::CopyColourTable(std::int32_t position, std::uint8_t sizeBits) {
    // Three bytes for each of 2^(n + 1) colours: n = 1 gives 12 bytes, n = 7 gives 768. Masking to
    // three bits keeps the table within m_palette.
    const std::int32_t length = 6 << (sizeBits & 7);
    ByteVector table = Bytes::Slice(m_bytes, position, length);
    // Overwrites the start of the palette; entries beyond a shorter table keep their earlier
    // values.
    std::memcpy(m_palette.data(), table.data(), table.size());
    return position + length;
}

bool Gif::DecodeFile() {
    const ByteSpan data(m_bytes);
    // The length test comes first so that the fixed header fields can be read. Three characters
    // are compared, which leaves the version open.
    if (data.size() < static_cast<std::size_t>(HeaderSize) ||
        Bytes::StringAt(data, 0, 3) != GameFiles::GifSignature) {
        return false;
    }
    m_width = Bytes::UInt16At(data, 6);
    m_height = Bytes::UInt16At(data, 8);
    Positions::CheckPictureSize(std::int64_t{m_width} * m_height);
    const std::uint8_t flags = Bytes::ByteAt(data, 10);
    std::int64_t position = HeaderSize;
    if (flags & ColourTableFlag) {
        position = CopyColourTable(HeaderSize, flags);
    }
    const auto size = static_cast<std::int64_t>(data.size());
    while (position < size) {
        const std::uint8_t introducer = data[static_cast<std::size_t>(position)];
        if (introducer == ImageSeparator) {
            DecodeImage(static_cast<std::int32_t>(position + 1));
            // Later images are ignored.
            return true;
        }
        if (introducer != ExtensionIntroducer) {
            return false;
        }
        // Introducer and label, then sub-blocks up to and including the zero length byte.
        position += 2;
        // A length of 11 moves past its own byte and 11 data bytes to the next length. If the data
        // ends before the zero byte, both loops end and no image is reported.
        while (position < size) {
            const std::uint8_t length = data[static_cast<std::size_t>(position)];
            position += 1;
            if (length == 0) {
                break;
            }
            position += length;
        }
    }
    return false;
}

// Expects q just behind the separator, at the 9-byte image description: left, top, width, height
// and flags.
void Gif::DecodeImage(std::int32_t q) {
    const ByteSpan data(m_bytes);
    const std::int32_t left = Bytes::UInt16At(data, q);
    const std::int32_t top = Bytes::UInt16At(data, q + 2);
    const std::int32_t width = Bytes::UInt16At(data, q + 4);
    const std::int32_t height = Bytes::UInt16At(data, q + 6);
    const std::uint8_t flags = Bytes::ByteAt(data, q + 8);
    // Checked apart from the screen size, because the decoder allocates width * height bytes even
    // when the image is larger than the screen.
    Positions::CheckPictureSize(std::int64_t{width} * height);
    std::int32_t position = q + 9;
    if (flags & ColourTableFlag) {
        // A local table replaces the global colours in place, since there is one palette for the
        // result.
        position = CopyColourTable(position, flags);
    }
    const std::int32_t minimumCodeSize = Bytes::ByteAt(data, position);
    ++position;

    ByteVector compressed;
    const auto size = static_cast<std::int64_t>(data.size());
    // Codes may straddle sub-block borders, so the blocks are joined before decoding. Data that
    // ends without the zero byte is accepted as it stands.
    while (position < size && data[static_cast<std::size_t>(position)] != 0) {
        const std::int32_t length = data[static_cast<std::size_t>(position)];
        ByteVector block = Bytes::Slice(data, position + 1, length);
        compressed.insert(compressed.end(), block.begin(), block.end());
        position += 1 + length;
    }
    ByteVector decoded = GifLzw::Decode(compressed, minimumCodeSize, width * height);
    PlaceRows(decoded, left, top, width, height, (flags & InterlaceFlag) != 0);
}

void Gif::PlaceRows(ByteSpan decoded, std::int32_t left, std::int32_t top, std::int32_t width,
                    std::int32_t height, bool interlaced) {
    const std::int64_t screenPixels = std::int64_t{m_width} * m_height;
    // Screen areas the image does not cover stay at index 0.
    m_pixels.assign(static_cast<std::size_t>(screenPixels), 0);
    std::vector<std::int32_t> lines;
    if (interlaced) {
        lines = InterlacedLines(height);
    } else {
        lines.resize(static_cast<std::size_t>(height));
        for (std::int32_t y = 0; y < height; ++y) {
            lines[static_cast<std::size_t>(y)] = y;
        }
    }
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const std::int64_t y = std::int64_t{top} + lines[r];
        if (y >= m_height) {
            // Goes on to the next row instead of stopping, because interlaced rows are not in
            // ascending order and a later one may still be on the screen.
            continue;
        }
        const std::int64_t room = std::int64_t{m_width} - left;
        // Cuts the row at the right edge: screen width 320, left 300 and image width 40 leave room
        // for 20 pixels. The source still advances by the full image width. An image starting
        // exactly at the edge copies nothing; one starting beyond it throws.
        const std::int64_t count = std::min<std::int64_t>(width, room);
        const std::int64_t target = left + y * m_width;
        if (room < 0 || target + count > screenPixels) {
            ThrowDestinationTooShort();
        }
        if (count > 0) {
            std::memcpy(m_pixels.data() + target, decoded.data() + r * static_cast<std::size_t>(width),
                        static_cast<std::size_t>(count));
        }
    }
}

} // namespace Qor::Formats
