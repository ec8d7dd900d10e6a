#pragma once
// The fall's 3D models: read from the fall's bitmap archive on first use, their materials
// resolved against the fall's texture archive and palette, and every (model, animation, frame)
// turned once into a static mesh of batches, one per material, which is then drawn with a
// transform. Colour-only batches take their colour from the working palette at every draw, so
// they follow the palette's wash frame by frame.

#include "engine/render/DrawKind.h"
#include "engine/render/Material.h"
#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Texture.h"
#include "game/fall/FallPalette.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector2.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Engine::Render {
class Renderer;
}

namespace Qor::Game::Fall {

// The material of a model triangle: the renderer's material, the palette entry whose working
// colour it takes at each draw (-1 for a texture) and the texture's size in texels (0 for none).
struct FallMaterial {
    Engine::Render::Material Material;
    std::int32_t PaletteIndex = -1;
    Vector2 TextureSize;

    friend bool operator==(const FallMaterial&, const FallMaterial&) = default;
};

struct PosedBatch {
    std::int32_t First = 0;
    std::int32_t Count = 0;
    Engine::Render::Material Material;
    std::int32_t PaletteIndex = -1;
};

// One (model, animation, frame) as a static buffer; not present when it has no vertices.
struct PosedMesh {
    bool Present = false;
    std::int32_t Buffer = -1;
    std::vector<PosedBatch> Batches;
};

class FallModels {
public:
    // (model name, animation name, frame)
    using MeshKey = std::tuple<std::string, std::string, std::int32_t>;

    FallModels(Engine::Render::Renderer& renderer, std::shared_ptr<Formats::Bni> archive,
               std::shared_ptr<const Formats::TextureArchive> textures, std::shared_ptr<FallPalette> palette,
               std::int32_t paletteTexture);

    // The model of the archive entry, read once; empty (and remembered as such) without the entry.
    std::shared_ptr<const Formats::Model> Model(const std::string& name);
    // The animation of the archive entry, read once; a missing entry throws std::out_of_range
    // "The given key was not present in the dictionary.".
    std::shared_ptr<const Formats::ModelAnimation> Animation(const std::string& name);

    // Queues the model's batches with the transform; with an animation (a non-empty name) the
    // model posed at that frame. A missing model, or a frame outside the animation's frames,
    // draws nothing.
    void DrawModel(const std::string& model, const Matrix4x4& transform, const std::string& animation,
                   std::int32_t frame, std::int32_t layer, Engine::Render::DrawKind kind);

    // The material of a triangle's material index: a negative index -c is palette colour c, else
    // the name at the index as a texture of the fall's archive, a colour alias or "PEN_" and a
    // number 0 to 255. Nothing for anything else (the triangle is not drawn).
    std::optional<FallMaterial> ResolveMaterial(std::int32_t index, const std::vector<std::string>& names);
    // The mesh of the triple, built and uploaded now (the cache is not consulted).
    PosedMesh BuildPosedMesh(const std::string& model, const std::string& animation, std::int32_t frame);

    // The models read as multi-part whatever their record says.
    static const std::set<std::string>& MultiPartNames();

    const std::map<MeshKey, PosedMesh>& Meshes() const { return m_meshes; }
    const std::unordered_map<const Formats::Texture*, std::int32_t>& TextureIds() const { return m_textureIds; }
    // How many times an animation was posed for a model (once each, as the cache keeps them).
    std::int32_t PoseCount() const { return m_poseCount; }
    const std::shared_ptr<FallPalette>& Palette() const { return m_palette; }
    std::int32_t PaletteTexture() const { return m_paletteTexture; }

private:
    using PoseKey = std::pair<std::string, std::string>; // (model name, animation name)

    const Formats::ModelAnimation::PoseFrames& Poses(const std::string& model, const Formats::Model& read,
                                                     const std::string& animation);
    std::int32_t TextureId(const Formats::Texture& texture);
    std::optional<FallMaterial> ColourMaterial(std::int32_t entry) const;

    Engine::Render::Renderer& m_renderer;
    std::shared_ptr<Formats::Bni> m_archive;
    std::shared_ptr<const Formats::TextureArchive> m_textures;
    std::shared_ptr<FallPalette> m_palette;
    std::int32_t m_paletteTexture = -1;
    std::unordered_map<std::string, std::shared_ptr<const Formats::Model>> m_models;
    std::unordered_map<std::string, std::shared_ptr<const Formats::ModelAnimation>> m_animations;
    std::map<PoseKey, Formats::ModelAnimation::PoseFrames> m_poses;
    std::map<MeshKey, PosedMesh> m_meshes;
    std::unordered_map<const Formats::Texture*, std::int32_t> m_textureIds;
    std::int32_t m_poseCount = 0;
};

} // namespace Qor::Game::Fall
