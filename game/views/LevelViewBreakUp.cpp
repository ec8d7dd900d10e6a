// The break-up pieces of the level view: torn triangles collapse in their group meshes, and the
// pieces they became are drawn from one dynamic buffer rewritten every frame.

#include "game/level/IRenderTarget.h"
#include "game/views/LevelView.h"
#include "runtime/math/Matrix4x4.h"

#include <algorithm>
#include <numbers>

namespace Qor::Game::Level {

using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Vertex;
using Piece = Scripts::EndLevel::Piece;

// The break-up names its arena, and a name without a view draws nothing. When the camera is in
// another arena the pieces go to the far layer, which is switched off again so that later draws do
// not inherit it.
void LevelView::DrawEndLevel(const Scripts::EndLevel* breakUp, const std::string& cameraArena) {
    if (breakUp == nullptr) {
        return;
    }
    const std::string& name = breakUp->Name();
    std::shared_ptr<ArenaView> view;
    if (!ArenaViews.TryGetValue(name, view)) {
        return;
    }
    CollapseTornTriangles(*view, breakUp->torn);
    m_renderer.SetFarLayer(name != cameraArena);
    DrawPieces(*view, breakUp->pieces);
    m_renderer.SetFarLayer(false);
}

// TornProcessed counts the list entries already handled, so newly torn triangles must be appended:
// with 5 handled and 8 in the list, entries 5 to 7 are collapsed now.
void LevelView::CollapseTornTriangles(ArenaView& view, const std::vector<std::int32_t>& torn) {
    const auto count = static_cast<std::int32_t>(torn.size());
    if (TornProcessed >= count) {
        return;
    }
    std::vector<GroupMesh*> changed;
    for (std::int32_t i = TornProcessed; i < count; ++i) {
        // Advanced before the lookups, so a triangle that is in no mesh is passed over once and
        // not tried again each frame.
        TornProcessed = i + 1;
        const auto found = view.TriangleRefs.find(torn[static_cast<std::size_t>(i)]);
        if (found == view.TriangleRefs.end()) {
            continue;
        }
        const TriangleRef& ref = found->second;
        GroupMesh* mesh = view.GroupMeshes.At(ref.GroupId).get();
        if (mesh == nullptr) {
            continue;
        }
        const auto first = static_cast<std::size_t>(ref.FirstVertex);
        // Three corners in one point cover no area, so the triangle vanishes while the vertex
        // count, and with it the ranges of the mesh's items, stays as it was.
        mesh->Vertices[first + 1] = mesh->Vertices[first];
        mesh->Vertices[first + 2] = mesh->Vertices[first];
        if (std::find(changed.begin(), changed.end(), mesh) == changed.end()) {
            changed.push_back(mesh);
        }
    }
    for (GroupMesh* mesh : changed) {
        // The first collapse moves the mesh to a buffer that can be updated, and the flag keeps
        // later collapses on it. The items refer to vertices by range and not by buffer, so they
        // still fit.
        if (!mesh->Dynamic) {
            mesh->Buffer = m_renderer.CreateVertexBuffer(static_cast<std::int32_t>(mesh->Vertices.size()));
            mesh->Dynamic = true;
        }
        m_renderer.UpdateVertices(mesh->Buffer, mesh->Vertices);
    }
}

void LevelView::DrawPieces(const ArenaView& view, const std::vector<std::shared_ptr<Piece>>& pieces) {
    // Made once and then kept, with three vertices per triangle: 200 triangles give 600 vertices.
    if (PieceBuffer < 0) {
        // An arena without triangles has no pieces, and a buffer of no bytes cannot be made.
        if (view.Arena->TriangleCount() == 0) {
            return;
        }
        PieceVertices.assign(static_cast<std::size_t>(view.Arena->TriangleCount()) * 3, Vertex{});
        PieceBuffer = m_renderer.CreateVertexBuffer(static_cast<std::int32_t>(PieceVertices.size()));
    }
    Dictionary<Material, std::vector<const Piece*>, MaterialHash> batches;
    for (const auto& piece : pieces) {
        // A null piece, or one whose triangle went into no mesh, is left out, so WritePiece can
        // look the triangle up without a check.
        const auto found = piece ? view.TriangleRefs.find(piece->triangle) : view.TriangleRefs.end();
        if (found != view.TriangleRefs.end()) {
            batches.GetOrAdd(found->second.Material).push_back(piece.get());
        }
    }
    struct Item {
        std::int32_t First = 0;
        std::int32_t Count = 0;
        Engine::Render::Material Material;
    };
    std::vector<Item> items;
    std::size_t n = 0;
    for (const auto& [material, batch] : batches) {
        const std::size_t first = n;
        // The buffer holds one piece per triangle of the arena it was made for: more pieces than
        // that, or pieces of a larger arena torn later, are not drawn.
        for (const Piece* piece : batch) {
            // A buffer of 6 vertices takes pieces at n = 0 and n = 3 and stops at n = 6.
            if (n + 3 > PieceVertices.size()) {
                break;
            }
            n = WritePiece(view, *piece, n);
        }
        if (n == first) {
            continue;
        }
        // Solid becomes double-sided so that a piece seen from behind still shows; the other kinds
        // stay as they are.
        Material drawn = material;
        if (drawn.Kind == DrawKind::Solid) {
            drawn.Kind = DrawKind::DoubleSided;
        }
        items.push_back({static_cast<std::int32_t>(first), static_cast<std::int32_t>(n - first), drawn});
    }
    if (n == 0) {
        return;
    }
    // One upload of the n vertices in use serves all the items, so every piece has to be written
    // before the first draw.
    m_renderer.UpdateVertices(PieceBuffer, std::span<const Vertex>(PieceVertices.data(), n));
    for (const Item& item : items) {
        m_renderer.Draw(PieceBuffer, item.First, item.Count, item.Material, 0);
    }
}

// Turns the triangle about its centroid by piece.angle, in degrees around Z, and puts the centroid
// at piece.position. Triangle 4 reads corners 12 to 14. The caller makes sure that three vertices
// fit from index on; the result is the next free index.
std::size_t LevelView::WritePiece(const ArenaView& view, const Piece& piece, std::size_t index) {
    const std::int32_t t = piece.triangle;
    const TriangleRef& ref = view.TriangleRefs.at(t);
    const std::size_t corner = static_cast<std::size_t>(t) * 3;
    const Vector3 c0 = view.CornerPositions[corner];
    const Vector3 c1 = view.CornerPositions[corner + 1];
    const Vector3 c2 = view.CornerPositions[corner + 2];
    const Vector3 centroid = (c0 + c1 + c2) / 3.0f;
    const Matrix4x4 rotation = Matrix4x4::CreateRotationZ(piece.angle * std::numbers::pi_v<float> / 180.0f);
    const Vector3 corners[] = {c0, c1, c2};
    for (std::size_t k = 0; k < 3; ++k) {
        const Formats::TexCoord uv = view.Arena->TexCoords[corner + k];
        const Vector3 position = Vector3::Transform(corners[k] - centroid, rotation) + piece.position;
        PieceVertices[index + k] = {position.X, position.Y, position.Z, uv.U * ref.UvScale.X, uv.V * ref.UvScale.Y,
                                    White, White, White, White};
    }
    return index + 3;
}

} // namespace Qor::Game::Level
