/*
 * Turns a font file into a menu font entry. RasteriseFont opens the face, sets its size and takes
 * the common ascent and descent from it, then Rasterise renders each character onto rows of that
 * one height. Library and Face free their FreeType handles on every way out, errors included.
 */
#include "tools/demo/DemoFonts.h"

#include "tools/demo/Writers.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Qor::Demo {
namespace {

constexpr std::uint8_t FirstPrintable = 32;
constexpr std::uint8_t LastPrintable = 126;
constexpr std::int32_t ClearCoverage = 85;

struct Library {
    FT_Library Handle = nullptr;
    Library() {
        if (FT_Init_FreeType(&Handle) != 0) {
            throw std::runtime_error("FreeType does not start");
        }
    }
    ~Library() { FT_Done_FreeType(Handle); }
};

struct Face {
    FT_Face Handle = nullptr;
    Face(FT_Library library, const std::string& path) {
        if (FT_New_Face(library, path.c_str(), 0, &Handle) != 0) {
            throw std::runtime_error(fmt::format("Cannot read the font {} (fonts-dejavu-core)", path));
        }
    }
    ~Face() { FT_Done_Face(Handle); }
};

// One glyph on the font's common rows: ascent rows above the baseline row, descent below it.
GlyphRecord Rasterise(FT_Face face, std::uint8_t character, std::int32_t ascent, std::int32_t descent, Ramp colours) {
    if (FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        throw std::runtime_error(fmt::format("The font has no glyph for '{}'", static_cast<char>(character)));
    }
    const FT_GlyphSlot slot = face->glyph;
    // The advance is in 64ths of a pixel, so 640 gives 10. The width is stored in a byte, hence
    // the upper limit, and a glyph never gets narrower than one column.
    const std::int32_t width = std::clamp<std::int32_t>(static_cast<std::int32_t>(slot->advance.x >> 6), 1, 255);
    const std::int32_t rows = ascent + descent + 1;
    GlyphRecord glyph;
    glyph.Character = character;
    glyph.Ascent = static_cast<std::int8_t>(ascent);
    glyph.Descent = static_cast<std::int8_t>(descent);
    glyph.Width = static_cast<std::uint8_t>(width);
    glyph.Pixels.assign(static_cast<std::size_t>(rows * width), 0);
    const FT_Bitmap& bitmap = slot->bitmap;
    for (std::int32_t b = 0; b < static_cast<std::int32_t>(bitmap.rows); ++b) {
        // Bitmap row top - 1 lies just above the baseline: the baseline row.
        const std::int32_t row = ascent - slot->bitmap_top + 1 + b;
        for (std::int32_t c = 0; c < static_cast<std::int32_t>(bitmap.width); ++c) {
            const std::int32_t column = slot->bitmap_left + c;
            // Ink that overhangs the advance width or the common rows is cut off.
            if (row < 0 || row >= rows || column < 0 || column >= width) {
                continue;
            }
            const std::int32_t coverage = bitmap.buffer[b * bitmap.pitch + c];
            if (coverage >= ClearCoverage) {
                // Coverage 85 gives 0.35 on the ramp, 170 gives 0.675 and 255 gives 1, so even
                // faint edges stand out from the clear pixels.
                const float t = static_cast<float>(coverage - ClearCoverage) / (255.0f - ClearCoverage);
                glyph.Pixels[static_cast<std::size_t>(row * width + column)] = colours.At(0.35f + 0.65f * t);
            }
        }
    }
    return glyph;
}

} // namespace

Bytes RasteriseFont(const std::string& folder, const FontStyle& style) {
    // Must be declared before the face: FreeType needs the face released first, and locals are
    // destroyed in reverse order.
    const Library library;
    const Face face(library.Handle, folder + "/" + style.File);
    if (FT_Set_Pixel_Sizes(face.Handle, 0, static_cast<FT_UInt>(style.Pixels)) != 0) {
        throw std::runtime_error(fmt::format("The font {} has no size {}", style.File, style.Pixels));
    }
    // One less because the baseline has its own row: an ascender of 15 pixels and a descender of
    // -4 make 14 + 4 + 1 = 19 rows.
    const std::int32_t ascent = static_cast<std::int32_t>(face.Handle->size->metrics.ascender >> 6) - 1;
    const std::int32_t descent = static_cast<std::int32_t>(-face.Handle->size->metrics.descender >> 6);
    std::vector<GlyphRecord> glyphs;
    for (std::int32_t c = FirstPrintable; c <= LastPrintable; ++c) {
        glyphs.push_back(Rasterise(face.Handle, static_cast<std::uint8_t>(c), ascent, descent, style.Colours));
    }
    return FontEntry(glyphs);
}

} // namespace Qor::Demo
