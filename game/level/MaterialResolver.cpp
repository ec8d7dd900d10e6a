/*
 * Resolves material references along one main path, Resolve: a negative index becomes a colour
 * code, while a name is tried as a texture, then as an alias or pen name. Texture materials get
 * their renderer ids from TextureLayer and PaletteTexture, then pass through ApplyModImage. Both
 * id caches are keyed by address, so textures and palettes must stay alive and in place while the
 * resolver is used. CanResolve repeats the lookup order without uploading, so a change to one
 * belongs in the other.
 */
#include "game/level/MaterialResolver.h"

#include "game/level/LevelData.h"
#include "game/mods/ModImages.h"
#include "game/level/IRenderTarget.h"
#include "runtime/text/NumberParsing.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace Qor::Game::Level {

using Engine::Render::Colour;
using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::ReplacementImage;

namespace {

constexpr float ByteScale = 255.0f;

std::span<const std::uint8_t> BytesOf(const Formats::Palette& palette) {
    return palette.Colours;
}

// The address of the colour bytes stands for the palette, so equal colours stored at two addresses
// count as two palettes.
const void* IdentityOf(const Formats::Palette& palette) {
    return palette.Colours.data();
}

// Whether the renderer can use the image as frames layers of equal height: Width x Height x 4
// bytes of a non-empty picture whose height the frames divide.
bool IsUsableImage(const ReplacementImage& image, std::int32_t frames) {
    // The frame count must be above 0; ImageMaterial raises it to 1. The product is taken in 64
    // bits so that large sizes do not overflow. For example, 64 x 128 in 4 frames needs 32768
    // bytes and divides into layers 32 rows high.
    return image.Width > 0 && image.Height > 0 && image.Height % frames == 0 &&
           static_cast<std::uint64_t>(image.Width) * static_cast<std::uint64_t>(image.Height) * 4 == image.Rgba.size();
}

// The rows of the index texture: every frame stacked below the first.
std::int32_t StackedHeight(const Formats::Texture& texture) {
    // A frame count of 0 is treated as one frame; a height of 32 with 4 frames gives 128 rows.
    return texture.Height * std::max(texture.FrameCount, 1);
}

} // namespace

// Outside the Enhanced look the replacement images are not kept, which makes ApplyModImage return
// at its first test.
MaterialResolver::MaterialResolver(IRenderTarget& renderer, std::shared_ptr<const Formats::Dti> description,
                                   Engine::Render::Shading shading, std::shared_ptr<const Mods::ModImages> modImages)
    : Shading(shading),
      m_renderer(renderer),
      m_description(std::move(description)),
      m_modImages(shading == Engine::Render::Shading::Enhanced ? std::move(modImages) : nullptr) {
    TextureLayers.max_load_factor(1.0f);
    PaletteTextures.max_load_factor(1.0f);
}

std::int32_t MaterialResolver::ShadingFor(DrawKind kind) const {
    return kind == DrawKind::Solid || kind == DrawKind::DoubleSided ? static_cast<std::int32_t>(Shading) : 0;
}

std::optional<ResolvedMaterial> MaterialResolver::Resolve(std::int32_t index, const std::vector<std::string>& names,
                                                          const Formats::Palette& palette,
                                                          const TextureArchives& archives, DrawKind kind) {
    // Index -5 means palette entry 5 and -1024 the first special colour. Index 0 is the first
    // name, so palette entry 0 can only be referred to by a name whose code is 0.
    if (index < 0) {
        // The most negative index has no positive code (and negating it would overflow).
        return index == std::numeric_limits<std::int32_t>::min() ? std::nullopt
                                                                 : ColourMaterial(-index, palette, kind);
    }
    // A group's material index comes from the level scripts unchecked.
    if (static_cast<std::size_t>(index) >= names.size()) {
        return std::nullopt;
    }
    const std::string& name = names[static_cast<std::size_t>(index)];
    // Every archive is searched for a texture before any alias is considered, so a texture in the
    // last archive wins over an alias in the first. A null archive or texture entry is passed
    // over.
    for (const auto& archive : archives) {
        std::shared_ptr<const Formats::Texture> texture;
        if (archive && archive->Textures.TryGetValue(name, texture) && texture) {
            return TextureMaterial(texture, name, palette, kind);
        }
    }
    const std::optional<std::int32_t> code = NameCode(name, archives);
    // An alias or pen number is unchecked up to here; ColourMaterial turns one outside the code
    // ranges into no material.
    return code ? ColourMaterial(*code, palette, kind) : std::nullopt;
}

std::optional<ResolvedMaterial> MaterialResolver::ResolveByName(const std::string& name,
                                                                const Formats::Palette& palette,
                                                                const TextureArchives& archives, DrawKind kind) {
    return Resolve(0, {name}, palette, archives, kind);
}

std::optional<ResolvedMaterial> MaterialResolver::TextureMaterial(
    const std::shared_ptr<const Formats::Texture>& texture, const std::string& name, const Formats::Palette& palette,
    DrawKind kind) {
    Material material;
    material.Texture = TextureLayer(*texture);
    material.Palette = PaletteTexture(palette);
    material.Frames = texture->FrameCount;
    material.Kind = kind;
    material.Shading = ShadingFor(kind);
    // The shading and frame count must be set by now, because ApplyModImage reads both and hands
    // the material to the renderer.
    ApplyModImage(material, name, *texture, palette);
    m_renderer.ReserveArrayLayer(material);
    return ResolvedMaterial{material, texture};
}

// An alias is returned even when its number is no valid colour code, without falling back to the
// pen form. "PEN_12" gives 12, while a prefix followed by something that does not parse as a
// number gives nothing.
std::optional<std::int32_t> MaterialResolver::NameCode(const std::string& name, const TextureArchives& archives) {
    for (const auto& archive : archives) {
        std::int32_t alias = 0;
        if (archive && archive->Aliases.TryGetValue(name, alias)) {
            return alias;
        }
    }
    const std::string_view prefix = PenPrefix;
    std::int32_t code = 0;
    if (name.starts_with(prefix) && Int32::TryParse(std::string_view(name).substr(prefix.size()), code)) {
        return code;
    }
    return std::nullopt;
}

std::size_t MaterialResolver::DescribedSpecialColours() const {
    // An empty description (the stream screen's) has no special colours.
    return m_description ? m_description->SpecialColours.size() : 0;
}

bool MaterialResolver::IsColourCode(std::int32_t code) const {
    return IsColourCode(code, DescribedSpecialColours());
}

// Codes between the ranges, such as 256 or 1011, are refused. The special range also depends on
// the description: with two special colours, 1025 is accepted and 1026 is not.
bool MaterialResolver::IsColourCode(std::int32_t code, std::size_t specialColours) {
    if (code >= 0 && code <= LastPaletteColour) {
        return true;
    }
    if (code >= FirstSpecialColour && code <= LastSpecialColour) {
        return static_cast<std::size_t>(code - FirstSpecialColour) < specialColours;
    }
    return code >= FirstShade && code <= LastShade;
}

std::optional<ResolvedMaterial> MaterialResolver::ColourMaterial(std::int32_t code, const Formats::Palette& palette,
                                                                 DrawKind kind) const {
    // This check carries the rest of the method: the branches below test one bound each, and the
    // special colour branch relies on a description being present with that entry in its list.
    if (!IsColourCode(code)) {
        return std::nullopt;
    }
    Material material;
    if (code <= LastPaletteColour) {
        // Entries are four bytes apart, so code 10 reads bytes 40 to 42. The fourth byte is
        // ignored and the colour is made opaque.
        const auto entry = static_cast<std::size_t>(code) * 4;
        material.Tint = {palette.Colours[entry] / ByteScale, palette.Colours[entry + 1] / ByteScale,
                         palette.Colours[entry + 2] / ByteScale, 1.0f};
        material.Kind = kind;
        material.Shading = ShadingFor(kind);
    } else if (code >= FirstSpecialColour) {
        const auto& special = m_description->SpecialColours[static_cast<std::size_t>(code - FirstSpecialColour)];
        material.Tint = {static_cast<float>(special[0]) / ByteScale, static_cast<float>(special[1]) / ByteScale,
                         static_cast<float>(special[2]) / ByteScale, static_cast<float>(special[3]) / ByteScale};
        // Special colours carry their own alpha and are drawn blended whatever kind the caller
        // asked for; shading stays at the material's default.
        material.Kind = DrawKind::Blended;
    } else {
        material.Kind = DrawKind::Mirror;
        // Shade 1000 gives no shift, 990 gives +80 and 1010 gives -80. The palette and the
        // requested kind play no part.
        material.RowShift = static_cast<float>(PlainShade - code) * ShadeStep;
    }
    return ResolvedMaterial{material, nullptr};
}

bool MaterialResolver::CanResolve(std::int32_t index, const std::vector<std::string>& names,
                                  const TextureArchives& archives) const {
    return CanResolve(index, names, archives, DescribedSpecialColours());
}

bool MaterialResolver::CanResolve(std::int32_t index, const std::vector<std::string>& names,
                                  const TextureArchives& archives, std::size_t specialColours) {
    if (index < 0) {
        // The smallest integer is ruled out first, so the negation cannot overflow.
        return index != std::numeric_limits<std::int32_t>::min() && IsColourCode(-index, specialColours);
    }
    if (static_cast<std::size_t>(index) >= names.size()) {
        return false;
    }
    const std::string& name = names[static_cast<std::size_t>(index)];
    for (const auto& archive : archives) {
        if (archive && archive->Textures.ContainsKey(name)) {
            return true;
        }
    }
    const std::optional<std::int32_t> code = NameCode(name, archives);
    return code && IsColourCode(*code, specialColours);
}

Material MaterialResolver::RgbaMaterial(const Colour& colour, DrawKind kind) const {
    Material material;
    material.Tint = colour;
    material.Kind = kind;
    material.Shading = ShadingFor(kind);
    return material;
}

// The 1 x 1 texture is not entered in TextureLayers, so each call creates another one, even for
// the same image. The white palette is shared through PaletteTexture.
Material MaterialResolver::ImageMaterial(const ReplacementImage& image, DrawKind kind, std::int32_t frames) {
    static constexpr std::uint8_t WhiteIndex = 1;
    const std::uint8_t index[] = {WhiteIndex};
    Material material;
    material.Texture = m_renderer.CreateIndexTexture(1, 1, index);
    material.Palette = PaletteTexture(WhitePalette());
    // Raised to at least 1 here because it is a divisor below.
    material.Frames = std::max(frames, 1);
    material.Kind = kind;
    material.Shading = ShadingFor(kind);
    // An image of the wrong size is left out, and the material is still returned with its single
    // white pixel.
    if (IsUsableImage(image, material.Frames)) {
        m_renderer.AddArrayImage(material, image.Width, image.Height / material.Frames, image.Rgba);
    }
    m_renderer.ReserveArrayLayer(material);
    return material;
}

// The key is the texture's address, not its name or content. The id is stored only after the
// upload, so an upload that throws leaves no entry behind.
std::int32_t MaterialResolver::TextureLayer(const Formats::Texture& texture) {
    const auto found = TextureLayers.find(&texture);
    if (found != TextureLayers.end()) {
        return found->second;
    }
    const std::int32_t id = m_renderer.CreateIndexTexture(texture.Width, StackedHeight(texture), texture.Pixels);
    TextureLayers.emplace(&texture, id);
    return id;
}

std::int32_t MaterialResolver::PaletteTexture(const Formats::Palette& palette) {
    const auto found = PaletteTextures.find(IdentityOf(palette));
    if (found != PaletteTextures.end()) {
        return found->second;
    }
    const std::int32_t id = m_renderer.CreatePaletteTexture(BytesOf(palette));
    PaletteTextures.emplace(IdentityOf(palette), id);
    return id;
}

// Filling both caches ahead of time lets a later Resolve find its ids without uploading. Textures
// met again in another archive cost only a lookup.
void MaterialResolver::UploadTextures(const Formats::Palette& palette, const TextureArchives& archives) {
    PaletteTexture(palette);
    for (const auto& archive : archives) {
        if (!archive) {
            continue;
        }
        for (const auto& [name, texture] : archive->Textures) {
            if (texture) {
                TextureLayer(*texture);
            }
        }
    }
}

// The level is not const because PaletteFor may create a palette. LevelData keeps that palette in
// its own cache, which keeps the address used as the key here valid. The arenas must not be null.
// Replacement images are not asked for at this stage.
void MaterialResolver::PreloadLevel(LevelData& level) {
    if (level.Dti && level.Dti->Palette) {
        UploadTextures(*level.Dti->Palette, {level.Textures});
    }
    for (const auto& arena : level.Arenas) {
        UploadTextures(*level.PaletteFor(*arena), level.TextureArchivesFor(*arena));
    }
}

// The lookup is by address, so a changed copy is found only if AdoptCopy or TextureLayer has
// recorded that very object.
void MaterialResolver::Reupload(const Formats::Texture& texture) {
    const auto found = TextureLayers.find(&texture);
    if (found != TextureLayers.end()) {
        m_renderer.UpdateIndexTexture(found->second, texture.Width, StackedHeight(texture), texture.Pixels);
    }
}

// The original is uploaded first if it has no id yet, and an id the copy already had is
// overwritten. A Reupload of the copy then replaces the pixels seen by every material that uses
// the original.
void MaterialResolver::AdoptCopy(const Formats::Texture& copy, const Formats::Texture& original) {
    TextureLayers[&copy] = TextureLayer(original);
}

void MaterialResolver::ApplyModImage(const Material& material, const std::string& name,
                                     const Formats::Texture& texture, const Formats::Palette& palette) {
    if (!m_modImages || material.Shading != static_cast<std::int32_t>(Engine::Render::Shading::Enhanced)) {
        return;
    }
    // The pair is recorded before the search, so a miss is not searched for again. The same
    // texture under another palette is a new pair and gets its own search.
    if (!ModImagesTried.emplace(&texture, IdentityOf(palette)).second) {
        return;
    }
    std::optional<Mods::ModImage> image =
        m_modImages->Find(Mods::ModImages::Kind::Textures, name, texture, BytesOf(palette));
    // A frame count of 0 in the material is compared as 1. An image refused here is not tried
    // again, since its pair is already recorded.
    if (!image || image->Frames != std::max(material.Frames, 1)) {
        return;
    }
    m_renderer.AddArrayImage(material, image->Width, image->Height, std::move(image->Pixels));
    ++ModImagesApplied;
}

// The static local is built on first use, and that is thread-safe. Its address never changes, so
// each resolver uploads the white palette at most once.
const Formats::Palette& MaterialResolver::WhitePalette() {
    static const Formats::Palette white = [] {
        Formats::Palette palette;
        palette.Colours.fill(255);
        return palette;
    }();
    return white;
}

} // namespace Qor::Game::Level
