/*
 * Drives LevelView::DrawEndLevel with hand-built EndLevel states and checks what reaches the
 * fixture's recording target. A test fills torn (triangle indexes to collapse in the group meshes)
 * and pieces (triangles drawn loose), calls DrawEndLevel with the camera's arena, then reads
 * buffers, uploads and draw items. The view keeps state between calls: TornProcessed counts the
 * torn entries already handled, and PieceBuffer is made once and reused. TakeDraws empties the
 * target's queue, while VertexUpdates keeps growing, so later checks count uploads from the start
 * of the test.
 */
#include "game/scripts/AnimatedTextures.h"
#include "game/scripts/behaviours/EndLevel.h"
#include "game/views/LevelView.h"

#include "LevelViewFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Engine::Render::DrawItem;
using Engine::Render::DrawKind;
using Engine::Render::Vertex;
using Scripts::EndLevel;
using Tests::LevelViewFixture;

// The position is where the triangle's centroid lands, not an offset added to its corners; the
// angle is in degrees about z.
std::shared_ptr<EndLevel::Piece> PieceOf(std::int32_t triangle, Vector3 position, float angle = 0) {
    auto piece = std::make_shared<EndLevel::Piece>();
    piece->triangle = triangle;
    piece->position = position;
    piece->angle = angle;
    return piece;
}

// Only the arena name is set, so a test sees just the torn entries and pieces it adds itself.
EndLevel BreakUpOf(const std::string& arena) {
    EndLevel breakUp;
    breakUp.name = arena;
    return breakUp;
}

// A null break-up, an arena name without a view and an empty name must each return before any
// buffer, upload or state change.
TEST(BreakUpViewTests, NothingIsDrawnOrMadeBeforeTheBreakUpOrForAnArenaWithoutAView) {
    LevelViewFixture fixture;
    // Counted after the fixture has built its view, so a difference can only come from
    // DrawEndLevel.
    const std::size_t buffers = fixture.Target.Buffers.size();
    fixture.View->DrawEndLevel(nullptr, "ROOM");
    EndLevel unknown = BreakUpOf("NOWHERE");
    // Torn and pieces are both filled, so the missing arena view is the only thing that can stop
    // them.
    unknown.torn = {0};
    unknown.pieces = {PieceOf(0, {})};
    fixture.View->DrawEndLevel(&unknown, "ROOM");
    EndLevel empty = BreakUpOf("");
    fixture.View->DrawEndLevel(&empty, "ROOM");
    EXPECT_EQ(fixture.Target.Buffers.size(), buffers);
    EXPECT_TRUE(fixture.Target.VertexUpdates.empty());
    EXPECT_TRUE(fixture.Target.TakeDraws().empty());
    EXPECT_EQ(fixture.View->PieceBuffer, -1);
    // The torn entry of the unknown arena is not counted as processed.
    EXPECT_EQ(fixture.View->TornProcessed, 0);
}

// Collapsing moves a triangle's three vertices onto its first corner. It then has no area, while
// the mesh keeps its vertex count and the offsets of its other triangles.
TEST(BreakUpViewTests, TornTrianglesCollapseAndMoveTheirGroupMeshToOneDynamicBuffer) {
    LevelViewFixture fixture;
    LevelView& view = *fixture.View;
    LevelView::GroupMesh& floor = *view.ArenaViews.At("ROOM")->GroupMeshes.At(1);
    // Copied before the call, because DrawEndLevel replaces floor.Buffer with the dynamic buffer's
    // id.
    const std::int32_t staticBuffer = floor.Buffer;
    EndLevel breakUp = BreakUpOf("ROOM");
    breakUp.torn = {0, 3}; // t3 is in no mesh and is passed over
    view.DrawEndLevel(&breakUp, "ROOM");
    // The entry for t3 counts too; otherwise it would be looked at again on every frame.
    EXPECT_EQ(view.TornProcessed, 2);
    EXPECT_TRUE(floor.Dynamic);
    ASSERT_NE(floor.Buffer, staticBuffer);
    const auto& buffer = fixture.Target.Buffers[static_cast<std::size_t>(floor.Buffer)];
    EXPECT_TRUE(buffer.Dynamic);
    // Two triangles, t0 in vertices 0 to 2 and t1 in 3 to 5, give the capacity of 6.
    EXPECT_EQ(buffer.Capacity, 6);
    EXPECT_FLOAT_EQ(floor.Vertices[1].X, floor.Vertices[0].X);
    EXPECT_FLOAT_EQ(floor.Vertices[2].Y, floor.Vertices[0].Y);
    EXPECT_FLOAT_EQ(floor.Vertices[4].X, 9); // t1 untouched
    // The piece buffer is made on the first frame, then the collapsed mesh is uploaded whole.
    ASSERT_EQ(fixture.Target.VertexUpdates.size(), 1u);
    EXPECT_EQ(fixture.Target.VertexUpdates[0].Id, floor.Buffer);
    EXPECT_EQ(fixture.Target.VertexUpdates[0].Vertices.size(), 6u);
    // The piece vertices are sized for the arena's whole triangle count, eight for ROOM, so each
    // triangle can become a piece.
    EXPECT_EQ(view.PieceVertices.size(), 8u * 3);

    // Nothing new torn: no upload. Then t1 of the same group: the same dynamic buffer.
    const std::size_t buffers = fixture.Target.Buffers.size();
    view.DrawEndLevel(&breakUp, "ROOM");
    EXPECT_EQ(fixture.Target.VertexUpdates.size(), 1u);
    // New tears must be appended: TornProcessed is 2, so only the entry at index 2 is handled by
    // the next call.
    breakUp.torn.push_back(1);
    view.DrawEndLevel(&breakUp, "ROOM");
    EXPECT_EQ(fixture.Target.Buffers.size(), buffers);
    ASSERT_EQ(fixture.Target.VertexUpdates.size(), 2u);
    EXPECT_EQ(fixture.Target.VertexUpdates[1].Id, floor.Buffer);
    // Vertex 5 is t1's third corner (1 * 3 + 2), collapsed like its second.
    EXPECT_FLOAT_EQ(fixture.Target.VertexUpdates[1].Vertices[5].X, 6);

    // The mesh keeps drawing from the dynamic buffer.
    view.Draw({}, Scripts::AnimatedTextures([](const std::string&, const std::string&) { return 2; }), "ROOM");
    EXPECT_EQ(fixture.Target.TakeDraws()[0].Buffer, floor.Buffer);
}

TEST(BreakUpViewTests, PiecesOfOneMaterialDrawAsOneItemAndSolidOnesDoubleSided) {
    LevelViewFixture fixture;
    LevelView& view = *fixture.View;
    const auto& room = *view.ArenaViews.At("ROOM");
    EndLevel breakUp = BreakUpOf("ROOM");
    // All four triangles are torn as well as drawn, so this call uploads collapsed meshes before
    // the pieces.
    breakUp.torn = {2, 0, 7, 4};
    // The two colour 5 pieces are split by t0's in this list, yet must end up side by side in the
    // buffer to share an item. The null entry must be skipped.
    breakUp.pieces = {PieceOf(2, {1, 1, 1}), PieceOf(0, {0, 0, 0}), PieceOf(7, {2, 2, 2}), PieceOf(4, {}), nullptr};
    view.DrawEndLevel(&breakUp, "ROOM");
    std::vector<DrawItem> items = fixture.Target.TakeDraws();
    ASSERT_EQ(items.size(), 2u); // colour 5 (t2 and t7), then FLOOR (t0); t4 has no mesh
    EXPECT_EQ(items[0].Buffer, view.PieceBuffer);
    EXPECT_EQ(items[0].First, 0);
    EXPECT_EQ(items[0].Count, 6);
    EXPECT_EQ(items[0].Material.Kind, DrawKind::DoubleSided);
    EXPECT_EQ(items[0].Material.Tint, room.TriangleRefs.at(2).Material.Tint);
    // The first item fills vertices 0 to 5 with two pieces, so t0's piece starts at 6.
    EXPECT_EQ(items[1].First, 6);
    EXPECT_EQ(items[1].Count, 3);
    EXPECT_EQ(items[1].Frame, 0);
    EXPECT_EQ(items[1].Material.Texture, room.TriangleRefs.at(0).Material.Texture);
    EXPECT_FALSE(items[0].Far);
    // The pieces are uploaded after the torn meshes, which makes theirs the last update.
    const auto& pieceUpload = fixture.Target.VertexUpdates.back();
    EXPECT_EQ(pieceUpload.Id, view.PieceBuffer);
    // Only the filled part is sent: three drawn pieces of three vertices, not the room for 24.
    ASSERT_EQ(pieceUpload.Vertices.size(), 9u);
    // t0's piece at the origin keeps its texture coordinates, scaled by the texture's size.
    EXPECT_FLOAT_EQ(pieceUpload.Vertices[7].U, 1);
    EXPECT_EQ(pieceUpload.Vertices[7].A, 255);

    // A mirror piece keeps its kind.
    breakUp.pieces = {PieceOf(6, {})};
    view.DrawEndLevel(&breakUp, "ROOM");
    items = fixture.Target.TakeDraws();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Material.Kind, DrawKind::Mirror);
}

// The same break-up is far when the camera's arena differs from its own and near when they match.
TEST(BreakUpViewTests, AnotherArenasBreakUpDrawsInTheFarLayerAndClearsItAfter) {
    LevelViewFixture fixture;
    EndLevel breakUp = BreakUpOf("SIDE");
    breakUp.torn = {0};
    breakUp.pieces = {PieceOf(0, {})};
    fixture.View->DrawEndLevel(&breakUp, "ROOM");
    std::vector<DrawItem> items = fixture.Target.TakeDraws();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].Far);
    // The far flag is state on the target, so leaving it set would send whatever is drawn next to
    // the far layer.
    EXPECT_FALSE(fixture.Target.FarLayer());
    fixture.View->DrawEndLevel(&breakUp, "SIDE");
    EXPECT_FALSE(fixture.Target.TakeDraws()[0].Far);
}

// The corners are taken relative to the centroid, turned, then moved to the piece's position.
TEST(BreakUpViewTests, APieceTurnsAboutZThroughItsPosition) {
    LevelViewFixture fixture;
    EndLevel breakUp = BreakUpOf("ROOM");
    // t2: corners (0, 0, 5), (4, 0, 5), (4, 4, 5), centroid (8/3, 4/3, 5).
    breakUp.pieces = {PieceOf(2, {100, 200, 300}, 90)};
    fixture.View->DrawEndLevel(&breakUp, "ROOM");
    const std::vector<Vertex>& v = fixture.Target.VertexUpdates.back().Vertices;
    ASSERT_EQ(v.size(), 3u);
    // A quarter turn takes (x, y) to (-y, x): corner 0 is (-8/3, -4/3) from the centroid.
    EXPECT_NEAR(v[0].X, 100 + 4.0f / 3, 1e-4);
    EXPECT_NEAR(v[0].Y, 200 - 8.0f / 3, 1e-4);
    // All corners share the centroid's z of 5, so each lands exactly on the piece's z.
    EXPECT_NEAR(v[0].Z, 300, 1e-4);
    // Corner 1 is (4/3, -4/3) from the centroid and turns to (4/3, 4/3).
    EXPECT_NEAR(v[1].X, 100 + 4.0f / 3, 1e-4);
    EXPECT_NEAR(v[1].Y, 200 + 4.0f / 3, 1e-4);
    // Corner 2 is (4/3, 8/3) from the centroid and turns to (-8/3, 4/3).
    EXPECT_NEAR(v[2].X, 100 - 8.0f / 3, 1e-4);
    EXPECT_NEAR(v[2].Y, 200 + 4.0f / 3, 1e-4);
}

// The capacity is fixed by the arena whose break-up is drawn first; pieces beyond it are dropped
// instead of growing the buffer.
TEST(BreakUpViewTests, ThePieceBufferNeverTakesMorePiecesThanItHolds) {
    LevelViewFixture fixture;
    EndLevel breakUp = BreakUpOf("SIDE"); // one triangle: room for one piece
    breakUp.pieces = {PieceOf(0, {}), PieceOf(0, {1, 0, 0}), PieceOf(0, {2, 0, 0})};
    fixture.View->DrawEndLevel(&breakUp, "SIDE");
    EXPECT_EQ(fixture.View->PieceVertices.size(), 3u);
    EXPECT_EQ(fixture.Target.VertexUpdates.back().Vertices.size(), 3u);
    std::vector<DrawItem> items = fixture.Target.TakeDraws();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Count, 3);

    // The buffer made for SIDE stays; a later break-up of the larger ROOM draws what fits.
    EndLevel room = BreakUpOf("ROOM");
    room.pieces = {PieceOf(2, {}), PieceOf(0, {})};
    fixture.View->DrawEndLevel(&room, "ROOM");
    items = fixture.Target.TakeDraws();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Count, 3);
}

// A rebuild starts from the whole geometry, but TornProcessed is not reset, so tears handled
// before it are not applied again.
TEST(BreakUpViewTests, ARebuiltGroupIsWholeAgainAndOnlyLaterTearsCollapseIt) {
    LevelViewFixture fixture;
    LevelView& view = *fixture.View;
    EndLevel breakUp = BreakUpOf("ROOM");
    breakUp.torn = {0};
    view.DrawEndLevel(&breakUp, "ROOM");
    fixture.Groups->SetTexture("ROOM", 1, -5);
    // Looked up after the texture change, so the checks read the mesh the map holds now.
    const LevelView::GroupMesh& rebuilt = *view.ArenaViews.At("ROOM")->GroupMeshes.At(1);
    EXPECT_FALSE(rebuilt.Dynamic);
    EXPECT_FLOAT_EQ(rebuilt.Vertices[1].X, 10);
    breakUp.torn.push_back(1);
    // TornProcessed is 1 here, so only the new entry, t1, is collapsed.
    view.DrawEndLevel(&breakUp, "ROOM");
    EXPECT_TRUE(rebuilt.Dynamic);
    EXPECT_FLOAT_EQ(rebuilt.Vertices[1].X, 10); // t0 stays whole
    EXPECT_FLOAT_EQ(rebuilt.Vertices[4].X, rebuilt.Vertices[3].X);
}

} // namespace
} // namespace Qor::Game::Level

namespace Qor::Game::Level {
namespace {

// Without triangles the piece buffer would have room for nothing, so none is made, and the torn
// and piece indexes of 0 that match no triangle are passed over.
TEST(BreakUpViewTests, AnArenaWithoutTrianglesMakesNoPieceBuffer) {
    Tests::LevelFixture level = Tests::ViewLevel();
    // The level is changed before the fixture takes it, since the view is built from it there.
    level.Arenas[1].Geometry.Triangles.clear();
    level.Arenas[1].Geometry.Nodes = {Tests::RootNode(0)};
    LevelViewFixture fixture(Engine::Render::Shading::Original, level);
    const std::size_t buffers = fixture.Target.Buffers.size();
    EndLevel breakUp = BreakUpOf("SIDE");
    breakUp.torn = {0};
    breakUp.pieces = {PieceOf(0, {})};
    fixture.View->DrawEndLevel(&breakUp, "ROOM");
    EXPECT_EQ(fixture.Target.Buffers.size(), buffers);
    EXPECT_EQ(fixture.View->PieceBuffer, -1);
    EXPECT_TRUE(fixture.Target.TakeDraws().empty());
}

} // namespace
} // namespace Qor::Game::Level
