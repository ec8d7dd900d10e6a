/*
 * Checks how Font reads glyphs from an entry, packs them into one atlas texture and measures text.
 * An entry starts with a table of 256 offsets of 4 bytes, one for each character code, and a glyph
 * has ascent + descent + 1 rows. Characters without a glyph stay marked as absent, and measuring
 * uses the default advance given to Read for them.
 */
#include "formats/pictures/Font.h"

#include "fixtures/Expect.h"
#include "tools/authoring/pictures/FontWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

constexpr const char* kOutOfRange = "Specified argument was out of the range of valid values.";

TEST(FontTests, ReadsGlyphMetricsAndRows) {
    Authoring::Bytes entry = Authoring::FontEntry({Authoring::PatternGlyph('A', 7, 0, 5, 1), Authoring::PatternGlyph('g', 4, 2, 4, 100)});
    auto font = Font::Read(entry, 6);
    EXPECT_EQ(font->DefaultAdvance, 6);
    const Font::Glyph& a = font->Glyphs['A'];
    EXPECT_TRUE(a.Present);
    EXPECT_EQ(a.Ascent, 7);
    EXPECT_EQ(a.Descent, 0);
    EXPECT_EQ(a.Width, 5);
    EXPECT_EQ(a.Pixels, Authoring::PatternGlyph('A', 7, 0, 5, 1).Pixels);
    // Ascent 4 and descent 2 make 7 rows, and 7 * 4 is 28.
    EXPECT_EQ(font->Glyphs['g'].Pixels.size(), 28u);
    EXPECT_FALSE(font->Glyphs['B'].Present);
    EXPECT_FALSE(font->Glyphs[0].Present);
}

TEST(FontTests, AtlasPacksGlyphsOnOneBaseline) {
    auto font = Font::Read(Authoring::FontEntry({Authoring::PatternGlyph('A', 7, 0, 5, 1), Authoring::PatternGlyph('g', 4, 2, 4, 100)}), 6);
    // The -1 shows which columns BuildAtlas leaves untouched: B has no glyph and keeps it.
    std::vector<std::int32_t> columns(256, -1);
    auto atlas = Font::BuildAtlas(*font, "FONTBIG", columns);
    EXPECT_EQ(atlas->Name, "FONTBIG");
    // Each glyph is followed by one blank column: (5 + 1) + (4 + 1) = 11. The height is the
    // largest ascent, the largest descent and the baseline row: 7 + 2 + 1 = 10.
    ASSERT_EQ(atlas->Width, 11);
    ASSERT_EQ(atlas->Height, 10);
    EXPECT_EQ(atlas->FrameCount, 1);
    EXPECT_EQ(columns['A'], 0);
    EXPECT_EQ(columns['g'], 6);
    EXPECT_EQ(columns['B'], -1);
    auto at = [&](int x, int y) { return atlas->Pixels[y * 11 + x]; };
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 11; ++x) {
            int expected = 0;
            // The baseline is row 7. A reaches from row 0 down to it, while g starts at 7 - 4 = 3
            // and ends at row 9. Pixel values count up row by row from each glyph's first value.
            if (x < 5 && y <= 7) {
                expected = 1 + y * 5 + x;
            } else if (x >= 6 && x <= 9 && y >= 3) {
                expected = 100 + (y - 3) * 4 + (x - 6);
            }
            EXPECT_EQ(at(x, y), expected) << x << "," << y;
        }
    }
}

TEST(FontTests, EmptyFontsAndGlyphsWithoutRows) {
    auto empty = Font::Read(Authoring::FontEntry({}), 4);
    auto atlas = Font::BuildAtlas(*empty, "EMPTY");
    // An empty font still gives a texture of one zero pixel, not one without size.
    EXPECT_EQ(atlas->Width, 1);
    EXPECT_EQ(atlas->Height, 1);
    EXPECT_EQ(atlas->Pixels, (ByteVector{0}));
    EXPECT_EQ(Font::TextWidth(*empty, "abc"), 12);
    EXPECT_EQ(Font::TextWidth(*empty, ""), 0);

    // Ascent -1 and descent -1: no rows, so no pixel bytes follow the header (it ends the entry).
    Authoring::GlyphRecord hollow{'x', -1, -1, 3, {}};
    auto font = Font::Read(Authoring::FontEntry({Authoring::PatternGlyph('a', 1, 0, 2, 50), hollow}), 4);
    EXPECT_TRUE(font->Glyphs['x'].Present);
    EXPECT_TRUE(font->Glyphs['x'].Pixels.empty());
    std::vector<std::int32_t> columns(256, -1);
    auto packed = Font::BuildAtlas(*font, "F", columns);
    // The hollow glyph keeps its width of 3 and a blank column, but its negative ascent and
    // descent do not reduce the height.
    EXPECT_EQ(packed->Width, 3 + 4);
    EXPECT_EQ(packed->Height, 2);
    EXPECT_EQ(columns['x'], 3);
    EXPECT_EQ(packed->Pixels, (ByteVector{50, 51, 0, 0, 0, 0, 0, 52, 53, 0, 0, 0, 0, 0}));
    // Measuring leaves out the blank columns: 2 for a, 3 for x and the default 4 for the absent
    // question mark.
    EXPECT_EQ(Font::TextWidth(*font, "ax?"), 2 + 3 + 4);
}

TEST(FontTests, DamagedEntriesFail) {
    Authoring::Bytes entry = Authoring::FontEntry({Authoring::PatternGlyph('A', 2, 1, 3, 1)});
    Authoring::Bytes cut(entry.begin(), entry.end() - 1);
    Tests::ExpectOutOfRange([&] { Font::Read(cut, 4); }, kOutOfRange);
    // One byte less than the full table of 256 * 4.
    Authoring::Bytes table(1023, 0);
    Tests::ExpectOutOfRange([&] { Font::Read(table, 4); }, kOutOfRange);
    Authoring::Bytes far(1024, 0);
    // The four bytes FF 00 00 FF give an offset far outside the entry, negative if read as signed.
    far[4 * 'A'] = 0xFF;
    far[4 * 'A' + 3] = 0xFF;
    Tests::ExpectOutOfRange([&] { Font::Read(far, 4); }, kOutOfRange);
}

} // namespace
} // namespace Qor::Formats
