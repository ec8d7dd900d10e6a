#pragma once
// An arena's palette with the texture archives searched for its materials, as the object and
// effects views resolve them.

#include "formats/pictures/Palette.h"
#include "formats/geometry/TextureArchive.h"

#include <memory>
#include <vector>

namespace Qor::Game::Level {

struct PaletteSet {
    std::shared_ptr<const Formats::Palette> Palette;
    std::vector<std::shared_ptr<const Formats::TextureArchive>> Archives;
};

} // namespace Qor::Game::Level
