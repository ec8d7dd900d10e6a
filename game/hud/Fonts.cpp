/*
 * Reads the two font entries of an archive and uploads each through the render target as a shared
 * font. The constructor settles the palette first and then makes Big and Small with it, all inside
 * WithGameFile, so that a failure in one of these steps is reported against the font archive.
 */
#include "game/hud/Fonts.h"

#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/pictures/Font.h"
#include "game/level/IRenderTarget.h"

#include <string>

namespace Qor::Game::Menu {
namespace {

std::shared_ptr<const Hud::FontView> MakeFont(Level::IRenderTarget& target, const Formats::Fti& archive,
                                              std::string_view entry, std::int32_t defaultAdvance,
                                              const Formats::Palette& palette,
                                              const Engine::Render::ReplacementImageSource& mods) {
    const Formats::ByteVector bytes = archive.GetBytes(entry);
    return std::make_shared<const Hud::FontView>(
        target.CreateFont(Formats::Font::Read(bytes, defaultAdvance), palette.Colours, mods, std::string(entry)));
}

} // namespace

Fonts::Fonts(Level::IRenderTarget& target, const Formats::Fti& archive,
             std::shared_ptr<const Formats::Palette> palette, const Engine::Render::ReplacementImageSource& mods) {
    using namespace Formats::GameFiles;
    // The fonts are always the font archive's.
    Formats::WithGameFile(FontArchive, [&] {
        // Fills in the constructor's own copy of the pointer, which both MakeFont calls
        // dereference; the caller's pointer is unchanged.
        if (!palette) {
            palette = Formats::Palette::FromRgb(archive.GetBytes(SystemPaletteEntry));
        }
        Big = MakeFont(target, archive, BigFontEntry, BigFontDefaultAdvance, *palette, mods);
        Small = MakeFont(target, archive, SmallFontEntry, SmallFontDefaultAdvance, *palette, mods);
    });
}

} // namespace Qor::Game::Menu
