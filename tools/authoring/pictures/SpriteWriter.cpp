/*
 * Codes pictures row by row and assembles the coded frames into animation records. EncodeRows
 * splits each row into fills and literals, CodedFrame joins the result with its size and drawing
 * offsets, and SpriteRecord writes the frames behind a table of their offsets. SpriteEntry puts 4
 * bytes in front of such a record.
 */
#include "tools/authoring/pictures/SpriteWriter.h"

#include "tools/authoring/io/ByteWriter.h"

#include <algorithm>
#include <stdexcept>

namespace Qor::Authoring {
namespace {

constexpr std::size_t MaxLiteral = 128;
constexpr std::size_t MinFill = 4;
constexpr std::size_t MaxFill = 129;

// The end passed in is the row's end, so a fill never runs on into the next row even if the colour
// does.
std::size_t RepeatLength(const Bytes& pixels, std::size_t at, std::size_t end) {
    std::size_t n = 1;
    while (at + n < end && n < MaxFill && pixels[at + n] == pixels[at]) {
        ++n;
    }
    return n;
}

} // namespace

Bytes LiteralRun(const Bytes& pixels) {
    if (pixels.empty() || pixels.size() > MaxLiteral) {
        throw std::invalid_argument("literal run of 1 to 128 pixels");
    }
    Bytes run(pixels.size() + 1);
    // The length is stored less one, so 1 to 128 pixels give 0 to 127, below the fill codes.
    run[0] = static_cast<std::uint8_t>(pixels.size() - 1);
    std::copy(pixels.begin(), pixels.end(), run.begin() + 1);
    return run;
}

Bytes FillRun(std::uint8_t count, std::uint8_t index) {
    if (count < MinFill || count > MaxFill) {
        throw std::invalid_argument("fill run of 4 to 129 pixels");
    }
    // Counts 4 to 129 give 128 to 253, which leaves 255 free to end the row.
    return {static_cast<std::uint8_t>(count + 124), index};
}

// The pixels must hold at least width x height bytes, as this isn't checked. Example: the row 7 7
// 7 7 7 1 2 codes to 129 7, 1 1 2, 255.
Bytes EncodeRows(std::uint16_t width, std::uint16_t height, const Bytes& pixels) {
    Bytes coded;
    for (std::size_t row = 0; row < height; ++row) {
        std::size_t at = row * width;
        std::size_t end = at + width;
        Bytes literal;
        auto flush = [&] {
            if (!literal.empty()) {
                Bytes run = LiteralRun(literal);
                coded.insert(coded.end(), run.begin(), run.end());
                literal.clear();
            }
        };
        while (at < end) {
            std::size_t repeat = RepeatLength(pixels, at, end);
            if (repeat >= MinFill) {
                // Pending literals lie to the left of the fill, so they must be written before it.
                flush();
                Bytes run = FillRun(static_cast<std::uint8_t>(repeat), pixels[at]);
                coded.insert(coded.end(), run.begin(), run.end());
                at += repeat;
            } else {
                // Only one pixel is taken, then the repeat is measured again from the next;
                // stretches of 2 or 3 equal pixels thus join the literal around them.
                literal.push_back(pixels[at++]);
                if (literal.size() == MaxLiteral) {
                    flush();
                }
            }
        }
        // Writes what is left of the row before its end byte; a literal can't continue into the
        // next row.
        flush();
        coded.push_back(EndOfRow);
    }
    return coded;
}

SpriteFrameRecord CodedFrame(std::uint16_t width, std::uint16_t height, const Bytes& pixels, std::int16_t offsetX,
                             std::int16_t offsetY) {
    return {width, height, offsetX, offsetY, EncodeRows(width, height, pixels)};
}

// Uses the identity table, so entry i names frame i.
Bytes SpriteRecord(const std::vector<SpriteFrameRecord>& frames) {
    std::vector<std::size_t> table(frames.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = i;
    }
    return SpriteRecord(frames, table);
}

// The table sets the frame count and may name a frame several times or not at all; each given
// frame is still stored once.
Bytes SpriteRecord(const std::vector<SpriteFrameRecord>& frames, const std::vector<std::size_t>& table) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(table.size()));
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < table.size(); ++i) {
        slots.push_back(w.Reserve32());
    }
    std::vector<std::int32_t> offsets;
    for (const SpriteFrameRecord& frame : frames) {
        // Offsets count from the count field: with two table entries the first frame is at 4 + 2 x
        // 4 = 12.
        offsets.push_back(static_cast<std::int32_t>(w.Size()));
        w.U16(frame.Width).U16(frame.Height).I16(frame.OffsetX).I16(frame.OffsetY).Append(frame.CodedRows);
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        // at() throws if the table names a frame that doesn't exist.
        w.Patch32(slots[i], offsets.at(table[i]));
    }
    return w.Take();
}

Bytes SpriteEntry(const std::vector<SpriteFrameRecord>& frames) {
    ByteWriter w;
    // The record is built in its own writer, so its offsets don't include these 4 bytes.
    w.U32(0).Append(SpriteRecord(frames));
    return w.Take();
}

} // namespace Qor::Authoring
