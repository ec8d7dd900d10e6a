#pragma once
// The menus' files: the font archive (system palette, both fonts, the arrow cursor, the push
// sound and the fall's message text), the options archive with its backdrop and the title music,
// the option pages' sound archive, the statistics archive and the loading pictures.

#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoRandom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Demo {

// The fonts rasterised once for every picture that shows text.
struct DemoFonts {
    Bytes Big;
    Bytes Small;
    Bytes Title; // a large font for the pictures' headings
};

DemoFonts MakeFonts(const std::string& fontFolder);

void WriteMenus(DemoFolder& folder, const DemoFonts& fonts, DemoRandom random);
// MISC/LOAD_n.LBB: the level's name and number over a backdrop.
void WriteLoadingPicture(DemoFolder& folder, const DemoFonts& fonts, std::int32_t level, const std::string& name);

} // namespace Qor::Demo
