/*
 * Builds the fixture level's view over a recording render target and checks the meshes it makes
 * and the draw items it queues. Each test makes its own LevelViewFixture, so buffers, counters and
 * visibility start afresh. Group changes go through fixture.Groups, whose OnChanged handler leads
 * into the view; Draw then queues items on the target and TakeDraws collects them. Expected values
 * follow from the triangle list in ViewLevel, so a change there shifts counts and offsets here.
 */
#include "game/views/LevelView.h"

#include "game/scripts/AnimatedTextures.h"

#include "LevelViewFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Engine::Render::DrawItem;
using Engine::Render::DrawKind;
using Engine::Render::Material;
using Engine::Render::Primitive;
using Tests::LevelViewFixture;

// The callback answers 2 for every name pair, matching the two frames of GRASS; with no SetFrame
// call, nothing has been selected.
Scripts::AnimatedTextures NoAnimation() {
    return Scripts::AnimatedTextures([](const std::string&, const std::string&) { return 2; });
}

// The pointer is borrowed from the view and is null for a group that drew nothing. A rebuild
// replaces the mesh, so call this again after SetTexture instead of keeping the old pointer.
const LevelView::GroupMesh* MeshOf(const LevelView& view, const std::string& arena, std::int32_t group) {
    return view.ArenaViews.At(arena)->GroupMeshes.At(group).get();
}

// The colour material of a palette entry of the arena's palette.
Material ColourMaterial(LevelViewFixture& fixture, std::size_t index, const std::string& arena) {
    // The palette holds four bytes per entry, so entry 5 reads bytes 20, 21 and 22. The fourth
    // byte is not read; alpha is fixed at 1.
    const auto& colours = fixture.Level->PaletteFor(*fixture.Level->FindArena(arena))->Colours;
    Material material;
    material.Tint = {colours[index * 4] / 255.0f, colours[index * 4 + 1] / 255.0f, colours[index * 4 + 2] / 255.0f, 1};
    return material;
}

TEST(LevelViewTests, GroupMeshesSplitByMaterialAndDecalLayerWithOutlinesLast) {
    LevelViewFixture fixture;
    const LevelView& view = *fixture.View;
    ASSERT_EQ(view.ArenaViews.Count(), 2);
    const auto& room = *view.ArenaViews.At("ROOM");
    EXPECT_TRUE(room.DefaultVisible);
    EXPECT_FALSE(view.ArenaViews.At("SIDE")->DefaultVisible);
    // t1 lies in the plane of t0 and inside it, which raises it to layer 1; that layer becomes the
    // DepthOffset checked below.
    EXPECT_EQ(room.TriangleLayers[1], 1);

    // Group 1: one texture, two decal layers, two items.
    const LevelView::GroupMesh* floor = MeshOf(view, "ROOM", 1);
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->Items.size(), 2u);
    EXPECT_EQ(floor->Items[0].Material.DepthOffset, 0);
    EXPECT_EQ(floor->Items[1].Material.DepthOffset, 1);
    EXPECT_EQ(floor->Items[0].Material.Texture, floor->Items[1].Material.Texture);
    EXPECT_NE(floor->Items[0].Material.Texture, -1);
    // Vertices are laid out item by item: t0 fills 0 to 2, so the item of t1 starts at 3.
    EXPECT_EQ(floor->Items[1].First, 3);
    EXPECT_FALSE(floor->Items[0].AnimatedTexture);
    ASSERT_EQ(floor->Vertices.size(), 6u);
    EXPECT_FLOAT_EQ(floor->Vertices[1].X, 10);
    EXPECT_FLOAT_EQ(floor->Vertices[1].U, 1); // 2 / width 2
    EXPECT_EQ(floor->Vertices[4].R, 255);
    EXPECT_EQ(floor->Vertices[4].A, 255);
    EXPECT_EQ(fixture.Target.Buffers[static_cast<std::size_t>(floor->Buffer)].Vertices.size(), 6u);
    EXPECT_FALSE(fixture.Target.Buffers[static_cast<std::size_t>(floor->Buffer)].Dynamic);
    const LevelView::TriangleRef& ref = room.TriangleRefs.at(1);
    EXPECT_EQ(ref.GroupId, 1);
    EXPECT_EQ(ref.FirstVertex, 3);
    EXPECT_EQ(ref.Material, floor->Items[1].Material);
    // The scale turns texels into texture coordinates: 1 / width 2 = 0.5.
    EXPECT_FLOAT_EQ(ref.UvScale.X, 0.5f);

    // Group 2: colour 5 for t2 and t7, t3 left out; the outline of t2 follows.
    const LevelView::GroupMesh* colours = MeshOf(view, "ROOM", 2);
    ASSERT_NE(colours, nullptr);
    ASSERT_EQ(colours->Items.size(), 2u);
    EXPECT_EQ(colours->Items[0].Count, 6);
    EXPECT_EQ(colours->Items[0].Material, ColourMaterial(fixture, 5, "ROOM"));
    EXPECT_TRUE(colours->Items[1].Lines);
    EXPECT_EQ(colours->Items[1].First, 6);
    // Two outlined edges with two ends each give four line vertices, placed after the six triangle
    // vertices in the same buffer.
    EXPECT_EQ(colours->Items[1].Count, 4);
    EXPECT_EQ(colours->Items[1].Material, colours->Items[0].Material);
    EXPECT_FLOAT_EQ(colours->Vertices[6].U, 0);
    EXPECT_EQ(room.TriangleRefs.count(3), 0u);
    // t3 takes no room in the buffer, so t7 follows t2 directly at vertex 3.
    EXPECT_EQ(room.TriangleRefs.at(7).FirstVertex, 3);
    // A colour has no texture size to divide by, so its scale is 0.
    EXPECT_FLOAT_EQ(room.TriangleRefs.at(7).UvScale.X, 0);

    // Group 3 resolves nothing: an empty entry and no buffer.
    ASSERT_TRUE(room.GroupMeshes.ContainsKey(3));
    // The key exists although the mesh is null, which lets MeshOf look the group up without
    // failing.
    EXPECT_EQ(MeshOf(view, "ROOM", 3), nullptr);
    EXPECT_EQ(room.TriangleRefs.count(4), 0u);

    // Group 4: the animated texture names its item; the mirror batch gets no outline.
    const LevelView::GroupMesh* mixed = MeshOf(view, "ROOM", 4);
    ASSERT_NE(mixed, nullptr);
    ASSERT_EQ(mixed->Items.size(), 2u);
    EXPECT_EQ(mixed->Items[0].AnimatedTexture, std::optional<std::string>("GRASS"));
    EXPECT_EQ(mixed->Items[0].Material.Frames, 2);
    EXPECT_EQ(mixed->Items[1].Material.Kind, DrawKind::Mirror);
    EXPECT_FALSE(mixed->Items[1].Lines);

    EXPECT_EQ(view.TriangleCount, 2 + 2 + 2 + 1); // ROOM's meshes and SIDE's
    // Both edges belong to t2. The outline flags of t6 add nothing because its batch is a mirror.
    EXPECT_EQ(view.OutlineCount, 2);
    // One buffer for each of ROOM's groups 1, 2 and 4, and one for SIDE's group 1; group 3 has
    // none.
    EXPECT_EQ(fixture.Target.Buffers.size(), 4u);
}

TEST(LevelViewTests, DrawQueuesDefaultVisibleArenasOrTheActiveListWithTheFarLayer) {
    LevelViewFixture fixture;
    LevelView& view = *fixture.View;
    Scripts::AnimatedTextures animated = NoAnimation();
    // Selects frame 1 for GRASS alone, so item 4 must show it while the FLOOR item stays at frame
    // 0.
    animated.SetFrame("ROOM", "GRASS", Scripts::AnimatedTextures::SelectFrame, 2, 1);

    view.Draw({}, animated, "ROOM");
    std::vector<DrawItem> items = fixture.Target.TakeDraws();
    // ROOM only: 2 + 2 + 2 items, SIDE is not visible by default.
    ASSERT_EQ(items.size(), 6u);
    // Items come in group order: 0 and 1 from group 1, 2 and 3 from group 2 with its outline last,
    // 4 and 5 from group 4.
    EXPECT_EQ(items[3].Primitive, Primitive::LineList);
    EXPECT_EQ(items[4].Frame, 1);
    EXPECT_EQ(items[0].Frame, 0);
    for (const DrawItem& item : items) {
        EXPECT_FALSE(item.Far);
    }

    view.ShowArena("SIDE");
    // An unknown arena name is ignored here, and also in the active list passed to Draw below.
    view.ShowArena("NOWHERE");
    view.Draw({}, animated, "ROOM");
    EXPECT_EQ(fixture.Target.TakeDraws().size(), 7u);

    view.Draw({"SIDE", "NOWHERE", "ROOM"}, animated, "ROOM");
    items = fixture.Target.TakeDraws();
    ASSERT_EQ(items.size(), 7u);
    // Items follow the order of the active list, so SIDE's single item comes first. It is far
    // because the last argument names ROOM.
    EXPECT_TRUE(items[0].Far);
    EXPECT_EQ(items[0].Material, ColourMaterial(fixture, 7, "SIDE"));
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_FALSE(items[i].Far);
    }
    view.Draw({"ROOM", "SIDE"}, animated, "SIDE");
    items = fixture.Target.TakeDraws();
    EXPECT_TRUE(items[0].Far);
    // With SIDE named last the roles swap: ROOM's six items are far and SIDE's item, now at index
    // 6, is near.
    EXPECT_FALSE(items[6].Far);
    // Draw must leave the far layer switched off, or whatever is queued next would land in it.
    EXPECT_FALSE(fixture.Target.FarLayer());
}

TEST(LevelViewTests, HiddenGroupsAreSkippedWithoutARebuild) {
    LevelViewFixture fixture;
    LevelView& view = *fixture.View;
    const Scripts::AnimatedTextures animated = NoAnimation();
    const std::size_t buffers = fixture.Target.Buffers.size();
    fixture.Groups->SetState("ROOM", 2, 2); // hide
    view.Draw({}, animated, "ROOM");
    // Hiding group 2 removes its triangle item and its outline item: 6 - 2 = 4.
    EXPECT_EQ(fixture.Target.TakeDraws().size(), 4u);
    fixture.Groups->SetState("ROOM", 2, 3); // show
    view.Draw({}, animated, "ROOM");
    EXPECT_EQ(fixture.Target.TakeDraws().size(), 6u);
    EXPECT_EQ(fixture.Target.Buffers.size(), buffers);
    // The fixture sets OnChanged before it builds the view, so the view has to call that handler
    // as well as its own.
    EXPECT_EQ(fixture.Notices.size(), 2u) << "the earlier change handler still runs";
}

TEST(LevelViewTests, AGroupTextureRebuildsTheMeshAndCountsItAgain) {
    LevelViewFixture fixture;
    LevelView& view = *fixture.View;
    const std::int32_t triangles = view.TriangleCount;
    const std::int32_t outlines = view.OutlineCount;
    // The buffer number is copied before the change because the mesh it comes from is replaced.
    const std::int32_t oldBuffer = MeshOf(view, "ROOM", 1)->Buffer;

    fixture.Groups->SetTexture("ROOM", 1, -5);
    const LevelView::GroupMesh* mesh = MeshOf(view, "ROOM", 1);
    ASSERT_EQ(mesh->Items.size(), 2u); // still one item per decal layer
    EXPECT_NE(mesh->Buffer, oldBuffer);
    EXPECT_EQ(mesh->Items[0].Material, ColourMaterial(fixture, 5, "ROOM"));
    Material raised = ColourMaterial(fixture, 5, "ROOM");
    raised.DepthOffset = 1;
    EXPECT_EQ(mesh->Items[1].Material, raised);
    // The counters are running totals: a rebuild adds the group's triangles without taking off the
    // earlier ones.
    EXPECT_EQ(view.TriangleCount, triangles + 2);
    // The triangle refs are renewed with the mesh; t0 had a scale of 0.5 from FLOOR and now has a
    // colour.
    EXPECT_EQ(view.ArenaViews.At("ROOM")->TriangleRefs.at(0).UvScale.X, 0);

    // Group 2 keeps its outline through a rebuild, counted again; a state change of a group
    // with a texture rebuilds it as well.
    fixture.Groups->SetTexture("ROOM", 2, -5);
    EXPECT_EQ(view.TriangleCount, triangles + 4);
    EXPECT_EQ(view.OutlineCount, outlines + 2);
    const std::size_t buffers = fixture.Target.Buffers.size();
    // Unlike in the hiding test above, group 2 now has a texture of its own, so even hiding it
    // makes a new buffer and counts its two triangles again.
    fixture.Groups->SetState("ROOM", 2, 2);
    EXPECT_EQ(fixture.Target.Buffers.size(), buffers + 1);
    EXPECT_EQ(view.TriangleCount, triangles + 6);

    // A texture index past the names draws nothing: the group's entry is empty.
    fixture.Groups->SetTexture("ROOM", 4, 3);
    EXPECT_EQ(MeshOf(view, "ROOM", 4), nullptr);
}

TEST(LevelViewTests, AChangeOfAnArenaWithoutAViewIsTheDictionaryError) {
    LevelViewFixture fixture;
    try {
        // Calls the handler directly to reach the view's lookup with an arena it holds no view
        // for.
        fixture.Groups->OnChanged("NOWHERE", 1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "The given key was not present in the dictionary.");
    }
}

TEST(LevelViewTests, TheEnhancedLookShadesTheLevelAndHidesCoplanarOutlineEdges) {
    LevelViewFixture fixture(Engine::Render::Shading::Enhanced);
    const LevelView& view = *fixture.View;
    EXPECT_TRUE(view.Enhanced);
    const LevelView::GroupMesh* colours = MeshOf(view, "ROOM", 2);
    EXPECT_EQ(colours->Items[0].Material.Shading, 1);
    // Mirrors keep shading 0 even in the enhanced look, while the colour batch above gets 1.
    EXPECT_EQ(MeshOf(view, "ROOM", 4)->Items[1].Material.Shading, 0); // the mirror
    // t2 lies at z = 5 and t7, the other triangle of its batch, at z = 0, so both edges stay.
    EXPECT_EQ(view.OutlineCount, 2); // t2's edges border no coplanar triangle of its batch
    EXPECT_FALSE(fixture.Target.ReservedLayers.empty());
}

} // namespace
} // namespace Qor::Game::Level
