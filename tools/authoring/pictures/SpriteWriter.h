#pragma once
// Writers of sprite animation records: a u32 frame count, u32 frame offsets from the record's
// start, and frames of u16 width, u16 height, int16 drawing offsets and run-length coded rows.

#include <cstdint>
#include <vector>

namespace Qor::Authoring {

using Bytes = std::vector<std::uint8_t>;

struct SpriteFrameRecord {
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::int16_t OffsetX = 0;
    std::int16_t OffsetY = 0;
    Bytes CodedRows; // the rows exactly as stored
};

// Row coding: literal c (0-127) then c + 1 bytes; fill c (128-253) then one byte for c - 124
// pixels; 255 ends the row.
Bytes LiteralRun(const Bytes& pixels);
Bytes FillRun(std::uint8_t count, std::uint8_t index);
inline constexpr std::uint8_t EndOfRow = 255;

// Codes each row of a width x height picture: fills for runs of 4 or more equal bytes,
// literals otherwise, and an end byte after every row.
Bytes EncodeRows(std::uint16_t width, std::uint16_t height, const Bytes& pixels);
SpriteFrameRecord CodedFrame(std::uint16_t width, std::uint16_t height, const Bytes& pixels,
                             std::int16_t offsetX = 0, std::int16_t offsetY = 0);

Bytes SpriteRecord(const std::vector<SpriteFrameRecord>& frames);
// A record whose frame-table entry i holds the offset of frames[table[i]].
Bytes SpriteRecord(const std::vector<SpriteFrameRecord>& frames, const std::vector<std::size_t>& table);
// A BNI or SNI entry holding a sprite animation: 4 bytes that are skipped, then the record.
Bytes SpriteEntry(const std::vector<SpriteFrameRecord>& frames);

} // namespace Qor::Authoring
