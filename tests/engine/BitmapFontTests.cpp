/*
 * Lays out a font of two small glyphs and queues text with it, checking the atlas, the advances
 * and the quads by hand-computed numbers. Layout alone is enough for measuring; the texture and
 * palette are set by hand before text is queued.
 */
#include "engine/render/BitmapFont.h"

#include <gtest/gtest.h>

#include <memory>

namespace Qor::Engine::Render {
namespace {

// Only A and B are present, so other characters fall back on the default advance of 3.
std::shared_ptr<Formats::Font> TwoGlyphs() {
    auto font = std::make_shared<Formats::Font>();
    auto glyph = [&](char c, int ascent, int descent, int width) {
        Formats::Font::Glyph& g = font->Glyphs[static_cast<std::uint8_t>(c)];
        g.Ascent = ascent;
        g.Descent = descent;
        g.Width = width;
        // The extra row is the baseline itself, so A is 3 + 1 + 1 = 5 rows high.
        g.Pixels.assign(static_cast<std::size_t>((ascent + descent + 1) * width), 7);
        g.Present = true;
    };
    glyph('A', 3, 1, 4);
    glyph('B', 5, 0, 2);
    font->DefaultAdvance = 3;
    return font;
}

// A quad has six vertices; the first is its top left corner and the third its bottom right.
Rect QuadRect(const DrawQueue& queue, std::size_t quad) {
    const Vertex& a = queue.Overlay()[quad * 6];
    const Vertex& c = queue.Overlay()[quad * 6 + 2];
    return {a.X, a.Y, c.X - a.X, c.Y - a.Y};
}

TEST(BitmapFontTests, LayoutFindsColumnsAscentAndAtlasSize) {
    BitmapFont font = BitmapFont::Layout(TwoGlyphs());
    EXPECT_EQ(font.GlyphX['A'], 0);
    // A is 4 wide and one free column follows it. B's 2 columns and another free one make the
    // width 8.
    EXPECT_EQ(font.GlyphX['B'], 5);
    EXPECT_EQ(font.GlyphX['C'], 0);
    EXPECT_EQ(font.MaxAscent, 5);
    EXPECT_FLOAT_EQ(font.AtlasSize.X, 8);
    EXPECT_FLOAT_EQ(font.AtlasSize.Y, 7);
    EXPECT_EQ(font.MeasureText("AB?"), 4 + 2 + 3);
}

TEST(BitmapFontTests, GlyphsSitOnTheBaselineScaledAndMissingOnesOnlyAdvance) {
    BitmapFont font = BitmapFont::Layout(TwoGlyphs());
    font.AtlasTexture = 9;
    font.AtlasPalette = 8;
    DrawQueue queue;
    float end = font.QueueText(queue, "A?B", 10, 100, 2, 0.5f);
    EXPECT_FLOAT_EQ(end, 10 + 8 + 6 + 4);
    ASSERT_EQ(queue.Overlay().size(), 12u);
    // A's top is 100 - 3 * 2 = 94. B starts at 10 + 8 + 6 = 24, after the missing glyph's advance.
    EXPECT_EQ(QuadRect(queue, 0), (Rect{10, 94, 8, 10}));
    EXPECT_EQ(QuadRect(queue, 1), (Rect{24, 90, 4, 12}));
    // A's source is (0, 5 - 3, 4, 5) of the 8 x 7 atlas.
    const Vertex& a = queue.Overlay()[0];
    const Vertex& a2 = queue.Overlay()[2];
    EXPECT_FLOAT_EQ(a.U, 0);
    EXPECT_FLOAT_EQ(a.V, 2.0f / 7);
    EXPECT_FLOAT_EQ(a2.U, 4.0f / 8);
    EXPECT_FLOAT_EQ(a2.V, 1);
    ASSERT_EQ(queue.Batches().size(), 1u) << "glyphs of one font share a batch";
    EXPECT_EQ(queue.Batches()[0].Material.Texture, 9);
    EXPECT_EQ(queue.Batches()[0].Material.Palette, 8);
    EXPECT_EQ(queue.Batches()[0].Material.Tint, (Colour{1, 1, 1, 0.5f}));

    DrawQueue empty;
    EXPECT_FLOAT_EQ(font.QueueText(empty, "???", 0, 0, 1.5f, 1), 13.5f);
    EXPECT_TRUE(empty.Overlay().empty());
    EXPECT_FLOAT_EQ(font.QueueText(empty, "", 7, 0, 1, 1), 7);
}

} // namespace
} // namespace Qor::Engine::Render
