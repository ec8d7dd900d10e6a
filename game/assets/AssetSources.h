#pragma once
// The lists of the game's pictures that mods can replace, each picture with the palette it is
// shown with and its content key, so that the asset export and the HD-textures job name and key
// every picture as the mod images look it up: a level's textures (arenas and models), the player
// sprite's frames, the level's HUD images, and the images outside the levels (options screen,
// loading screens, fall screens, font sheets). Errors of the readers pass out as their
// exceptions; expected absences (a name no archive holds, an alias entry, a missing animation or
// loading picture) are skipped without a word.

#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/SpriteAnimation.h"
#include "formats/pictures/Texture.h"
#include "game/assets/HdSource.h"
#include "game/level/MaterialResolver.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Qor::Formats {
class Cmi;
class Model;
class QorData;
} // namespace Qor::Formats

namespace Qor::Game::Level {
class LevelData;
}

namespace Qor::Game::Mods::AssetSources {

using HdTextures::HdSource;
using Level::TextureArchives;
// The sprite animation of a name, or empty; must be set where a list asks for it.
using SpriteLookup = std::function<std::shared_ptr<const Formats::SpriteAnimation>(const std::string& name)>;

// The textures of the arenas' materials, then of their models' and the script models' materials,
// arena by arena under the arena's palette; the first record of each content key is kept.
std::vector<HdSource> LevelTextures(Level::LevelData& level, const Formats::Cmi& scripts);
// Every frame of every animation the player sprite shows ("K_SURF_3"), under the level palette;
// the riding animations come from the lookup when it has them, everything else from the sprite
// archive. The first record of each content key is kept.
std::vector<HdSource> YeltSpriteFrames(const Level::LevelData& level, Formats::Bni& sprites,
                                       const SpriteLookup& lookup);
// The HUD's, the sniper scope's and the bomb sight's images under the level palette, all kept.
std::vector<HdSource> HudImages(const Level::LevelData& level, Formats::Bni& sprites);
// The options screen, the loading screens of levels 3 to 8, the fall screen's images once per
// fall palette and, unless withoutFonts is 1, the two font sheets last.
std::vector<HdSource> GameImages(const Formats::QorData& data, std::int32_t withoutFonts);

// The RGBA bytes of one frame (frames stacked, frame 0 first) through the palette: index 0 and
// indices past the palette are (0, 0, 0, 0), the others opaque. A frame the pixels do not hold
// throws the standard out-of-range exception.
Formats::ByteVector TextureFrameRgba(const Formats::Texture& texture, std::span<const std::uint8_t> palette,
                                     std::int32_t frame);
// The texture of the first archive that has an entry of that name; empty when none has one or
// that entry is an alias (later archives are not asked then).
std::shared_ptr<const Formats::Texture> FindTexture(const std::string& name, const TextureArchives& archives);
// The models of the script file's template table, in table order, those without a model left out.
std::vector<std::shared_ptr<const Formats::Model>> ScriptModels(const Formats::Cmi& scripts);
// A screen image's record: its content key, alpha mode 1, replaced from the "images" folder.
HdSource MakeImageSource(std::int32_t level, std::string name, std::shared_ptr<const Formats::Texture> texture,
                         std::shared_ptr<const Formats::Palette> palette);
// The palette of the 768 RGB bytes at the offset; bytes past the end throw the standard
// out-of-range exception.
std::shared_ptr<const Formats::Palette> PaletteAt(Formats::ByteSpan bytes, std::int64_t offset);

} // namespace Qor::Game::Mods::AssetSources
