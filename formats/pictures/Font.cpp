/*
 * Decodes a font entry into 256 glyph slots, lays the glyphs out in a one-line atlas and measures
 * text. Read leaves slots with a zero offset unmarked, and both the atlas and the measuring go by
 * that mark. The atlas spaces glyphs one column apart, but TextWidth adds bare widths, so callers
 * must add any spacing themselves.
 */
#include "formats/pictures/Font.h"

#include "formats/Positions.h"

#include <algorithm>

namespace Qor::Formats {
namespace {

constexpr std::int32_t GlyphHeaderSize = 3;

// The baseline row counts too: ascent 5 and descent 2 make 8 rows. Both values are signed, so
// ascent -3 with descent 1 gives -1, and callers raise negative results to 0.
std::int32_t RowCount(const Font::Glyph& glyph) {
    return glyph.Ascent + glyph.Descent + 1;
}

Font::Glyph ReadGlyph(ByteSpan entry, std::int64_t offset) {
    std::int32_t header = Positions::Checked(entry, offset, GlyphHeaderSize);
    Font::Glyph glyph;
    glyph.Ascent = static_cast<std::int8_t>(entry[static_cast<std::size_t>(header)]);
    glyph.Descent = static_cast<std::int8_t>(entry[static_cast<std::size_t>(header) + 1]);
    glyph.Width = entry[static_cast<std::size_t>(header) + 2];
    // A glyph without rows reads no pixel bytes.
    std::int64_t size = std::int64_t{std::max(RowCount(glyph), 0)} * glyph.Width;
    glyph.Pixels = Bytes::Slice(entry, Positions::Checked(entry, offset + GlyphHeaderSize, size),
                                static_cast<std::int32_t>(size));
    glyph.Present = true;
    return glyph;
}

} // namespace

std::shared_ptr<const Font> Font::Read(ByteSpan entry, std::int32_t defaultAdvance) {
    auto font = std::make_shared<Font>();
    font->DefaultAdvance = defaultAdvance;
    for (std::int32_t v = 0; v < 256; ++v) {
        std::uint32_t offset = Bytes::UInt32At(entry, 4 * v);
        if (offset != 0) {
            font->Glyphs[static_cast<std::size_t>(v)] = ReadGlyph(entry, offset);
        }
    }
    return font;
}

std::shared_ptr<const Texture> Font::BuildAtlas(const Font& font, std::string name, std::span<std::int32_t> columns) {
    // Starting both at 0 keeps the baseline row inside the atlas even when every glyph lies wholly
    // above or below it.
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t width = 0;
    for (const Glyph& glyph : font.Glyphs) {
        if (glyph.Present) {
            ascent = std::max(ascent, glyph.Ascent);
            descent = std::max(descent, glyph.Descent);
            width += glyph.Width + 1;
        }
    }
    // A font without glyphs still yields a 1 x 1 atlas.
    width = std::max(width, 1);
    std::int32_t height = ascent + descent + 1;
    ByteVector pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::int32_t x = 0;
    for (std::size_t v = 0; v < font.Glyphs.size(); ++v) {
        const Glyph& glyph = font.Glyphs[v];
        if (!glyph.Present) {
            continue;
        }
        // Glyphs read from a font always hold their rows; a hand-made one without them draws nothing.
        std::int32_t rows = std::max(RowCount(glyph), 0);
        if (glyph.Pixels.size() < static_cast<std::size_t>(rows) * static_cast<std::size_t>(glyph.Width)) {
            rows = 0;
        }
        for (std::int32_t j = 0; j < rows; ++j) {
            // Lines up the baselines: with an atlas ascent of 7, a glyph of ascent 5 starts at row
            // 2 and its baseline falls on row 7. The last row cannot pass the height, which
            // includes the largest descent.
            std::size_t target = static_cast<std::size_t>(ascent - glyph.Ascent + j) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x);
            std::copy_n(glyph.Pixels.begin() + j * glyph.Width, glyph.Width, pixels.begin() + static_cast<std::ptrdiff_t>(target));
        }
        // Entries of absent glyphs are left as the caller set them.
        if (v < columns.size()) {
            columns[v] = x;
        }
        // Must match the sum in the first pass: widths 6 and 4 begin at columns 0 and 7 and fill
        // an atlas 12 wide.
        x += glyph.Width + 1;
    }
    auto atlas = std::make_shared<Texture>();
    atlas->Name = std::move(name);
    atlas->Width = width;
    atlas->Height = height;
    atlas->Pixels = std::move(pixels);
    return atlas;
}

std::int32_t Font::TextWidth(const Font& font, std::string_view text) {
    std::int32_t total = 0;
    for (char c : text) {
        // Where char is signed, bytes from 128 up would otherwise become negative indices.
        const Glyph& glyph = font.Glyphs[static_cast<unsigned char>(c)];
        total += glyph.Present ? glyph.Width : font.DefaultAdvance;
    }
    return total;
}

} // namespace Qor::Formats
