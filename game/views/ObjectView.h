#pragma once
// Draws the models of the script objects. A model becomes, once per palette, a cached Layout of
// one Batch per material holding that material's triangles of every part, in the model's own
// triangle order; each frame the current vertex positions of the visible parts are copied into
// the renderer's per-frame vertex list and one transformed item is queued per Batch that has a
// visible part, ordered by the first visible triangle. Parts a mod replaces are drawn from the
// mod's mesh, refitted to the frame.

#include "engine/render/Material.h"
#include "game/level/MaterialResolver.h"
#include "game/mods/ModModels.h"
#include "game/mods/ModelSwap.h"
#include "game/objects/QorObject.h"
#include "game/level/PaletteSet.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector2.h"

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Objects {

class ObjectView {
public:
    static constexpr std::int32_t NoTriangle = INT_MAX;

    struct Batch {
        Engine::Render::Material Material;
        std::int32_t FromMod = 0;
        std::vector<std::int32_t> PartOfVertex;
        std::vector<std::int32_t> VertexIndex;
        std::vector<Vector2> TexCoords;
        std::vector<std::int32_t> PartVertexCounts;
        std::vector<std::int32_t> PartFirstTriangles;
    };

    struct Layout {
        std::vector<Batch> Batches;
        std::vector<std::int32_t> Order;
        std::vector<std::int32_t> Keys;
        // Per model part: the largest index into the frame's vertex list of that part that a
        // Batch reads, -1 when none does (a replaced part, or one without drawn triangles).
        std::vector<std::int32_t> PartMaxVertex;
        // Per model part, scratch of one draw: the part is not drawn.
        std::vector<std::uint8_t> Hidden;
    };

    ObjectView(Level::IRenderTarget& renderer, std::shared_ptr<Level::MaterialResolver> resolver);

    // Draws one object with its arena's palette set, its world matrix and its frame's vertices
    // per part (model space).
    void Draw(const QorObject& object, const Level::PaletteSet& palette, const Matrix4x4& world,
              const PartMeshes& frame);

    // The cached Layout of the model under the palette, built on a miss; empty when the model
    // has nothing to draw under that palette.
    std::shared_ptr<Layout> LayoutFor(const Formats::Model& model, const Level::PaletteSet& palette);
    std::shared_ptr<Layout> BuildLayout(const Formats::Model& model, const Level::PaletteSet& palette);
    // The swap's materials under the palette, cached, with the white fallback last.
    const std::vector<Engine::Render::Material>& SwapMaterials(const Mods::ModelSwap& swap,
                                                               const Level::PaletteSet& palette);

    // The level's replacement models; none outside the Enhanced look.
    std::shared_ptr<const Mods::ModModels> ModModels;
    std::map<std::pair<const void*, const void*>, std::shared_ptr<Layout>> Layouts;
    std::map<std::pair<const void*, const void*>, std::vector<Engine::Render::Material>> SwapMaterialLists;
    std::int32_t LayoutsBuilt = 0;

private:
    struct Builder;

    void AddSwapPart(Builder& builder, std::int32_t part, const Mods::ModelSwap::PartMesh& swap,
                     const std::vector<Engine::Render::Material>& materials, std::int32_t n);
    void MarkHidden(Layout& layout, std::uint32_t mask, const PartMeshes& frame) const;
    void DrawBatch(const Batch& batch, const Layout& layout, const Mods::ModelSwap* swap, const PartMeshes& frame,
                   const QorObject& object, const Matrix4x4& world, std::int32_t textureFrame);

    Level::IRenderTarget& m_renderer;
    std::shared_ptr<Level::MaterialResolver> m_resolver;
};

} // namespace Qor::Game::Objects
