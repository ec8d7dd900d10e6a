/*
 * Turns the level's arenas into static vertex meshes and queues them for drawing. Construction
 * makes a view per arena, then a mesh per triangle group: triangles are batched by resolved
 * material and decal layer, ordered by facing, written as vertices and cut into chunks, with
 * outline lines appended before the upload. The vertex position of a triangle is kept in its
 * arena's TriangleRefs. The view also hooks into the triangle groups' change handler, so that a
 * group given its own texture gets a new mesh, while visibility and animation frames are looked up
 * at draw time.
 */
#include "game/views/LevelView.h"

#include "game/level/ArenaView.h"
#include "game/level/LevelData.h"
#include "game/scripts/AnimatedTextures.h"
#include "game/level/IRenderTarget.h"

#include <algorithm>
#include <utility>

namespace Qor::Game::Level {

using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Vertex;

namespace {

Vertex WhiteVertex(Vector3 position, float u, float v) {
    return {position.X, position.Y, position.Z, u, v, LevelView::White, LevelView::White, LevelView::White,
            LevelView::White};
}

std::int32_t SizeOf(const std::vector<Vertex>& vertices) {
    return static_cast<std::int32_t>(vertices.size());
}

// The longest side of the box holding the arena's vertices; 0 without any.
float ArenaSize(const Formats::Arena& arena) {
    if (arena.Vertices.empty()) {
        return 0;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box: X from 100 to
    // 130 measures 30, not 130.
    Vector3 min = arena.Vertices.front();
    Vector3 max = min;
    for (const Vector3& v : arena.Vertices) {
        min = {std::min(min.X, v.X), std::min(min.Y, v.Y), std::min(min.Z, v.Z)};
        max = {std::max(max.X, v.X), std::max(max.Y, v.Y), std::max(max.Z, v.Z)};
    }
    return std::max({max.X - min.X, max.Y - min.Y, max.Z - min.Z});
}

} // namespace

LevelView::LevelView(IRenderTarget& renderer, std::shared_ptr<LevelData> level,
                     std::shared_ptr<TriangleGroups> groups, Engine::Render::Shading look,
                     std::shared_ptr<MaterialResolver> resolver)
    : Enhanced(look != Engine::Render::Shading::Original),
      m_renderer(renderer),
      m_level(std::move(level)),
      m_groups(std::move(groups)),
      m_resolver(std::move(resolver)) {
    // The order inside the loop matters: the groups must know the arena before GroupsOf is asked,
    // and the arena view must hold its corner positions and layers before a group mesh is built
    // from it.
    for (const auto& arena : m_level->Arenas) {
        m_groups->AddArena(arena);
        std::shared_ptr<ArenaView> view = MakeArenaView(arena);
        // A name met again replaces the earlier view in the earlier position.
        ArenaViews.GetOrAdd(arena->Name) = view;
        for (const auto& group : m_groups->GroupsOf(arena->Name)) {
            view->GroupMeshes.GetOrAdd(group->Id) = BuildGroupMesh(*view, *group);
        }
    }
    // The handler already installed is kept and called first, so other listeners still hear of the
    // change. The new one captures this, so the view must stay alive at the same address for as
    // long as the groups can call it.
    TriangleGroups::ChangeHandler previous = m_groups->OnChanged;
    m_groups->OnChanged = [this, previous](const std::string& arena, std::int32_t group) {
        if (previous) {
            previous(arena, group);
        }
        OnGroupChanged(arena, group);
    };
}

std::shared_ptr<LevelView::ArenaView> LevelView::MakeArenaView(const std::shared_ptr<const Formats::Arena>& arena) {
    auto view = std::make_shared<ArenaView>();
    view->Arena = arena;
    // The index is dereferenced unchecked, so the arena must be one of the level's own, as it is
    // in the constructor's loop.
    view->ArenaIndex = *m_level->IndexOf(*arena);
    view->Palette = m_level->PaletteFor(*arena);
    view->Archives = m_level->TextureArchivesFor(*arena);
    view->DefaultVisible = m_level->IsSolidArena(arena->Name);
    const std::int32_t triangles = arena->TriangleCount();
    // Sized for all triangles, marked ones included, so that corner k of triangle t is found at t
    // * 3 + k: corner 2 of triangle 4 is entry 14. A marked triangle's entries keep their default
    // value and must not be drawn.
    view->CornerPositions.resize(static_cast<std::size_t>(triangles) * 3);
    view->TriangleRefs.reserve(static_cast<std::size_t>(triangles));
    for (std::int32_t t = 0; t < triangles; ++t) {
        if (arena->IsTriangleMarked(t)) {
            continue; // a corner outside the vertex list: the triangle is never drawn
        }
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t corner = static_cast<std::size_t>(t) * 3 + k;
            view->CornerPositions[corner] = arena->Vertices[static_cast<std::size_t>(arena->Indices[corner])];
        }
    }
    view->TriangleLayers = Level::ArenaView::DecalLayers(*arena);
    // Chunk size follows the arena's longest side, so large and small arenas are divided about
    // equally finely.
    view->ChunkExtent = ArenaSize(*arena) / ChunksAcross;
    return view;
}

LevelView::Batches LevelView::BatchTriangles(const ArenaView& view, const TriangleGroups::Group& group) {
    const Formats::Arena& arena = *view.Arena;
    const std::vector<std::int32_t>& flags = m_level->FlagsOf(view.ArenaIndex);
    const auto skip = static_cast<std::int32_t>(arena.SkipFlags) | TriangleGroups::LeftOutFlag;
    // The batches in order of creation, and where the triangles of each (material reference,
    // decal layer) go: a reference resolves to the same material every time, so each is resolved
    // and looked up among the batches once.
    std::vector<std::pair<Material, Batch>> made;
    // Different references can resolve to equal materials. This second lookup, by material, puts
    // them into one batch.
    Dictionary<Material, std::size_t, MaterialHash> positions;
    std::unordered_map<std::uint64_t, std::optional<std::size_t>> placeOf;
    for (const std::int32_t t : group.Triangles) {
        const auto at = static_cast<std::size_t>(t);
        if ((flags[at] & skip) != 0 || arena.IsTriangleMarked(t)) {
            continue;
        }
        // A texture set on the group replaces the materials of all its triangles.
        const std::int32_t index = group.HasTexture ? group.Texture : arena.TriangleMaterials[at];
        const std::int32_t layer = view.TriangleLayers[at];
        // Index in the high half, layer in the low half: index 3 with layer 1 gives
        // 0x0000000300000001. Going through the unsigned 32-bit type keeps a negative layer from
        // spreading its sign bits over the index.
        const std::uint64_t reference = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) << 32) |
                                        static_cast<std::uint32_t>(layer);
        const auto [place, added] = placeOf.try_emplace(reference);
        if (added) {
            // An empty result is remembered too, so a reference without a material is tried once
            // and its triangles are left out.
            place->second = BatchOf(view, index, layer, made, positions);
        }
        if (place->second) {
            made[*place->second].second.Triangles.push_back(t);
        }
    }
    Batches batches;
    for (auto& [material, batch] : made) {
        batches.GetOrAdd(material) = std::move(batch);
    }
    return batches;
}

std::optional<std::size_t> LevelView::BatchOf(const ArenaView& view, std::int32_t index, std::int32_t layer,
                                              std::vector<std::pair<Material, Batch>>& made,
                                              Dictionary<Material, std::size_t, MaterialHash>& positions) {
    std::optional<ResolvedMaterial> resolved =
        m_resolver->Resolve(index, view.Arena->Materials, *view.Palette, view.Archives, DrawKind::Solid);
    if (!resolved) {
        return std::nullopt;
    }
    // Set before the lookup because the offset is part of the key: the same texture on two decal
    // layers gives two batches.
    resolved->Material.DepthOffset = layer;
    // The place a new batch would take. A miss must leave this value as it is, since it is then
    // stored and returned.
    std::size_t position = made.size();
    if (!positions.TryGetValue(resolved->Material, position)) {
        positions.Add(resolved->Material, position);
        made.push_back({resolved->Material, Batch{resolved->Texture, {}}});
    }
    return position;
}

std::vector<std::int32_t> LevelView::FacingOrder(const ArenaView& view, const std::vector<std::int32_t>& triangles) {
    std::vector<std::pair<std::int32_t, std::int32_t>> keyed;
    keyed.reserve(triangles.size());
    for (const std::int32_t t : triangles) {
        const auto corner = static_cast<std::size_t>(t) * 3;
        keyed.emplace_back(Engine::Render::FacingClass(view.CornerPositions[corner], view.CornerPositions[corner + 1],
                                                       view.CornerPositions[corner + 2]),
                           t);
    }
    // The sort is stable, so triangles of one facing class stay in the group's order. Classes 1,
    // 0, 1, 0 for triangles 5, 6, 7, 8 give 6, 8, 5, 7.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::int32_t> ordered;
    ordered.reserve(keyed.size());
    for (const auto& [facing, t] : keyed) {
        ordered.push_back(t);
    }
    return ordered;
}

// Returns null when no triangle of the group can be drawn; callers store that null and DrawArena
// passes over it.
std::shared_ptr<LevelView::GroupMesh> LevelView::BuildGroupMesh(ArenaView& view, const TriangleGroups::Group& group) {
    const Formats::Arena& arena = *view.Arena;
    const Batches batches = BatchTriangles(view, group);
    auto mesh = std::make_shared<GroupMesh>();
    std::vector<Vertex>& vertices = mesh->Vertices;
    std::size_t triangles = 0;
    for (const auto& [material, batch] : batches) {
        triangles += batch.Triangles.size();
    }
    vertices.reserve(triangles * 3);
    for (const auto& [material, batch] : batches) {
        // The arena's coordinates are in texels, the vertices' in fractions of the texture: U = 32
        // on a texture 64 wide becomes 0.5.
        const Vector2 uvScale = batch.Texture ? Vector2(1.0f / static_cast<float>(batch.Texture->Width),
                                                        1.0f / static_cast<float>(batch.Texture->Height))
                                              : Vector2();
        const std::int32_t first = SizeOf(vertices);
        const std::vector<std::int32_t> triangles = FacingOrder(view, batch.Triangles);
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const std::int32_t t = triangles[i];
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t corner = static_cast<std::size_t>(t) * 3 + k;
                const Formats::TexCoord uv = arena.TexCoords[corner];
                vertices.push_back(
                    WhiteVertex(view.CornerPositions[corner], uv.U * uvScale.X, uv.V * uvScale.Y));
            }
            // Points at the triangle's first vertex in the mesh: in a batch starting at vertex 12,
            // the third triangle (i = 2) starts at 18. A rebuild overwrites the entry, as the
            // order may have changed.
            view.TriangleRefs[t] = {group.Id, first + static_cast<std::int32_t>(i) * 3, material, uvScale};
        }
        std::optional<std::string> animated;
        // A texture with a single frame gets no name here and is drawn with frame 0, without a
        // lookup.
        if (batch.Texture && batch.Texture->FrameCount >= 2) {
            animated = batch.Texture->Name;
        }
        const std::int32_t count = SizeOf(vertices) - first;
        mesh->Items.push_back({first, count, material, animated, false,
                               Engine::Render::MakeDrawChunks(vertices, first, count, view.ChunkExtent,
                                                              ChunkTriangles)});
    }
    if (vertices.empty()) {
        return nullptr;
    }
    // Counted before the outlines are added, whose vertices come in pairs and would spoil the
    // division by three. The outlines must in turn precede CreateMesh, because lines and triangles
    // share one buffer.
    TriangleCount += SizeOf(vertices) / 3;
    AddOutlines(arena, batches, vertices, mesh->Items);
    mesh->Buffer = m_renderer.CreateMesh(vertices);
    return mesh;
}

void LevelView::AddOutlines(const Formats::Arena& arena, const Batches& batches, std::vector<Vertex>& vertices,
                            std::vector<MeshItem>& items) {
    for (const auto& [material, batch] : batches) {
        // Only untextured batches that aren't mirrors get outlines.
        if (batch.Texture || material.Kind == DrawKind::Mirror) {
            continue;
        }
        const std::vector<Vector3> points = Level::ArenaView::OutlineEdges(arena, batch.Triangles, Enhanced);
        if (points.empty()) {
            continue;
        }
        // Two points make a line, so 8 points count as 4 outlines.
        OutlineCount += static_cast<std::int32_t>(points.size() / 2);
        // The start is taken before the points are appended, so it is the index of the first of
        // them.
        items.push_back({SizeOf(vertices), static_cast<std::int32_t>(points.size()), material, std::nullopt, true});
        for (const Vector3& point : points) {
            vertices.push_back(WhiteVertex(point, 0, 0));
        }
    }
}

void LevelView::OnGroupChanged(const std::string& arena, std::int32_t group) {
    ArenaView& view = *ArenaViews.At(arena);
    const std::shared_ptr<TriangleGroups::Group> changed = m_groups->Find(arena, group);
    // Other changes need no new mesh; the hidden flag, for one, is read from the group when
    // drawing.
    if (changed && changed->HasTexture) {
        view.GroupMeshes.GetOrAdd(group) = BuildGroupMesh(view, *changed);
    }
}

void LevelView::Draw(const std::vector<std::string>& arenas, const Scripts::AnimatedTextures& animated,
                     const std::string& cameraArena) {
    // With no arenas listed, those marked visible by default are drawn, and the camera's arena
    // plays no part.
    if (arenas.empty()) {
        for (const auto& [name, view] : ArenaViews) {
            if (view->DefaultVisible) {
                DrawArena(*view, animated);
            }
        }
        return;
    }
    for (const std::string& name : arenas) {
        std::shared_ptr<ArenaView> view;
        if (!ArenaViews.TryGetValue(name, view)) {
            continue;
        }
        // Draws copy the flag when queued, so it has to be set before the arena's items.
        m_renderer.SetFarLayer(name != cameraArena);
        DrawArena(*view, animated);
    }
    // Cleared so that whatever is queued next doesn't land in the far half of the depth range.
    m_renderer.SetFarLayer(false);
}

void LevelView::DrawArena(const ArenaView& view, const Scripts::AnimatedTextures& animated) {
    const std::string& arena = view.Arena->Name;
    for (const auto& [id, mesh] : view.GroupMeshes) {
        if (!mesh) {
            continue;
        }
        // Looked up on each draw, so hiding or showing a group takes effect without touching its
        // mesh. A group that isn't found is drawn.
        const std::shared_ptr<TriangleGroups::Group> group = m_groups->Find(arena, id);
        if (group && (group->State & TriangleGroups::HiddenFlag) != 0) {
            continue;
        }
        for (const MeshItem& item : mesh->Items) {
            if (item.Lines) {
                m_renderer.DrawLines(mesh->Buffer, item.First, item.Count, item.Material);
            } else {
                const std::int32_t frame = item.AnimatedTexture ? animated.Frame(arena, *item.AnimatedTexture) : 0;
                m_renderer.DrawChunked(mesh->Buffer, item.First, item.Count, item.Material, frame, item.Chunks);
            }
        }
    }
}

// Affects only draws with an empty arena list. An unknown name is ignored.
void LevelView::ShowArena(const std::string& name) {
    std::shared_ptr<ArenaView> view;
    if (ArenaViews.TryGetValue(name, view)) {
        view->DefaultVisible = true;
    }
}

} // namespace Qor::Game::Level
