/*
 * Asks the level data for a found arena's palette and archives; otherwise the archive list stays
 * empty when the level has no textures of its own.
 */
#include "game/level/PaletteSet.h"

#include "game/level/LevelData.h"

namespace Qor::Game::Level {

PaletteSet PaletteSet::For(LevelData& level, const std::string& arena) {
    if (const std::shared_ptr<const Formats::Arena> found = level.FindArena(arena)) {
        return {level.PaletteFor(*found), level.TextureArchivesFor(*found)};
    }
    TextureArchives archives;
    if (level.Textures) {
        archives.push_back(level.Textures);
    }
    return {level.Dti->Palette, std::move(archives)};
}

} // namespace Qor::Game::Level
