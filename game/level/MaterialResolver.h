#pragma once
// Turns the material references of arenas and models into renderer materials. A reference is a
// name from a material-name list, looked up as a texture in a list of texture archives (then as
// an alias, then as "PEN_" and a number), or a colour code: a palette index 0-255, one of the
// four special colours of the level description (1024-1027) or a mirror shade (990-1010).
// Textures are uploaded once as index textures and palettes once as palette textures, keyed by
// identity, so every view of a level session shares one upload of each. Under the Enhanced look
// the replacement images (mods) may replace a texture by an RGBA image, asked once per texture
// and palette.

#include "engine/render/DrawKind.h"
#include "engine/render/Material.h"
#include "engine/render/ReplacementImages.h"
#include "engine/render/Shading.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Game::Mods {
class ModImages;
}

namespace Qor::Game::Level {

class IRenderTarget;
class LevelData;

using TextureArchives = std::vector<std::shared_ptr<const Formats::TextureArchive>>;

// A renderer material and, for a texture material, the texture it shows.
struct ResolvedMaterial {
    Engine::Render::Material Material;
    std::shared_ptr<const Formats::Texture> Texture;
};

class MaterialResolver {
public:
    // Colour codes.
    static constexpr std::int32_t LastPaletteColour = 255;
    static constexpr std::int32_t FirstSpecialColour = 1024;
    static constexpr std::int32_t LastSpecialColour = 1027;
    static constexpr std::int32_t FirstShade = 990;
    static constexpr std::int32_t LastShade = 1010;
    static constexpr std::int32_t PlainShade = 1000;
    static constexpr float ShadeStep = 8.0f;
    // Material names that stand for a colour code: this prefix and the code.
    static constexpr const char* PenPrefix = "PEN_";

    // The description may be empty (no special colours); so may the replacement images, which
    // are only used under the Enhanced look.
    MaterialResolver(IRenderTarget& renderer, std::shared_ptr<const Formats::Dti> description,
                     Engine::Render::Shading shading, std::shared_ptr<const Mods::ModImages> modImages);

    // The material of reference index of the name list: a colour code when the index is
    // negative, else the name at the index. Nothing for an index past the list or a name that
    // no archive, alias or "PEN_" code resolves.
    std::optional<ResolvedMaterial> Resolve(std::int32_t index, const std::vector<std::string>& names,
                                            const Formats::Palette& palette, const TextureArchives& archives,
                                            Engine::Render::DrawKind kind);
    // Resolve on a one-name list.
    std::optional<ResolvedMaterial> ResolveByName(const std::string& name, const Formats::Palette& palette,
                                                  const TextureArchives& archives, Engine::Render::DrawKind kind);
    // The colour material of a code, never with a texture; nothing for codes outside the ranges.
    std::optional<ResolvedMaterial> ColourMaterial(std::int32_t code, const Formats::Palette& palette,
                                                   Engine::Render::DrawKind kind) const;
    // Whether Resolve would give a material, without uploading anything.
    bool CanResolve(std::int32_t index, const std::vector<std::string>& names, const TextureArchives& archives) const;
    // The same test without a resolver, for a level description of that many special colours
    // (SpecialColourCount for every level's).
    static bool CanResolve(std::int32_t index, const std::vector<std::string>& names, const TextureArchives& archives,
                           std::size_t specialColours);
    static constexpr std::size_t SpecialColourCount = LastSpecialColour - FirstSpecialColour + 1;
    // The colour code a name stands for: the alias number of the first archive with an alias of
    // that name, else the number after "PEN_"; nothing when neither gives one.
    static std::optional<std::int32_t> NameCode(const std::string& name, const TextureArchives& archives);
    // An untextured material of that colour.
    Engine::Render::Material RgbaMaterial(const Engine::Render::Colour& colour, Engine::Render::DrawKind kind) const;
    // A material that shows an RGBA image of frames layers stacked vertically (mod models): a
    // new 1 x 1 index texture under the white palette, with the image as its array layer.
    Engine::Render::Material ImageMaterial(const Engine::Render::ReplacementImage& image, Engine::Render::DrawKind kind,
                                           std::int32_t frames = 1);

    // The texture's index texture, uploaded the first time.
    std::int32_t TextureLayer(const Formats::Texture& texture);
    // The palette's palette texture, made the first time.
    std::int32_t PaletteTexture(const Formats::Palette& palette);
    // Uploads the palette and every texture of the archives.
    void UploadTextures(const Formats::Palette& palette, const TextureArchives& archives);
    // Uploads the level's textures and every arena's palette and textures.
    void PreloadLevel(LevelData& level);
    // Sends the current pixels of an uploaded texture again; nothing for one never uploaded.
    void Reupload(const Formats::Texture& texture);
    // From now on a changed copy of an original texture (a bullet-hole stamp) shares and
    // rewrites the original's index texture.
    void AdoptCopy(const Formats::Texture& copy, const Formats::Texture& original);
    // Offers the texture under the palette to the replacement images once; an image found is
    // drawn instead of the texture for materials of the same layer, palette and frame count, when
    // it holds as many frames as the material.
    void ApplyModImage(const Engine::Render::Material& material, const std::string& name,
                       const Formats::Texture& texture, const Formats::Palette& palette);

    // The palette of 256 opaque white entries, made once per process.
    static const Formats::Palette& WhitePalette();

    std::int32_t ModImagesApplied = 0;
    Engine::Render::Shading Shading;
    std::unordered_map<const Formats::Texture*, std::int32_t> TextureLayers;
    std::unordered_map<const void*, std::int32_t> PaletteTextures;
    std::set<std::pair<const void*, const void*>> ModImagesTried;

private:
    // The shading of a material of that kind: the look for Solid and DoubleSided, else 0.
    std::int32_t ShadingFor(Engine::Render::DrawKind kind) const;
    std::optional<ResolvedMaterial> TextureMaterial(const std::shared_ptr<const Formats::Texture>& texture,
                                                    const std::string& name, const Formats::Palette& palette,
                                                    Engine::Render::DrawKind kind);
    std::size_t DescribedSpecialColours() const;
    bool IsColourCode(std::int32_t code) const;
    static bool IsColourCode(std::int32_t code, std::size_t specialColours);

    IRenderTarget& m_renderer;
    std::shared_ptr<const Formats::Dti> m_description;
    std::shared_ptr<const Mods::ModImages> m_modImages;
};

} // namespace Qor::Game::Level
