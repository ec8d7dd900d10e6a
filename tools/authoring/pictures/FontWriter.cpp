/*
 * Makes glyphs with predictable pixels and packs glyph records behind a table of offsets indexed
 * by character code.
 */
#include "tools/authoring/pictures/FontWriter.h"

#include "tools/authoring/io/ByteWriter.h"

namespace Qor::Authoring {

GlyphRecord PatternGlyph(std::uint8_t character, std::int8_t ascent, std::int8_t descent, std::uint8_t width,
                         std::uint8_t base) {
    GlyphRecord glyph{character, ascent, descent, width, {}};
    // Ascent 6 and descent 1 give 8 rows, so a width of 5 makes 40 pixels.
    int rows = ascent + descent + 1;
    for (int i = 0; i < rows * width; ++i) {
        glyph.Pixels.push_back(static_cast<std::uint8_t>(base + i));
    }
    return glyph;
}

Bytes FontEntry(const std::vector<GlyphRecord>& glyphs) {
    ByteWriter w;
    w.Zeros(256 * 4);
    for (const GlyphRecord& glyph : glyphs) {
        // Taken before the record is appended, while the size is still its start: 1024 for the
        // first glyph. For a character given twice the later offset stays.
        w.Patch32(4u * glyph.Character, static_cast<std::int32_t>(w.Size()));
        w.U8(static_cast<std::uint8_t>(glyph.Ascent)).U8(static_cast<std::uint8_t>(glyph.Descent)).U8(glyph.Width);
        w.Append(glyph.Pixels);
    }
    return w.Take();
}

} // namespace Qor::Authoring
