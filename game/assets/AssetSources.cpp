/*
 * Builds flat lists of picture records, pairing a paletted texture with its palette and a content
 * key made from both. The level textures and the player frames pass through UniqueSources, so a
 * key that comes up again is dropped and the order of the loops decides which name survives. The
 * HUD and screen lists are filled through MakeImageSource without such a test, so equal pictures
 * under different names all stay. Texture names are resolved by FindTexture, which the glTF export
 * shares.
 */
#include "game/assets/AssetSources.h"

#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/geometry/Model.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Font.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/PalettedPicture.h"
#include "game/hud/BomberOverlay.h"
#include "game/hud/HudView.h"
#include "game/hud/SniperOverlay.h"
#include "game/level/LevelData.h"
#include "game/mods/ContentKey.h"
#include "game/player/YeltSprite.h"
#include "runtime/imaging/Imaging.h"
#include "runtime/io/File.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace Qor::Game::Mods::AssetSources {

namespace {

namespace Files = Formats::GameFiles;
using Formats::Palette;
using Formats::Texture;
using HdTextures::UniqueSources;

// The record name of a loading screen, with the level number, and the name its picture is read
// under.
constexpr std::string_view LoadingScreenName = "LOAD_{}";
constexpr const char* LoadingPictureName = "LOAD";
// The levels whose loading screens are listed.
constexpr std::array<std::int32_t, 6> LoadingScreenLevels = {3, 4, 5, 6, 7, 8};

// An entry of the font archive with the advance that Font::Read is given along with that entry's
// bytes.
struct FontSheet {
    std::string_view Entry;
    std::int32_t DefaultAdvance;
};
constexpr std::array<FontSheet, 2> FontSheets = {{
    {Files::BigFontEntry, Files::BigFontDefaultAdvance},
    {Files::SmallFontEntry, Files::SmallFontDefaultAdvance},
}};

bool IsRideAnimation(const std::string& name) {
    const std::vector<std::string>& rides = Yelt::YeltSprite::RideAnimations();
    return std::find(rides.begin(), rides.end(), name) != rides.end();
}

// A riding animation from the lookup when it has it, else (and for every other name) the sprite
// archive's entry of that name; empty when neither has one.
std::shared_ptr<const Formats::SpriteAnimation> PlayerAnimation(const std::string& name, Formats::Bni& sprites,
                                                                const SpriteLookup& lookup) {
    std::shared_ptr<const Formats::SpriteAnimation> animation;
    // The lookup is called for riding names alone. An unset std::function therefore goes unnoticed
    // until such a name comes up, and then the call throws std::bad_function_call.
    if (IsRideAnimation(name)) {
        animation = lookup(name);
    }
    // Serves two cases: a name that is no riding animation, and a riding animation the lookup came
    // back without.
    if (!animation && sprites.Contains(name)) {
        animation = sprites.GetSpriteAnimation(name);
    }
    return animation;
}

// Appends one record per named texture, in the order of the container. The textures and the
// palette must not be null, because MakeImageSource dereferences both to make the key.
void AddImages(std::vector<HdSource>& sources, std::int32_t level, const Hud::NamedTextures& images,
               const std::shared_ptr<const Palette>& palette) {
    for (const auto& [name, texture] : images) {
        sources.push_back(MakeImageSource(level, name, texture, palette));
    }
}

void AddOptionsScreen(std::vector<HdSource>& sources, const Formats::QorData& data) {
    const std::shared_ptr<Formats::Bni> options = Formats::Bni::Load(data.GetPath(Files::OptionsArchive));
    if (!options->Contains(Files::OptionsPictureEntry)) {
        return;
    }
    const Formats::ByteVector& bytes = *options->Index()->Bytes();
    // The entry starts with its palette and the texture follows directly. For an entry at offset
    // 1000 the 768 palette bytes fill 1000 to 1767 and Texture::Read starts at 1768.
    const std::int32_t offset = options->Index()->Find(Files::OptionsPictureEntry).Offset;
    std::string name(Files::OptionsPictureEntry);
    std::shared_ptr<const Texture> image =
        Texture::Read(name, bytes, offset + Files::PictureRgbSize);
    sources.push_back(MakeImageSource(0, std::move(name), std::move(image), PaletteAt(bytes, offset)));
}

void AddLoadingScreens(std::vector<HdSource>& sources, const Formats::QorData& data) {
    for (const std::int32_t level : LoadingScreenLevels) {
        const std::string path = data.GetPath(fmt::format(fmt::runtime(Files::LoadingPicture), level));
        if (!File::Exists(path)) {
            continue;
        }
        const Formats::ByteVector bytes = File::ReadAllBytes(path);
        // A file no longer than the palette has no picture data behind it: 768 bytes or fewer are
        // skipped, 769 go on to the reader.
        if (bytes.size() <= static_cast<std::size_t>(Files::PictureRgbSize)) {
            continue;
        }
        Formats::PalettedPicture picture = Formats::PalettedPicture::Read(LoadingPictureName, bytes);
        // The level number goes into the name and not into the record's level, which stays 0 as
        // for other pictures outside the levels. Level 3 gives the name "LOAD_3".
        sources.push_back(MakeImageSource(0, fmt::format(fmt::runtime(LoadingScreenName), level),
                                          std::move(picture.Texture), std::move(picture.Palette)));
    }
}

// The fall screen's HUD images once under each fall palette.
void AddFallScreens(std::vector<HdSource>& sources, const Formats::QorData& data) {
    const std::shared_ptr<Formats::Bni> fall = Formats::Bni::Load(data.GetPath(Files::FallArchive));
    // Counts from 1 because v is put into the palette's entry name as it is.
    for (std::int32_t v = 1; v <= Files::FallPaletteCount; ++v) {
        const std::string entry = fmt::format(fmt::runtime(Files::FallPaletteEntry), v);
        const std::shared_ptr<const Palette> palette =
            PaletteAt(*fall->Index()->Bytes(), fall->Index()->Find(entry).Offset);
        // The passes list the same image names again, so a name alone does not identify a fall
        // record; the palette and the key made with it tell the passes apart.
        AddImages(sources, 0, Hud::LoadHudSprites(*fall), palette);
    }
}

void AddFontSheets(std::vector<HdSource>& sources, const Formats::QorData& data) {
    const std::shared_ptr<Formats::Fti> fonts = Formats::Fti::Load(data.GetPath(Files::FontArchive));
    const std::shared_ptr<const Palette> palette = Palette::FromRgb(fonts->GetBytes(Files::SystemPaletteEntry));
    for (const FontSheet& sheet : FontSheets) {
        std::string name(sheet.Entry);
        const std::shared_ptr<const Formats::Font> font =
            Formats::Font::Read(fonts->GetBytes(sheet.Entry), sheet.DefaultAdvance);
        // The name is copied into both uses on purpose. Function arguments are evaluated in no
        // fixed order, so moving it into the record could leave BuildAtlas with an empty name.
        sources.push_back(MakeImageSource(0, name, Formats::Font::BuildAtlas(*font, name), palette));
    }
}

} // namespace

std::vector<std::shared_ptr<const Formats::Model>> ScriptModels(const Formats::Cmi& scripts) {
    std::vector<std::shared_ptr<const Formats::Model>> models;
    for (const auto& entry : scripts.Templates) {
        // Repeats are not filtered here: a model returned for two templates is listed twice.
        // LevelTextures copes with that through its set of names already met.
        if (std::shared_ptr<const Formats::Model> model = scripts.Model(entry.first)) {
            models.push_back(std::move(model));
        }
    }
    return models;
}

std::vector<HdSource> LevelTextures(Level::LevelData& level, const Formats::Cmi& scripts) {
    // Collected once, since the list does not depend on the arena. The models are still offered
    // again in each arena, because another palette gives the same texture another key.
    const std::vector<std::shared_ptr<const Formats::Model>> scriptModels = ScriptModels(scripts);
    UniqueSources sources;
    for (const auto& arena : level.Arenas) {
        const std::shared_ptr<const Palette> palette = level.PaletteFor(*arena);
        const TextureArchives archives = level.TextureArchivesFor(*arena);
        // Lives for one arena only. Within an arena a name leads to the same archives and palette,
        // so a second lookup would be wasted; in the next arena both may differ and the name has
        // to be tried again.
        std::unordered_set<std::string> met;
        const auto offer = [&](const std::string& name) {
            if (!met.insert(name).second) {
                return;
            }
            std::shared_ptr<const Texture> texture = FindTexture(name, archives);
            // Flat colours, aliases and unknown names end here. They stay in the set of met names,
            // so later uses in this arena do not search the archives again.
            if (!texture) {
                return;
            }
            std::string key = ContentKey(*texture, palette->Colours);
            // Add makes the same test, but asking first avoids building a record that would be
            // dropped. If two arenas yield one key, the earlier arena's name and palette are kept.
            if (!sources.Contains(key)) {
                sources.Add({level.Level, name, std::move(key), std::move(texture), palette, 0, false});
            }
        };
        // The arena's model table may hold empty pointers, so they are passed over here.
        const auto offerModel = [&](const std::shared_ptr<const Formats::Model>& model) {
            if (model) {
                std::for_each(model->Materials.begin(), model->Materials.end(), offer);
            }
        };
        std::for_each(arena->Materials.begin(), arena->Materials.end(), offer);
        for (const auto& entry : arena->Models) {
            offerModel(entry.second);
        }
        std::for_each(scriptModels.begin(), scriptModels.end(), offerModel);
    }
    return sources.Take();
}

std::vector<HdSource> YeltSpriteFrames(const Level::LevelData& level, Formats::Bni& sprites,
                                       const SpriteLookup& lookup) {
    const std::shared_ptr<const Palette>& palette = level.Dti->Palette;
    UniqueSources sources;
    for (const std::string& name : Yelt::YeltSprite::AnimationNames()) {
        const std::shared_ptr<const Formats::SpriteAnimation> animation = PlayerAnimation(name, sprites, lookup);
        if (!animation) {
            continue;
        }
        for (std::uint32_t i = 0; i < animation->FrameCount(); ++i) {
            const auto index = static_cast<std::int32_t>(i);
            const std::shared_ptr<const Texture>& frame = animation->GetFrame(index).Texture;
            std::string key = ContentKey(*frame, palette->Colours);
            // Poses often repeat a picture. If frames 0 and 2 of an animation are identical, only
            // frame 0 gets a record, and frame 2's name does not appear in the list.
            if (!sources.Contains(key)) {
                // Alpha mode 1 keeps soft edges as for screen images, but the false flag means
                // that the replacement comes from the "textures" folder.
                sources.Add({level.Level, Yelt::YeltSprite::AnimationKey(name, index), std::move(key), frame, palette,
                             1, false});
            }
        }
    }
    return sources.Take();
}

std::vector<HdSource> HudImages(const Level::LevelData& level, Formats::Bni& sprites) {
    const std::shared_ptr<const Palette>& palette = level.Dti->Palette;
    std::vector<HdSource> sources;
    AddImages(sources, level.Level, Hud::LoadHudSprites(sprites), palette);
    AddImages(sources, level.Level, Hud::SniperOverlay::LoadTextures(sprites), palette);
    AddImages(sources, level.Level, Hud::BomberOverlay::LoadTextures(sprites), palette);
    return sources;
}

std::vector<HdSource> GameImages(const Formats::QorData& data, std::int32_t withoutFonts) {
    std::vector<HdSource> sources;
    AddOptionsScreen(sources, data);
    AddLoadingScreens(sources, data);
    AddFallScreens(sources, data);
    // Exactly 1 leaves the fonts out; 0, 2 or -1 all add them.
    if (withoutFonts != 1) {
        AddFontSheets(sources, data);
    }
    return sources;
}

Formats::ByteVector TextureFrameRgba(const Formats::Texture& texture, std::span<const std::uint8_t> palette,
                                     std::int32_t frame) {
    // Computed in 64 bits so that large sizes cannot wrap: 65536 by 65536 pixels would already
    // overflow 32 bits. For 64 by 32 pixels a frame takes 2048 bytes and frame 2 starts at 4096.
    const std::int64_t size = std::int64_t{texture.Width} * texture.Height;
    const std::int64_t start = std::int64_t{frame} * size;
    // Must come before subspan, which does no range check of its own and has undefined behaviour
    // past the end.
    Formats::Bytes::Check(texture.Pixels, start, size);
    const Formats::ByteSpan pixels(texture.Pixels);
    return Imaging::ExpandPalette(pixels.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size)),
                                  palette);
}

std::shared_ptr<const Formats::Texture> FindTexture(const std::string& name, const TextureArchives& archives) {
    for (const auto& archive : archives) {
        if (!archive) {
            continue;
        }
        if (const auto* texture = archive->Textures.Find(name)) {
            return *texture;
        }
        // An alias hides a texture of the same name in later archives, so the search stops with
        // nothing and the caller can treat the name as a colour. The order of the two tests
        // matters too: within one archive a texture wins over an alias.
        if (archive->Aliases.ContainsKey(name)) {
            return nullptr;
        }
    }
    return nullptr;
}

HdSource MakeImageSource(std::int32_t level, std::string name, std::shared_ptr<const Formats::Texture> texture,
                         std::shared_ptr<const Formats::Palette> palette) {
    // Made before the return line, which moves the texture and the palette out of the parameters
    // that the key is computed from.
    std::string key = ContentKey(*texture, palette->Colours);
    return {level, std::move(name), std::move(key), std::move(texture), std::move(palette), 1, true};
}

std::shared_ptr<const Formats::Palette> PaletteAt(Formats::ByteSpan bytes, std::int64_t offset) {
    // Guards the unchecked subspan below. With 1000 bytes, 232 is the last offset that passes,
    // since 232 + 768 = 1000.
    Formats::Bytes::Check(bytes, offset, Files::PictureRgbSize);
    return Palette::FromRgb(bytes.subspan(static_cast<std::size_t>(offset), Files::PictureRgbSize));
}

} // namespace Qor::Game::Mods::AssetSources
