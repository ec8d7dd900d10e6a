#pragma once
// Writer of font entries: 256 u32 glyph offsets from the entry's start (0 for none), then glyph
// records of int8 ascent, int8 descent, u8 width and (ascent + descent + 1) x width indices.

#include <cstdint>
#include <vector>

namespace Qor::Authoring {

using Bytes = std::vector<std::uint8_t>;

struct GlyphRecord {
    std::uint8_t Character = 0;
    std::int8_t Ascent = 0;
    std::int8_t Descent = 0;
    std::uint8_t Width = 0;
    Bytes Pixels; // written as given
};

// A glyph whose pixel at row r, column c is base + r * width + c (wrapping), sized from its
// ascent, descent and width.
GlyphRecord PatternGlyph(std::uint8_t character, std::int8_t ascent, std::int8_t descent, std::uint8_t width,
                         std::uint8_t base);

Bytes FontEntry(const std::vector<GlyphRecord>& glyphs);

} // namespace Qor::Authoring
