#pragma once
// A bitmap font of up to 256 glyphs, one per byte value, each a small indexed picture with its
// own rows above and below the baseline; and the atlas that packs all glyphs into one texture.

#include "formats/pictures/Texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Qor::Formats {

class Font {
public:
    struct Glyph {
        std::int32_t Ascent = 0;  // rows above the baseline row
        std::int32_t Descent = 0; // rows below the baseline row
        std::int32_t Width = 0;
        ByteVector Pixels; // (Ascent + Descent + 1) x Width indices; none when that is not positive
        bool Present = false;
    };

    std::array<Glyph, 256> Glyphs;
    std::int32_t DefaultAdvance = 0; // the width counted for a byte value without a glyph

    // Reads a font entry: 256 u32 glyph offsets from the entry's start (0 for none), each glyph an
    // int8 ascent, int8 descent, u8 width and its rows.
    static std::shared_ptr<const Font> Read(ByteSpan entry, std::int32_t defaultAdvance);

    // Packs the present glyphs side by side in byte-value order, each followed by one empty
    // column, on one baseline. When columns is not empty (256 entries), entry v receives the
    // atlas column where the glyph of byte value v begins.
    static std::shared_ptr<const Texture> BuildAtlas(const Font& font, std::string name,
                                                     std::span<std::int32_t> columns = {});

    // The sum of the glyph widths of the text's bytes, DefaultAdvance for bytes without a glyph.
    static std::int32_t TextWidth(const Font& font, std::string_view text);
};

} // namespace Qor::Formats
