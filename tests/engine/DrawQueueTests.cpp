/*
 * Checks what a DrawQueue records while a frame is being built, without a GPU device. Draws with a
 * vertex buffer go to the main list or to the current overlay layer, while 2D quads go to a shared
 * vertex list with batches that name ranges of it. FlushOverlay joins the two paths by appending
 * the batches to the main list. Order of calls matters: a pushed layer takes the draws until it is
 * cleared, and a quad can only extend the batch directly before it.
 */
#include "engine/render/DrawQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::Engine::Render {
namespace {

constexpr Colour White{1, 1, 1, 1};

Material Solid(std::int32_t texture) {
    Material material;
    material.Texture = texture;
    material.Palette = 2;
    return material;
}

TEST(DrawQueueTests, DrawsGoToTheCurrentLayerOrTheMainList) {
    DrawQueue queue;
    Matrix4x4 model = Matrix4x4::CreateTranslation({1, 2, 3});
    queue.Draw(5, 10, 30, Solid(3), 2, false);
    // The push makes the new layer current, so just the draw between here and ClearCurrentLayer
    // lands in it. Clearing ends the redirection but leaves the layer in Layers().
    queue.PushOverlayLayer({}, {0, 0, 100, 50}, 1, 1);
    queue.DrawTransformed(6, 0, 3, Solid(4), 1, model, true);
    queue.ClearCurrentLayer();
    queue.DrawLines(7, 4, 8, Solid(-1), false);

    ASSERT_EQ(queue.MainList().size(), 2u);
    // Draw and DrawLines take no matrix, so their items must carry the identity rather than a
    // matrix left from another draw.
    EXPECT_EQ(queue.MainList()[0], (DrawItem{5, 10, 30, Solid(3), 2, Matrix4x4::Identity(), Primitive::TriangleList, false}));
    EXPECT_EQ(queue.MainList()[1], (DrawItem{7, 4, 8, Solid(-1), 0, Matrix4x4::Identity(), Primitive::LineList, false}));
    ASSERT_EQ(queue.Layers().size(), 1u);
    ASSERT_EQ(queue.Layers()[0]->DrawList.size(), 1u);
    EXPECT_EQ(queue.Layers()[0]->DrawList[0], (DrawItem{6, 0, 3, Solid(4), 1, model, Primitive::TriangleList, true}));
}

TEST(DrawQueueTests, QuadVerticesAndTextureCorners) {
    DrawQueue queue;
    // The source rectangle is in texels of the 64 x 32 texture: U runs from 16/64 = 0.25 to 48/64
    // = 0.75, V from 8/32 = 0.25 to 24/32 = 0.75.
    queue.DrawImage(3, 4, {64, 32}, {16, 8, 32, 16}, {10, 20, 100, 50}, {1, 0.5f, 0.25f, 0.75f});
    const auto& v = queue.Overlay();
    ASSERT_EQ(v.size(), 6u);
    // Two triangles share the diagonal from top left to bottom right. The far corner is 10 + 100 =
    // 110, 20 + 50 = 70.
    const float expected[6][4] = {{10, 20, 0.25f, 0.25f}, {110, 20, 0.75f, 0.25f}, {110, 70, 0.75f, 0.75f},
                                  {10, 20, 0.25f, 0.25f}, {110, 70, 0.75f, 0.75f}, {10, 70, 0.25f, 0.75f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ((std::vector<float>{v[i].X, v[i].Y, v[i].Z, v[i].U, v[i].V}),
                  (std::vector<float>{expected[i][0], expected[i][1], 0, expected[i][2], expected[i][3]}));
        // The tint travels in the material, so the vertex colours stay full white.
        EXPECT_EQ((std::vector<int>{v[i].R, v[i].G, v[i].B, v[i].A}), (std::vector<int>{255, 255, 255, 255}));
    }
    ASSERT_EQ(queue.Batches().size(), 1u);
    const Material& m = queue.Batches()[0].Material;
    EXPECT_EQ(m.Texture, 3);
    EXPECT_EQ(m.Palette, 4);
    EXPECT_EQ(m.Tint, (Colour{1, 0.5f, 0.25f, 0.75f}));
    EXPECT_EQ(m.Kind, DrawKind::Overlay);
    EXPECT_EQ(m.Frames, 1);
    EXPECT_EQ(m.Blend, 0);
}

TEST(DrawQueueTests, SameImage4096TimesFillsTheListInOneBatchAndTheNextIsDropped) {
    DrawQueue queue;
    for (int i = 0; i < 4097; ++i) {
        queue.DrawImage(3, 4, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, White);
    }
    // 4096 quads of 6 vertices make 24576; the last pass of the loop adds nothing.
    EXPECT_EQ(queue.Overlay().size(), 24576u);
    ASSERT_EQ(queue.Batches().size(), 1u);
    EXPECT_EQ(queue.Batches()[0].VertexCount, 24576);
    queue.FillRect({0, 0, 1, 1}, White);
    EXPECT_EQ(queue.Batches().size(), 1u) << "a full list drops quads of any material";
}

TEST(DrawQueueTests, QuadsMergeOnlyWithTheQuadBefore) {
    DrawQueue queue;
    queue.DrawImage(3, 4, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, White);
    queue.FillRect({0, 0, 4, 4}, White);
    // This has the same material as the first quad but must not join its batch: the fill between
    // them would then be drawn out of order. It starts at vertex 12, after two quads of 6.
    queue.DrawImage(3, 4, {8, 8}, {0, 0, 8, 8}, {8, 0, 8, 8}, White);
    queue.FillRectAdditive({0, 0, 4, 4}, White);
    ASSERT_EQ(queue.Batches().size(), 4u);
    EXPECT_EQ(queue.Batches()[1].Material.Texture, -1);
    EXPECT_EQ(queue.Batches()[1].Material.Palette, -1);
    EXPECT_EQ(queue.Batches()[2].FirstVertex, 12);
    EXPECT_EQ(queue.Batches()[3].Material.Blend, 1);
}

TEST(DrawQueueTests, RectOutlineQueuesFourInsideEdges) {
    DrawQueue queue;
    queue.DrawRectOutline({10, 20, 100, 50}, 2, White);
    const auto& v = queue.Overlay();
    ASSERT_EQ(v.size(), 24u);
    // Rebuilds a quad's rectangle from its first vertex, the top left, and its third, the bottom
    // right.
    auto rectOf = [&](std::size_t quad) {
        const Vertex& a = v[quad * 6];
        const Vertex& c = v[quad * 6 + 2];
        return Rect{a.X, a.Y, c.X - a.X, c.Y - a.Y};
    };
    // The top and bottom edges span the full width, and the sides fit between them: they start at
    // 20 + 2 = 22 and are 50 - 2 * 2 = 46 high. No corner is covered twice, which would show with
    // a translucent colour.
    EXPECT_EQ(rectOf(0), (Rect{10, 20, 100, 2}));
    EXPECT_EQ(rectOf(1), (Rect{10, 68, 100, 2}));
    EXPECT_EQ(rectOf(2), (Rect{10, 22, 2, 46}));
    EXPECT_EQ(rectOf(3), (Rect{108, 22, 2, 46}));
    EXPECT_EQ(queue.Batches().size(), 1u);
}

TEST(DrawQueueTests, FrameVerticesRunOutWithoutChangingTheList) {
    DrawQueue queue;
    // Leaves room for the 4 vertices asked for last but not for 10. A request that does not fit is
    // refused whole and uses up nothing, so the smaller one still succeeds at offset 262140.
    VertexAllocation first = queue.AllocateVertices(262140);
    EXPECT_EQ(first.Vertices.size(), 262140u);
    EXPECT_EQ(first.Buffer, DrawQueue::FrameBuffer);
    EXPECT_EQ(first.First, 0);
    VertexAllocation full = queue.AllocateVertices(10);
    EXPECT_TRUE(full.Vertices.empty());
    EXPECT_EQ(queue.Frame().size(), 262140u);
    VertexAllocation last = queue.AllocateVertices(4);
    EXPECT_EQ(last.Vertices.size(), 4u);
    EXPECT_EQ(last.First, 262140);
    EXPECT_TRUE(queue.AllocateVertices(-1).Vertices.empty());
}

TEST(DrawQueueTests, FlushOverlayTurnsBatchesIntoMainItemsWithTheProjection) {
    DrawQueue queue;
    queue.Draw(5, 0, 3, Solid(3), 0, true);
    queue.FillRect({0, 0, 4, 4}, White);
    queue.DrawImage(3, 4, {8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, White);
    Matrix4x4 projection = Matrix4x4::CreateScale(2, 3, 4);
    queue.FlushOverlay(projection);
    ASSERT_EQ(queue.MainList().size(), 3u);
    // Index 0 is the earlier draw and index 1 the fill, so the batches follow in the order they
    // were queued. The image begins at vertex 6, after the fill's single quad, and the projection
    // takes the place of a model matrix.
    const DrawItem& image = queue.MainList()[2];
    EXPECT_EQ(image.Buffer, DrawQueue::OverlayBuffer);
    EXPECT_EQ(image.First, 6);
    EXPECT_EQ(image.Count, 6);
    EXPECT_EQ(image.Model, projection);
    EXPECT_FALSE(image.Far);
    EXPECT_TRUE(queue.Overlay().empty());
    EXPECT_TRUE(queue.Batches().empty());
}

TEST(DrawQueueTests, LayersReturnToThePoolAndDiscardDropsTheFrame) {
    DrawQueue queue;
    queue.PushOverlayLayer({}, {1, 2, 3, 4}, 0, 0);
    // Kept to compare addresses: a reset must hand the layer back for reuse instead of freeing it.
    OverlayLayer* first = queue.Current();
    queue.Draw(5, 0, 3, Solid(3), 0, false);
    queue.ResetOverlayLayers();
    EXPECT_EQ(queue.Current(), nullptr);
    EXPECT_TRUE(queue.Layers().empty());
    queue.PushOverlayLayer({}, {5, 6, 7, 8}, 1, 1);
    EXPECT_EQ(queue.Current(), first) << "the spare layer is reused";
    EXPECT_TRUE(queue.Current()->DrawList.empty());
    EXPECT_EQ(queue.Current()->Rect, (Rect{5, 6, 7, 8}));

    // Without this the next draw would go to the layer, and the empty main list below would prove
    // nothing about Discard. The layer itself is still in Layers(), so Discard has to drop that
    // too.
    queue.ClearCurrentLayer();
    queue.Draw(5, 0, 3, Solid(3), 0, false);
    queue.FillRect({0, 0, 4, 4}, White);
    queue.AllocateVertices(3);
    queue.Discard();
    EXPECT_TRUE(queue.MainList().empty());
    EXPECT_TRUE(queue.Overlay().empty());
    EXPECT_TRUE(queue.Batches().empty());
    EXPECT_TRUE(queue.Frame().empty());
    EXPECT_TRUE(queue.Layers().empty());
}

} // namespace
} // namespace Qor::Engine::Render
