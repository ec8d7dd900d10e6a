#pragma once
// The menu fonts, rasterised from a TrueType font with FreeType: every printable ASCII glyph,
// its coverage mapped onto a ramp of the system palette (coverage below a third is left clear).

#include "tools/demo/DemoPalette.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Demo {

struct FontStyle {
    std::string File;      // a font file of fonts-dejavu-core, such as "DejaVuSans-Bold.ttf"
    std::int32_t Pixels = 16;
    Ramp Colours;
};

// The font entry (the font file's name is reported when it cannot be read).
Bytes RasteriseFont(const std::string& folder, const FontStyle& style);

} // namespace Qor::Demo
