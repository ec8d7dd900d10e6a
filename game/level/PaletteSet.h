#pragma once
// An arena's palette with the texture archives searched for its materials, as the object and
// effects views hand them to the material resolver. Built per arena name from the level data: a
// name the level has no arena of gets the level's palette and the level's own texture archive.

#include "formats/pictures/Palette.h"
#include "game/level/MaterialResolver.h"

#include <memory>
#include <string>

namespace Qor::Game::Level {

class LevelData;

struct PaletteSet {
    std::shared_ptr<const Formats::Palette> Palette;
    TextureArchives Archives;

    static PaletteSet For(LevelData& level, const std::string& arena);
};

} // namespace Qor::Game::Level
