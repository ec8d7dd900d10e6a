/*
 * Writes glyph sets as font entries and checks that the font reader returns the same glyphs, first
 * from the bare entry and then from an entry inside an archive. Both tests run over one case table
 * and share ExpectGlyphs, which also verifies that characters not written are absent.
 */
#include "tools/authoring/pictures/FontWriter.h"

#include "formats/pictures/Font.h"
#include "formats/pictures/Fti.h"
#include "tools/authoring/pictures/ArchiveWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

struct FontCase {
    const char* Name;
    std::vector<GlyphRecord> Glyphs;
};

class FontRoundTrip : public testing::TestWithParam<FontCase> {};

// Returns void because a failing ASSERT_EQ leaves the function with a plain return.
void ExpectGlyphs(const Formats::Font& font, const std::vector<GlyphRecord>& glyphs) {
    // One slot per byte value, null where no glyph was written. If a character is repeated, the
    // later record is the one expected.
    std::vector<const GlyphRecord*> byValue(256, nullptr);
    for (const GlyphRecord& glyph : glyphs) {
        byValue[glyph.Character] = &glyph;
    }
    for (std::size_t v = 0; v < 256; ++v) {
        const Formats::Font::Glyph& read = font.Glyphs[v];
        ASSERT_EQ(read.Present, byValue[v] != nullptr) << "glyph " << v;
        if (byValue[v] == nullptr) {
            continue;
        }
        EXPECT_EQ(read.Ascent, byValue[v]->Ascent) << "glyph " << v;
        EXPECT_EQ(read.Descent, byValue[v]->Descent) << "glyph " << v;
        EXPECT_EQ(read.Width, byValue[v]->Width) << "glyph " << v;
        EXPECT_EQ(read.Pixels, byValue[v]->Pixels) << "glyph " << v;
    }
}

TEST_P(FontRoundTrip, ReadsBackEveryGlyph) {
    Formats::ByteVector entry = FontEntry(GetParam().Glyphs);
    ExpectGlyphs(*Formats::Font::Read(entry, 3), GetParam().Glyphs);
}

// The palette entry comes first, so the font has to be found by name behind other data.
TEST_P(FontRoundTrip, ReadsBackFromAnFtiArchive) {
    Bytes file = FtiFile({{"SYS_PAL", GradientRgb(256)}, {"FONTBIG", FontEntry(GetParam().Glyphs)}});
    auto fti = Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(file));
    ExpectGlyphs(*Formats::Font::Read(fti->GetBytes("FONTBIG"), 3), GetParam().Glyphs);
}

// In NoRows the sums are -1 + 0 + 1 = 0 and -3 + 1 + 1 = -1. BelowTheBaseline also has a negative
// ascent, but -2 + 4 + 1 leaves 3 rows, so the sign alone does not make a glyph empty.
INSTANTIATE_TEST_SUITE_P(
    Fonts, FontRoundTrip,
    testing::Values(FontCase{"NoGlyphs", {}},
                    FontCase{"OneGlyph", {PatternGlyph('A', 5, 2, 4, 10)}},
                    // Byte values 0 and 255 are glyphs like any other.
                    FontCase{"FirstAndLastValues", {PatternGlyph(0, 1, 0, 2, 1), PatternGlyph(255, 3, 1, 3, 9)}},
                    FontCase{"ZeroWidth", {PatternGlyph(' ', 4, 1, 0, 0)}},
                    // Ascent + descent + 1 of 0 or less: a glyph without rows holds no pixels.
                    FontCase{"NoRows", {PatternGlyph('-', -1, 0, 3, 0), PatternGlyph('_', -3, 1, 2, 0)}},
                    FontCase{"BelowTheBaseline", {PatternGlyph('g', -2, 4, 3, 40)}},
                    FontCase{"WideGlyph", {PatternGlyph('W', 10, 3, 255, 7)}}),
    [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Authoring
