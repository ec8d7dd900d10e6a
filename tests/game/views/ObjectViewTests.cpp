#include "ObjectViewsFixture.h"

#include "game/mods/ModModels.h"
#include "game/mods/ModelSwap.h"
#include "game/views/ObjectView.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Objects {
namespace {

using Engine::Render::DrawItem;
using Engine::Render::Material;
using Engine::Render::Shading;
using Tests::Nowhere;
using Tests::PartsModel;
using Tests::Stone;

// An object view over the rig and one object of a model, drawn with its stored vertices.
struct ObjectRig : Tests::ViewsRig {
    explicit ObjectRig(std::shared_ptr<Formats::Model> model, Shading look = Shading::Original)
        : ViewsRig(look), View(Target, Resolver), Model(std::move(model)), Hall(Set("HALL")) {
        Object = std::make_shared<QorObject>();
        Object->Model = Model;
        Object->Arena = "HALL";
        Frame = Model->GetPartVertices();
    }

    std::vector<DrawItem> Draw() {
        View.Draw(*Object, Hall, World, Frame);
        return Target.TakeDraws();
    }

    std::int32_t Written() const { return static_cast<std::int32_t>(Target.Queue.Frame().size()); }

    ObjectView View;
    std::shared_ptr<Formats::Model> Model;
    Level::PaletteSet Hall;
    std::shared_ptr<QorObject> Object;
    PartMeshes Frame;
    Matrix4x4 World = Matrix4x4::CreateTranslation({100, 0, 0});
};

std::int32_t Total(const std::vector<DrawItem>& items) {
    return std::accumulate(items.begin(), items.end(), 0,
                           [](std::int32_t sum, const DrawItem& item) { return sum + item.Count; });
}

TEST(ObjectViewTests, HiddenPartsLeaveOutTheirBatchesAndShareBitsThirtyTwoApart) {
    struct Case {
        std::uint32_t mask;
        std::int32_t parts;
        std::int32_t items;
        std::int32_t vertices;
    };
    // Parts 0 and 32 of STONE, every other part of colour 9.
    const Case cases[] = {
        {0, 33, 2, 99},
        {1u, 33, 1, 93},          // bit 0 hides both STONE parts: no STONE item, nothing allocated for it
        {~1u, 33, 1, 6},          // every colour part hidden
        {0xFFFFFFFFu, 33, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::int32_t>> parts(static_cast<std::size_t>(c.parts), std::vector<std::int32_t>{-9});
        parts[0] = {Stone};
        parts[32] = {Stone};
        ObjectRig rig(PartsModel(parts));
        rig.Object->HiddenParts = c.mask;
        const std::vector<DrawItem> items = rig.Draw();
        EXPECT_EQ(static_cast<std::int32_t>(items.size()), c.items) << c.mask;
        EXPECT_EQ(Total(items), c.vertices) << c.mask;
        EXPECT_EQ(rig.Target.Allocations, c.items) << c.mask;
        EXPECT_EQ(rig.Written(), c.vertices) << c.mask;
    }
}

TEST(ObjectViewTests, ItemsCarryTheFrameTheWorldMatrixAndTheVertices) {
    ObjectRig rig(PartsModel({{Stone, -9}, {Stone}}));
    rig.Frame[1][0] = {7, 8, 9}; // the blended frame, not the stored vertices, is drawn
    const std::vector<DrawItem> items = rig.Draw();
    ASSERT_EQ(items.size(), 2u);
    // STONE first (triangle 0), its triangles of both parts in one item; then colour 9.
    EXPECT_EQ(items[0].Count, 6);
    EXPECT_NE(items[0].Material.Texture, -1);
    EXPECT_EQ(items[1].Count, 3);
    EXPECT_EQ(items[1].Material.Texture, -1);
    EXPECT_EQ(items[0].Model, rig.World);
    EXPECT_EQ(items[0].Buffer, Engine::Render::DrawQueue::FrameBuffer);
    const auto& vertices = rig.Target.Queue.Frame();
    const auto first = static_cast<std::size_t>(items[0].First);
    EXPECT_EQ(vertices[first + 3].X, 7.0f);
    EXPECT_EQ(vertices[first + 3].Z, 9.0f);
    // Texel coordinates over the 4 x 2 texture; white vertices.
    EXPECT_EQ(vertices[first + 1].U, 1.0f);
    EXPECT_EQ(vertices[first + 2].V, 1.0f);
    EXPECT_EQ(vertices[first].R, 255);
    EXPECT_EQ(vertices[first].A, 255);

    struct FrameCase {
        std::int32_t textureFrame;
        std::int32_t drawn;
    };
    for (const FrameCase c : {FrameCase{-1, 0}, FrameCase{0, 0}, FrameCase{3, 3}}) {
        rig.Object->TextureFrame = c.textureFrame;
        EXPECT_EQ(rig.Draw().at(0).Frame, c.drawn) << c.textureFrame;
    }
}

TEST(ObjectViewTests, EffectFramesDrawEnhancedMaterialsUnlit) {
    struct Case {
        Shading look;
        std::int32_t effectFrames;
        std::int32_t shading;
    };
    const Case cases[] = {{Shading::Enhanced, 3, 2}, {Shading::Enhanced, 0, 1}, {Shading::Original, 3, 0}};
    for (const Case& c : cases) {
        ObjectRig rig(PartsModel({{Stone}}), c.look);
        rig.Object->EffectFrames = c.effectFrames;
        const std::vector<DrawItem> items = rig.Draw();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].Material.Shading, c.shading) << c.effectFrames;
        // The Layout keeps its own material.
        EXPECT_EQ(rig.View.Layouts.begin()->second->Batches[0].Material.Shading,
                  c.look == Shading::Enhanced ? 1 : 0);
    }
}

TEST(ObjectViewTests, LayoutsAreCachedPerModelAndPaletteAndEmptyWithoutMaterials) {
    ObjectRig rig(PartsModel({{Nowhere, Nowhere}}));
    EXPECT_TRUE(rig.Draw().empty());
    EXPECT_TRUE(rig.Draw().empty());
    EXPECT_EQ(rig.View.LayoutsBuilt, 1);
    ASSERT_EQ(rig.View.Layouts.size(), 1u);
    EXPECT_EQ(rig.View.Layouts.begin()->second, nullptr);
    EXPECT_EQ(rig.Target.Allocations, 0);

    ObjectRig two(PartsModel({{Stone}}));
    const std::vector<DrawItem> hall = two.Draw();
    const std::vector<DrawItem> hallAgain = two.Draw();
    two.View.Draw(*two.Object, two.Set("YARD"), two.World, two.Frame);
    const std::vector<DrawItem> yard = two.Target.TakeDraws();
    EXPECT_EQ(two.View.LayoutsBuilt, 2);
    EXPECT_EQ(two.View.Layouts.size(), 2u);
    ASSERT_EQ(yard.size(), 1u);
    EXPECT_EQ(hall[0].Material, hallAgain[0].Material);
    EXPECT_NE(hall[0].Material.Palette, yard[0].Material.Palette);
    EXPECT_EQ(hall[0].Material.Texture, yard[0].Material.Texture);
}

TEST(ObjectViewTests, TrianglesOutsideTheirPartAreLeftOutAndShortFramesHideOnlyTheirPart) {
    // Triangle 1 of part 0 was marked by the model reader.
    auto model = PartsModel({{Stone, Stone}, {Stone, -9}, {-9}});
    auto part = std::make_shared<Formats::Model::Part>(*model->Parts[0]);
    part->MarkedTriangles[1] = 1;
    part->Indices[4] = 99;
    model->Parts[0] = part;
    {
        ObjectRig rig(model);
        const std::vector<DrawItem> items = rig.Draw();
        EXPECT_EQ(Total(items), 12);
        EXPECT_EQ(rig.Written(), 12);
    }
    struct Case {
        const char* name;
        std::size_t parts;     // parts the frame has
        std::size_t shortPart; // whose list loses its last vertex (or none)
        std::int32_t vertices;
        std::size_t items;
    };
    const Case cases[] = {
        {"a part fewer", 2, 9, 9, 2},      // part 2 (colour 9 only) is left out
        {"part 1 one short", 3, 1, 6, 2},  // part 1 hidden: STONE from part 0, colour from part 2
        {"part 0 cut to 3", 3, 0, 12, 2},  // part 0's list still holds vertex 2, the largest it reads
    };
    for (const Case& c : cases) {
        ObjectRig rig(model);
        rig.Frame.resize(c.parts);
        if (c.shortPart < rig.Frame.size()) {
            rig.Frame[c.shortPart].pop_back();
        }
        if (c.shortPart == 0) {
            rig.Frame[0].resize(3);
        }
        const std::vector<DrawItem> items = rig.Draw();
        EXPECT_EQ(items.size(), c.items) << c.name;
        EXPECT_EQ(Total(items), c.vertices) << c.name;
        EXPECT_EQ(rig.Written(), c.vertices) << c.name << ": the allocation is exactly what is written";
    }
}

// A swap of the model that replaces part 0 by two triangles of the given glTF material indices.
std::shared_ptr<Mods::ModelSwap> SwapOfPart0(const Formats::Model& model, std::vector<std::int32_t> materials,
                                             std::int32_t materialCount) {
    Mods::ModelSwap::PartMesh part;
    part.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    part.TexCoords = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {1, 1}};
    part.Indices = {0, 1, 2, 1, 3, 2};
    part.TriangleMaterials = std::move(materials);
    std::vector<std::optional<Mods::ModelSwap::PartMesh>> parts(model.Parts.size());
    parts[0] = part;
    std::vector<Mods::ModelSwap::Material> list;
    for (std::int32_t m = 0; m < materialCount; ++m) {
        Mods::ModelSwap::Material material;
        material.Name = "MOD" + std::to_string(m);
        material.Colour = {0.25f * static_cast<float>(m), 0.5f, 0.75f, 1};
        list.push_back(material);
    }
    return std::make_shared<Mods::ModelSwap>(std::move(parts), std::move(list), model);
}

// Mod models holding the one swap for the model.
std::shared_ptr<Mods::ModModels> ModelsOf(const Formats::Model& model, std::shared_ptr<Mods::ModelSwap> swap) {
    auto models = std::make_shared<Mods::ModModels>();
    models->Swaps.emplace(&model, std::move(swap));
    return models;
}

TEST(ObjectViewTests, ReplacedPartsAreDrawnFromTheModMeshInBatchOrder) {
    ObjectRig rig(PartsModel({{Stone, Stone, Stone}, {Stone}}));
    const std::shared_ptr<Mods::ModelSwap> swap = SwapOfPart0(*rig.Model, {1, 0}, 3);
    rig.View.ModModels = ModelsOf(*rig.Model, swap);
    // The frame carries part 0 up by 11: Pose fits the mod's mesh to it.
    for (Vector3& vertex : rig.Frame[0]) {
        vertex.Z += 11;
    }
    const std::vector<DrawItem> items = rig.Draw();
    // Both mod Batches take key 0 from part 0 and keep their order (material 1 met first);
    // STONE of part 1 has key 3 (the replaced part's three own triangles are counted).
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Material, rig.Resolver->RgbaMaterial({0.25f, 0.5f, 0.75f, 1}, Engine::Render::DrawKind::DoubleSided));
    EXPECT_EQ(items[1].Material, rig.Resolver->RgbaMaterial({0, 0.5f, 0.75f, 1}, Engine::Render::DrawKind::DoubleSided));
    EXPECT_NE(items[2].Material.Texture, -1);
    EXPECT_EQ(rig.View.Layouts.begin()->second->Batches[0].FromMod, 1);
    // The mod vertices go through the matrix that Pose fitted to the frame, with their own
    // texture coordinates.
    const auto& vertices = rig.Target.Queue.Frame();
    const auto& first = vertices[static_cast<std::size_t>(items[1].First) + 1];
    EXPECT_NEAR(first.X, 5.0f, 1e-4f);
    EXPECT_NEAR(first.Z, 16.0f, 1e-4f);
    EXPECT_EQ(first.U, 1.0f);
    EXPECT_NEAR(swap->Transforms[0].M43, 11.0f, 1e-4f);

    // Hiding part 0 hides its mod triangles.
    rig.Object->HiddenParts = 1;
    EXPECT_EQ(rig.Draw().size(), 1u);
}

TEST(ObjectViewTests, ModMaterialsOutOfRangeTakeTheWhiteFallback) {
    struct Case {
        std::int32_t index;
        std::int32_t materials;
    };
    for (const Case c : {Case{7, 3}, Case{-1, 3}, Case{3, 3}, Case{0, 0}}) {
        ObjectRig rig(PartsModel({{Stone}}));
        rig.View.ModModels = ModelsOf(*rig.Model, SwapOfPart0(*rig.Model, {c.index, c.index}, c.materials));
        const std::vector<DrawItem> items = rig.Draw();
        ASSERT_EQ(items.size(), 1u) << c.index;
        EXPECT_EQ(items[0].Material, rig.Resolver->RgbaMaterial({1, 1, 1, 1}, Engine::Render::DrawKind::DoubleSided));
        EXPECT_EQ(items[0].Material.Tint, (Engine::Render::Colour{1, 1, 1, 1}));
        EXPECT_EQ(items[0].Material.Texture, -1);
        EXPECT_EQ(items[0].Count, 6);
    }
    // A name the archives know resolves like a game material, and a mod triangle whose corner
    // leaves the mod's vertex list is left out.
    ObjectRig rig(PartsModel({{Stone}}));
    const std::shared_ptr<Mods::ModelSwap> swap = SwapOfPart0(*rig.Model, {0, 0}, 1);
    auto parts = swap->Parts;
    parts[0]->Indices[5] = 4;
    auto materials = swap->Materials;
    materials[0].Name = "STONE";
    rig.View.ModModels =
        ModelsOf(*rig.Model, std::make_shared<Mods::ModelSwap>(std::move(parts), std::move(materials), *rig.Model));
    const std::vector<DrawItem> items = rig.Draw();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].Material.Texture, -1);
    EXPECT_EQ(items[0].Count, 3);
}

TEST(ObjectViewTests, AFullFrameListSkipsOnlyTheBatchThatDoesNotFit) {
    ObjectRig rig(PartsModel({{Stone, Stone, -9}}));
    rig.Target.AllocateVertices(Engine::Render::DrawQueue::FrameCapacity - 4);
    std::vector<DrawItem> items = rig.Draw();
    // STONE's six vertices do not fit in the four left; the colour's three still do.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Material.Texture, -1);
    EXPECT_EQ(items[0].Count, 3);
    rig.Object->Dead = true;
    EXPECT_TRUE(rig.Draw().empty());
    rig.Object->Dead = false;
    rig.Object->Model = nullptr;
    EXPECT_TRUE(rig.Draw().empty());
}

} // namespace
} // namespace Qor::Game::Objects
