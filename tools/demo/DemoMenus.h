#pragma once
// The menus' files: the font archive (system palette, both fonts, the arrow cursor, the push
// sound, the fall's and the loading screen's message texts), the options archive with its
// backdrop, the title music and the intro splash, the title and end movies, the option pages'
// sound archive and the loading pictures.

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoRandom.h"
#include "tools/demo/Writers.h"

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

// The font archive holds the extra entries (the statistics screen's texts) after its own.
void WriteMenus(DemoFolder& folder, const DemoFonts& fonts, const std::vector<ArchiveEntry>& extraFontEntries,
                DemoRandom random);
// A night sky over the whole 640 x 480 screen in the system palette's upper entries.
DemoCanvas MenuBackdrop(DemoRandom& random);
// MISC/LOAD_n.LBB: the level's number and name over the sky, 200 x 230.
void WriteLoadingPicture(DemoFolder& folder, const DemoFonts& fonts, std::int32_t level, const std::string& name);

} // namespace Qor::Demo
