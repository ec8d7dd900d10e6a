#pragma once
// The GPU geometry of every arena of a loaded level and the level's draws of each frame. Every
// triangle group of every arena becomes one static vertex buffer whose draw items are split by
// material and decal layer; a group given another material by a script is rebuilt. Each frame
// draws the arenas the scripts show, or when they name none every arena visible by default.
// The end-of-level break-up is drawn here as well: torn triangles shrink to points in their
// group meshes and the torn pieces are drawn from one dynamic buffer rebuilt every frame.

#include "engine/render/DrawChunk.h"
#include "engine/render/Material.h"
#include "engine/render/Shading.h"
#include "engine/render/Vertex.h"
#include "formats/geometry/Arena.h"
#include "formats/pictures/Palette.h"
#include "game/level/MaterialResolver.h"
#include "game/level/TriangleGroups.h"
#include "game/scripts/behaviours/EndLevel.h"
#include "game/views/MaterialHash.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"
#include "runtime/text/Dictionary.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Scripts {
class AnimatedTextures;
} // namespace Qor::Game::Scripts

namespace Qor::Game::Level {

class IRenderTarget;
class LevelData;

class LevelView {
public:
    // Every vertex of the level's meshes is opaque white.
    static constexpr std::uint8_t White = 255;
    // Mesh chunks: at most this many triangles, and boxes at most this part of the arena's.
    static constexpr std::int32_t ChunkTriangles = 256;
    static constexpr float ChunksAcross = 8;

    // Where a triangle lies in its group mesh.
    struct TriangleRef {
        std::int32_t GroupId = 0;
        std::int32_t FirstVertex = 0; // corner 0; corners 1 and 2 follow
        Engine::Render::Material Material; // of the triangle's batch, decal layer included
        Vector2 UvScale;              // 1 / width and 1 / height of the texture; (0, 0) without one
    };

    struct MeshItem {
        std::int32_t First = 0;
        std::int32_t Count = 0;
        Engine::Render::Material Material;
        std::optional<std::string> AnimatedTexture; // the texture's name when it has two or more frames
        bool Lines = false;                         // outline segments, else triangles
        // Triangle items: runs of their range with their boxes, so that the renderer leaves out
        // what lies off screen.
        std::vector<Engine::Render::DrawChunk> Chunks{};
    };

    struct GroupMesh {
        std::int32_t Buffer = -1;
        std::vector<MeshItem> Items; // triangle items in batch order, then outline items
        std::vector<Engine::Render::Vertex> Vertices; // what the buffer holds
        bool Dynamic = false; // the buffer is a dynamic one (after a break-up collapse)
    };

    struct ArenaView {
        std::shared_ptr<const Formats::Arena> Arena;
        std::size_t ArenaIndex = 0; // in the level data's arenas, for the session flags
        std::vector<Vector3> CornerPositions; // three per triangle
        std::vector<std::int32_t> TriangleLayers;
        std::shared_ptr<const Formats::Palette> Palette;
        TextureArchives Archives;
        bool DefaultVisible = false;
        Dictionary<std::int32_t, std::shared_ptr<GroupMesh>> GroupMeshes; // empty value: nothing to draw
        std::unordered_map<std::int32_t, TriangleRef> TriangleRefs;
        float ChunkExtent = 0; // the longest side of a mesh chunk's box: the arena's over ChunksAcross
    };

    // Builds every arena's views and group meshes and chains a rebuild onto the groups' change
    // notice. The view must outlive neither the groups nor the renderer interface.
    LevelView(IRenderTarget& renderer, std::shared_ptr<LevelData> level, std::shared_ptr<TriangleGroups> groups,
              Engine::Render::Shading look, std::shared_ptr<MaterialResolver> resolver);
    LevelView(const LevelView&) = delete;
    LevelView& operator=(const LevelView&) = delete;

    // Queues the level's draws of one frame: the named arenas (other arenas than the camera's in
    // the far layer), or every default-visible arena when the list is empty.
    void Draw(const std::vector<std::string>& arenas, const Scripts::AnimatedTextures& animated,
              const std::string& cameraArena);
    // Marks an arena visible by default; nothing for an unknown name.
    void ShowArena(const std::string& name);
    // Draws the break-up's torn pieces (nothing without a break-up) and removes the triangles
    // torn since the last frame from their meshes.
    void DrawEndLevel(const Scripts::EndLevel* breakUp, const std::string& cameraArena);

    std::int32_t TriangleCount = 0; // triangles put into meshes, rebuilds included
    std::int32_t OutlineCount = 0;  // outline segments put into meshes, counted the same way
    bool Enhanced = false;
    Dictionary<std::string, std::shared_ptr<ArenaView>> ArenaViews;
    // Break-up state.
    std::int32_t TornProcessed = 0;
    std::int32_t PieceBuffer = -1;
    std::vector<Engine::Render::Vertex> PieceVertices;

private:
    struct Batch {
        std::shared_ptr<const Formats::Texture> Texture;
        std::vector<std::int32_t> Triangles;
    };
    using Batches = Dictionary<Engine::Render::Material, Batch, MaterialHash>;

    std::shared_ptr<ArenaView> MakeArenaView(const std::shared_ptr<const Formats::Arena>& arena);
    std::shared_ptr<GroupMesh> BuildGroupMesh(ArenaView& view, const TriangleGroups::Group& group);
    // The triangles grouped by facing class, in their order within each class, so that a mesh
    // chunk holds faces of one general direction and can be left out whole when it faces away.
    static std::vector<std::int32_t> FacingOrder(const ArenaView& view, const std::vector<std::int32_t>& triangles);
    Batches BatchTriangles(const ArenaView& view, const TriangleGroups::Group& group);
    // The place among the batches made so far of the triangles of a material reference and decal
    // layer, a new batch at the end when the material is new; nothing when it does not resolve.
    std::optional<std::size_t> BatchOf(const ArenaView& view, std::int32_t index, std::int32_t layer,
                                       std::vector<std::pair<Engine::Render::Material, Batch>>& made,
                                       Dictionary<Engine::Render::Material, std::size_t, MaterialHash>& positions);
    void AddOutlines(const Formats::Arena& arena, const Batches& batches, std::vector<Engine::Render::Vertex>& vertices,
                     std::vector<MeshItem>& items);
    void OnGroupChanged(const std::string& arena, std::int32_t group);
    void DrawArena(const ArenaView& view, const Scripts::AnimatedTextures& animated);

    void CollapseTornTriangles(ArenaView& view, const std::vector<std::int32_t>& torn);
    void DrawPieces(const ArenaView& view, const std::vector<std::shared_ptr<Scripts::EndLevel::Piece>>& pieces);
    std::size_t WritePiece(const ArenaView& view, const Scripts::EndLevel::Piece& piece, std::size_t index);

    IRenderTarget& m_renderer;
    std::shared_ptr<LevelData> m_level;
    std::shared_ptr<TriangleGroups> m_groups;
    std::shared_ptr<MaterialResolver> m_resolver;
};

} // namespace Qor::Game::Level
