#pragma once
// The two menu fonts of a font archive, uploaded with the archive's system palette (or a palette
// given instead) under their entry names, so that a replacement image of that name takes the
// place of a font sheet.

#include "engine/render/ReplacementImages.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Palette.h"
#include "game/hud/FontView.h"

#include <memory>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Menu {

class Fonts {
public:
    // A missing "FONTBIG", "FONTSML" or (without a palette) "SYS_PAL", or an entry that does not
    // decode, throws Formats::GameFileException naming the font archive.
    Fonts(Level::IRenderTarget& target, const Formats::Fti& archive,
          std::shared_ptr<const Formats::Palette> palette, const Engine::Render::ReplacementImageSource& mods);

    std::shared_ptr<const Hud::FontView> Big;
    std::shared_ptr<const Hud::FontView> Small;
};

} // namespace Qor::Game::Menu
