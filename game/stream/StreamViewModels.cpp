// The stream view's models: read, posed and turned into static meshes once per (model,
// animation, frame), then drawn with their placement.

#include "game/stream/StreamView.h"

#include "engine/render/Renderer.h"

#include <algorithm>

namespace Qor::Game::Stream {

using Engine::Render::DrawKind;
using Engine::Render::Vertex;

namespace {

// Model triangles are seen from both sides.
constexpr DrawKind ModelKind = DrawKind::DoubleSided;

// The reciprocal of a texture size, 0 without a texture (or for an empty one).
float TexelScale(std::int32_t size) {
    return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

} // namespace

// A hit hands back the cached object itself, so meshes and poses built at different times share
// one model. The entry is stored after the read succeeds, so an exception leaves the cache
// unchanged and the next call tries again.
std::shared_ptr<const Formats::Model> StreamView::GetModel(const std::string& name) {
    if (auto found = m_models.find(name); found != m_models.end()) {
        return found->second;
    }
    const std::shared_ptr<Formats::ArchiveIndex>& index = m_archive->Index();
    const std::int32_t offset = index->Find(name).Offset; // the key-not-found exception when missing
    std::shared_ptr<const Formats::Model> model = Formats::Model::Read(name, *index->Bytes(), offset, true);
    m_models.emplace(name, model);
    return model;
}

std::shared_ptr<const Formats::ModelAnimation> StreamView::GetAnimation(const std::string& name) {
    if (auto found = m_animations.find(name); found != m_animations.end()) {
        return found->second;
    }
    const std::shared_ptr<Formats::ArchiveIndex>& index = m_archive->Index();
    const std::int32_t offset = index->Find(name).Offset;
    std::shared_ptr<const Formats::ModelAnimation> animation =
        Formats::ModelAnimation::Read(name, index->Bytes(), offset);
    m_animations.emplace(name, animation);
    return animation;
}

const std::vector<std::vector<Vector3>>& StreamView::GetPoses(const std::string& model, const std::string& animation,
                                                              std::int32_t frame) {
    std::pair<std::string, std::string> key{model, animation};
    auto found = m_poses.find(key);
    if (found == m_poses.end()) {
        // Both reads and the posing finish before anything is stored, so an exception from them
        // leaves the pose cache and the count as they were.
        const std::shared_ptr<const Formats::ModelAnimation> read = GetAnimation(animation);
        const std::shared_ptr<const Formats::Model> posed = GetModel(model);
        Formats::ModelAnimation::PoseFrames frames = read->Pose(*posed);
        if (frames.empty()) {
            // Without frames there is nothing to pose: the model keeps its own vertices.
            frames.push_back(posed->GetPartVertices());
        }
        ++m_poseCount;
        // The returned reference points into this map. Inserting other pairs into a std::map does
        // not move existing entries, so the reference stays usable while more poses are added.
        found = m_poses.emplace(std::move(key), std::move(frames)).first;
    }
    const Formats::ModelAnimation::PoseFrames& frames = found->second;
    // There is at least one frame by now, so this is never negative and the clamp's bounds are in
    // order. With 12 frames, frame 15 gives frame 11 and frame -1 gives frame 0.
    const auto last = static_cast<std::int32_t>(frames.size()) - 1;
    return frames[static_cast<std::size_t>(std::clamp(frame, 0, last))];
}

StreamView::ModelMesh StreamView::BuildModelMesh(const Formats::Model& model,
                                                 const std::vector<std::vector<Vector3>>& pose) {
    ModelMesh mesh;
    std::vector<Vertex> vertices;
    // Parts and poses are matched by position; when the counts differ, the surplus on either side
    // is left out.
    for (std::size_t p = 0; p < model.Parts.size() && p < pose.size(); ++p) {
        const Formats::Model::Part& part = *model.Parts[p];
        const std::vector<Vector3>& positions = pose[p];
        for (std::int32_t t = 0; t < part.TriangleCount(); ++t) {
            const auto first = static_cast<std::size_t>(t) * 3;
            // Triangle t owns three consecutive entries: triangle 4 uses entries 12 to 14, so both
            // lists must hold at least 15.
            if (part.IsTriangleMarked(t) || first + 3 > part.Indices.size() || first + 3 > part.TexCoords.size()) {
                continue; // a corner outside the part's vertices
            }
            const std::optional<Level::ResolvedMaterial> resolved =
                m_materials->Resolve(part.TriangleMaterials[static_cast<std::size_t>(t)], model.Materials,
                                     *m_palette, m_textureArchives, ModelKind);
            // A skipped triangle adds neither vertices nor a range, so the ranges still cover the
            // vertex list without gaps.
            if (!resolved) {
                continue;
            }
            // The part's coordinates count texels and the vertex wants fractions of the texture: U
            // 64 on a texture 256 wide becomes 0.25. Without a texture both coordinates become 0.
            const float su = resolved->Texture ? TexelScale(resolved->Texture->Width) : 0.0f;
            const float sv = resolved->Texture ? TexelScale(resolved->Texture->Height) : 0.0f;
            for (std::size_t c = 0; c < 3; ++c) {
                const auto index = static_cast<std::size_t>(part.Indices[first + c]);
                // A corner with no posed position falls back to the origin. A negative index turns
                // into a huge unsigned one and takes the same path.
                const Vector3 position = index < positions.size() ? positions[index] : Vector3{};
                const Formats::TexCoord& uv = part.TexCoords[first + c];
                vertices.push_back(
                    Vertex{position.X, position.Y, position.Z, uv.U * su, uv.V * sv, 255, 255, 255, 255});
            }
            // Only neighbouring triangles of equal material share a range, which keeps the part's
            // triangle order. Materials A, A, B, A give the ranges 0 to 5, 6 to 8 and 9 to 11, the
            // last one separate from the first.
            if (!mesh.Ranges.empty() && mesh.Ranges.back().Material == resolved->Material) {
                mesh.Ranges.back().Count += 3;
            } else {
                // The three vertices are already in the list, so the range starts three before its
                // end.
                mesh.Ranges.push_back({static_cast<std::int32_t>(vertices.size()) - 3, 3, resolved->Material});
            }
        }
    }
    if (vertices.empty()) {
        return mesh;
    }
    mesh.Buffer = m_renderer.CreateMesh(vertices);
    mesh.Valid = true;
    return mesh;
}

void StreamView::DrawModel(const std::string& model, const std::string& animation, std::int32_t frame,
                           const Matrix4x4& placement) {
    MeshKey key{model, animation, frame};
    auto found = m_meshes.find(key);
    if (found == m_meshes.end()) {
        const std::shared_ptr<const Formats::Model> read = GetModel(model);
        const std::vector<std::vector<Vector3>>& pose = GetPoses(model, animation, frame);
        // The result is stored even when it is invalid, so a model without drawable triangles is
        // not built again for the same key.
        found = m_meshes.emplace(std::move(key), BuildModelMesh(*read, pose)).first;
    }
    const ModelMesh& mesh = found->second;
    if (!mesh.Valid) {
        return;
    }
    for (const DrawRange& range : mesh.Ranges) {
        m_renderer.DrawTransformed(mesh.Buffer, range.First, range.Count, range.Material, 0, placement);
    }
}

} // namespace Qor::Game::Stream
