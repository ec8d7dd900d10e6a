#pragma once
// Decodes the first image of a GIF picture (87a or 89a) into one palettised image the size of
// the logical screen. Extensions are skipped unread.

#include "runtime/io/Bytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Qor::Formats {

class Gif {
public:
    // Reads the file and decodes it. Empty for files that are not GIFs or hold no image;
    // damaged images throw std::out_of_range. A missing file throws FileNotFoundException.
    static std::shared_ptr<Gif> Open(const std::string& path);
    // The same decoding over bytes already in memory.
    static std::shared_ptr<Gif> Decode(ByteVector bytes);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    // Width x height palette indices, rows from the top.
    ByteSpan Pixels() const { return m_pixels; }
    // 256 entries of red, green, blue.
    ByteSpan PaletteRgb() const { return m_palette; }

private:
    explicit Gif(ByteVector bytes) : m_bytes(std::move(bytes)) {}

    bool DecodeFile();
    void DecodeImage(std::int32_t position);
    std::int32_t CopyColourTable(std::int32_t position, std::uint8_t sizeBits);
    void PlaceRows(ByteSpan decoded, std::int32_t left, std::int32_t top, std::int32_t width,
                   std::int32_t height, bool interlaced);

    ByteVector m_bytes;
    std::array<std::uint8_t, 768> m_palette{};
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    ByteVector m_pixels;
};

} // namespace Qor::Formats
