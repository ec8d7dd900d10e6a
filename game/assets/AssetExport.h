#pragma once
// The export of the game's replaceable art for mod makers, in the layout and under the names mods
// use: every level texture and player-sprite frame as PNG under textures/LEVEL{n}, the HUD images
// under images/LEVEL{n}, the images outside the levels under images, and every model as a GLB
// file under models/LEVEL{n}. Levels 3 to 8 are exported one after another, each released before
// the next, with one progress line each. Files are written whole and overwrite what is there;
// nothing is deleted. A missing or broken game file stops the export with its reader's
// exception, and what was written stays. Pictures and models are encoded and written on the
// parallel loop, each file by one worker; the files and the lines are those of a walk one by one.
//
// Names come from the game's files. A record or model whose name cannot be a file name (empty,
// "." or "..", or holding "/", a backslash or a byte below 32) is left out with one line on the
// error writer, so that nothing lands outside the export folder.

#include "formats/geometry/Model.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"
#include "game/assets/HdSource.h"
#include "game/level/MaterialResolver.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Qor::Formats {
class Cmi;
class QorData;
} // namespace Qor::Formats

namespace Qor::Game::Level {
class LevelData;
}

namespace Qor::Game::Mods::AssetExport {

using HdTextures::HdSource;

// One model to write with the palette and the texture archives its materials are resolved in.
struct ModelJob {
    std::shared_ptr<const Formats::Model> Model;
    std::shared_ptr<const Formats::Palette> Palette;
    Level::TextureArchives Archives;
};

// Exports everything into the folder and gives "{} textures, {} images, {} models": the records
// and models written over the whole export (an animated texture counts once).
std::string Run(const Formats::QorData& data, const std::string& folder);

// The records with the first of each name kept (exact comparison), in their order.
std::vector<HdSource> DistinctByName(const std::vector<HdSource>& records);

// Writes the image's frames into the folder (made as needed) as name.png, or name_0.png,
// name_1.png, ... when it has several, RGBA with index 0 transparent. Gives the frame count; a
// picture without pixels has no PNG form and gives 0.
std::int32_t WriteImage(const std::string& folder, const std::string& name, const Formats::Texture& image,
                        std::span<const std::uint8_t> palette);

// Writes the script file's models (level palette, level textures), then the models of each arena
// (its palette and archives), as name.glb, each name once ignoring ASCII case, the first
// spelling winning. Gives how many names it wrote.
std::int32_t WriteModels(const std::string& folder, Level::LevelData& level, const Formats::Cmi& scripts);

} // namespace Qor::Game::Mods::AssetExport
