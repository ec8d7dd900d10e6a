/*
 * Turns archive models into drawable meshes through a chain of caches. DrawModel looks up the mesh
 * for its model, animation and frame, and on a miss BuildPosedMesh fetches the model and pose,
 * resolves each triangle's material, groups the triangles by material and uploads one vertex
 * buffer. Models, animations, poses, texture uploads and meshes are each kept after first use, so
 * later draws of the same key only queue batches. The shared palette is read again at draw time,
 * which is why colour batches keep an entry number beside their material.
 */
#include "game/fall/FallModels.h"

#include "engine/render/Renderer.h"
#include "engine/render/Vertex.h"
#include "runtime/core/Exceptions.h"
#include "runtime/text/NumberParsing.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace Qor::Game::Fall {

using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Vertex;

namespace {

constexpr std::int32_t LastPaletteColour = 255;
constexpr std::string_view PenPrefix = "PEN_";
// Only a default for resolved materials: DrawModel replaces it with the caller's kind on every
// draw.
constexpr DrawKind ModelKind = DrawKind::DoubleSided;

// The triangle's three corners as vertices: posed positions, texture coordinates in 0 ... 1 of
// the texture (0 for a colour) and white; nothing when a corner lies outside the vertex list.
bool CornerVertices(const Formats::Model::Part& part, std::int32_t triangle, const std::vector<Vector3>& positions,
                    const FallMaterial& material, std::array<Vertex, 3>& corners) {
    // Indices and texture coordinates run in parallel, three per triangle: triangle 2 uses slots
    // 6, 7 and 8 of both.
    const auto first = static_cast<std::size_t>(triangle) * 3;
    if (first + 3 > part.Indices.size() || first + 3 > part.TexCoords.size()) {
        return false;
    }
    const Vector2 size = material.TextureSize;
    for (std::size_t c = 0; c < 3; ++c) {
        const std::int32_t index = part.Indices[first + c];
        if (index < 0 || static_cast<std::size_t>(index) >= positions.size()) {
            return false;
        }
        const Vector3& p = positions[static_cast<std::size_t>(index)];
        const Formats::TexCoord& uv = part.TexCoords[first + c];
        // Texel coordinates become fractions, so 32 on a texture 64 wide gives 0.5. The height is
        // that of one frame, not of the stacked upload.
        const float u = size.X > 0 ? uv.U / size.X : 0;
        const float v = size.Y > 0 ? uv.V / size.Y : 0;
        corners[c] = Vertex{p.X, p.Y, p.Z, u, v, 255, 255, 255, 255};
    }
    return true;
}

} // namespace

FallModels::FallModels(Engine::Render::Renderer& renderer, std::shared_ptr<Formats::Bni> archive,
                       std::shared_ptr<const Formats::TextureArchive> textures, std::shared_ptr<FallPalette> palette,
                       std::int32_t paletteTexture)
    : m_renderer(renderer),
      m_archive(std::move(archive)),
      m_textures(std::move(textures)),
      m_palette(std::move(palette)),
      m_paletteTexture(paletteTexture) {}

const std::set<std::string>& FallModels::MultiPartNames() {
    static const std::set<std::string> names = {"YELT",     "MISSILE", "CHUTE",    "ZIBBO",   "SW_DUMMY",
                                                "SW_H150",  "SW_THUMP", "SW_TWIST", "SW_INTER"};
    return names;
}

std::shared_ptr<const Formats::Model> FallModels::Model(const std::string& name) {
    if (auto found = m_models.find(name); found != m_models.end()) {
        return found->second;
    }
    std::shared_ptr<const Formats::Model> model;
    if (m_archive->Contains(name)) {
        const std::shared_ptr<Formats::ArchiveIndex>& index = m_archive->Index();
        // A listed name forces multi-part reading; for any other name the empty optional leaves
        // the choice to Model::Read.
        const std::optional<bool> multiPart = MultiPartNames().contains(name) ? std::optional(true) : std::nullopt;
        model = Formats::Model::Read(name, *index->Bytes(), index->Find(name).Offset, multiPart);
    }
    // A missing model is stored as a null pointer too, so the archive is not asked for it again.
    m_models.emplace(name, model);
    return model;
}

std::shared_ptr<const Formats::ModelAnimation> FallModels::Animation(const std::string& name) {
    if (auto found = m_animations.find(name); found != m_animations.end()) {
        return found->second;
    }
    // Unlike Model, this throws before anything is cached, so a missing animation is looked up and
    // refused again at each call.
    if (!m_archive->Contains(name)) {
        throw std::out_of_range(Messages::KeyNotFound);
    }
    const std::shared_ptr<Formats::ArchiveIndex>& index = m_archive->Index();
    std::shared_ptr<const Formats::ModelAnimation> animation =
        Formats::ModelAnimation::Read(name, index->Bytes(), index->Find(name).Offset);
    m_animations.emplace(name, animation);
    return animation;
}

const Formats::ModelAnimation::PoseFrames& FallModels::Poses(const std::string& model, const Formats::Model& read,
                                                             const std::string& animation) {
    // Posing depends on both the model and the animation, so both form the key. The returned
    // reference stays valid while further poses are added, because std::map does not move its
    // elements.
    PoseKey key{model, animation};
    if (auto found = m_poses.find(key); found != m_poses.end()) {
        return found->second;
    }
    Formats::ModelAnimation::PoseFrames frames = Animation(animation)->Pose(read);
    ++m_poseCount;
    return m_poses.emplace(std::move(key), std::move(frames)).first->second;
}

std::int32_t FallModels::TextureId(const Formats::Texture& texture) {
    // Keyed by the texture object's address, so names that lead to the same object share one
    // upload.
    if (auto found = m_textureIds.find(&texture); found != m_textureIds.end()) {
        return found->second;
    }
    // Every frame stacked below the first, drawn frame by frame through the draw's layer.
    const std::int32_t id = m_renderer.CreateIndexTexture(
        texture.Width, texture.Height * std::max(texture.FrameCount, 1), texture.Pixels);
    m_textureIds.emplace(&texture, id);
    return id;
}

std::optional<FallMaterial> FallModels::ColourMaterial(std::int32_t entry) const {
    if (entry < 0 || entry > LastPaletteColour) {
        return std::nullopt;
    }
    // TextureSize stays zero, which makes CornerVertices write zero coordinates. The tint is the
    // colour at this moment; PaletteIndex lets DrawModel refresh it.
    FallMaterial material;
    material.Material.Tint = m_palette->ColourOf(entry);
    material.Material.Kind = ModelKind;
    material.PaletteIndex = entry;
    return material;
}

// A texture wins over an alias, and an alias over the PEN_ form. Index -12 gives palette colour 12
// and the name "PEN_17" gives colour 17, while "PEN_300" gives nothing because ColourMaterial
// refuses entries above 255. Index 0 is the first name, so colour 0 can be reached only through a
// name.
std::optional<FallMaterial> FallModels::ResolveMaterial(std::int32_t index, const std::vector<std::string>& names) {
    if (index < 0) {
        // The most negative index has no positive colour (and negating it would overflow).
        return index == std::numeric_limits<std::int32_t>::min() ? std::nullopt : ColourMaterial(-index);
    }
    if (static_cast<std::size_t>(index) >= names.size()) {
        return std::nullopt;
    }
    const std::string& name = names[static_cast<std::size_t>(index)];
    std::shared_ptr<const Formats::Texture> texture;
    if (m_textures && m_textures->Textures.TryGetValue(name, texture) && texture) {
        // An empty texture has no texel to divide the coordinates by, and the GPU refuses it.
        if (texture->Width <= 0 || texture->Height <= 0) {
            return std::nullopt;
        }
        FallMaterial material;
        material.Material.Texture = TextureId(*texture);
        material.Material.Palette = m_paletteTexture;
        material.Material.Tint = {1, 1, 1, 1};
        // Has to agree with the number of frames TextureId stacked into the upload, hence the same
        // minimum of 1.
        material.Material.Frames = std::max(texture->FrameCount, 1);
        material.Material.Kind = ModelKind;
        material.TextureSize = {static_cast<float>(texture->Width), static_cast<float>(texture->Height)};
        return material;
    }
    std::int32_t code = 0;
    if (m_textures && m_textures->Aliases.TryGetValue(name, code)) {
        return ColourMaterial(code);
    }
    if (name.starts_with(PenPrefix) && Int32::TryParse(std::string_view(name).substr(PenPrefix.size()), code)) {
        return ColourMaterial(code);
    }
    return std::nullopt;
}

PosedMesh FallModels::BuildPosedMesh(const std::string& model, const std::string& animation, std::int32_t frame) {
    PosedMesh mesh;
    std::shared_ptr<const Formats::Model> read = Model(model);
    if (!read) {
        return mesh;
    }
    // Null means the model is built from its own unposed vertices.
    const std::vector<std::vector<Vector3>>* posed = nullptr;
    if (!animation.empty()) {
        const Formats::ModelAnimation::PoseFrames& poses = Poses(model, *read, animation);
        // An animation without frames has no pose to show.
        if (frame < 0 || static_cast<std::size_t>(frame) >= poses.size()) {
            return mesh;
        }
        posed = &poses[static_cast<std::size_t>(frame)];
    }

    struct Batch {
        FallMaterial Material;
        std::vector<Vertex> Vertices;
    };
    std::vector<Batch> batches;
    // Holds each material index's result for this build, failures included, so a material shared
    // by many triangles is resolved once.
    std::unordered_map<std::int32_t, std::optional<FallMaterial>> resolved;
    for (std::size_t p = 0; p < read->Parts.size(); ++p) {
        const Formats::Model::Part& part = *read->Parts[p];
        // A part for which the pose has no entry keeps its own vertices.
        const std::vector<Vector3>& positions = posed && p < posed->size() ? (*posed)[p] : part.Vertices;
        for (std::int32_t t = 0; t < part.TriangleCount(); ++t) {
            if (part.IsTriangleMarked(t)) {
                continue;
            }
            const std::int32_t index = part.TriangleMaterials[static_cast<std::size_t>(t)];
            auto known = resolved.find(index);
            if (known == resolved.end()) {
                known = resolved.emplace(index, ResolveMaterial(index, read->Materials)).first;
            }
            std::array<Vertex, 3> corners;
            // Only the offending triangle is dropped; the rest of the model is still built.
            if (!known->second || !CornerVertices(part, t, positions, *known->second, corners)) {
                continue;
            }
            // Batches are matched by material rather than by index: index -5 and the name "PEN_5"
            // both resolve to entry 5 and share one batch. The search keeps batches in the order
            // in which their first triangle appeared.
            auto batch = std::find_if(batches.begin(), batches.end(),
                                      [&](const Batch& b) { return b.Material == *known->second; });
            if (batch == batches.end()) {
                batch = batches.insert(batches.end(), Batch{*known->second, {}});
            }
            batch->Vertices.insert(batch->Vertices.end(), corners.begin(), corners.end());
        }
    }

    std::vector<Vertex> vertices;
    // Lays the batches end to end in one buffer and notes where each begins: batches of 6 and 9
    // vertices get First 0 and First 6.
    for (const Batch& batch : batches) {
        mesh.Batches.push_back({static_cast<std::int32_t>(vertices.size()),
                                static_cast<std::int32_t>(batch.Vertices.size()), batch.Material.Material,
                                batch.Material.PaletteIndex});
        vertices.insert(vertices.end(), batch.Vertices.begin(), batch.Vertices.end());
    }
    // No buffer is created here and Present stays false. DrawModel caches this result as well, so
    // an undrawable key is not rebuilt each frame.
    if (vertices.empty()) {
        mesh.Batches.clear();
        return mesh;
    }
    mesh.Buffer = m_renderer.CreateMesh(vertices);
    mesh.Present = true;
    return mesh;
}

void FallModels::DrawModel(const std::string& model, const Matrix4x4& transform, const std::string& animation,
                           std::int32_t frame, std::int32_t layer, DrawKind kind) {
    MeshKey key{model, animation, frame};
    auto found = m_meshes.find(key);
    if (found == m_meshes.end()) {
        PosedMesh built = BuildPosedMesh(model, animation, frame);
        // The key is moved only after the build. The mesh stays cached for the life of this
        // object, and nothing here rebuilds it when the palette changes.
        found = m_meshes.emplace(std::move(key), std::move(built)).first;
    }
    const PosedMesh& mesh = found->second;
    if (!mesh.Present) {
        return;
    }
    for (const PosedBatch& batch : mesh.Batches) {
        // Works on a copy, so the tint and kind of this draw do not alter the cached batch.
        Material material = batch.Material;
        // Entries of -1 belong to textures, which keep their white tint and take their colours
        // through the palette texture.
        if (batch.PaletteIndex >= 0) {
            material.Tint = m_palette->ColourOf(batch.PaletteIndex);
        }
        material.Kind = kind;
        m_renderer.DrawTransformed(mesh.Buffer, batch.First, batch.Count, material, layer, transform);
    }
}

} // namespace Qor::Game::Fall
