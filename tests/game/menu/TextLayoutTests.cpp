// The layout of briefing texts: pieces, their places and the typewriter's count per code.

#include "game/menu/TextLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

struct Piece {
    std::string Text;
    float X;
    float Y;
    bool Centred;
    // The typewriter's count at which the piece begins, made up of the counted characters and
    // pauses before it: TWO after ONE and a pause of 30 starts at 3 + 30 = 33.
    std::int32_t Start;
};

// Turns the string into the bytes LayoutText takes. The default y0 of 10 is the Y of the first
// piece in each row of the table.
TextLayout Layout(const std::string& text, float y0 = 10) {
    const Formats::ByteVector bytes(text.begin(), text.end());
    return LayoutText(bytes, y0);
}

struct LayoutCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    std::string Text;
    std::vector<Piece> Pieces;
    std::int32_t Total;
};

class LayoutTextTests : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTextTests, GivesThePiecesAndTheTotal) {
    const LayoutCase& c = GetParam();
    const TextLayout layout = Layout(c.Text);
    // Stops here on a wrong number of pieces, since the loop indexes both lists with the same i.
    ASSERT_EQ(layout.Runs.size(), c.Pieces.size());
    for (std::size_t i = 0; i < c.Pieces.size(); ++i) {
        const Piece& want = c.Pieces[i];
        const TextRun& got = layout.Runs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(got.Bytes.begin(), got.Bytes.end()), want.Text);
        EXPECT_EQ(got.X, want.X);
        EXPECT_EQ(got.Y, want.Y);
        EXPECT_EQ(got.Centred, want.Centred);
        EXPECT_EQ(got.Start, want.Start);
    }
    EXPECT_EQ(layout.Total, c.Total);
}

constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

// What stands before the first placing code is a piece even when empty, so a text that opens with
// \c yields an empty one first. Without a number \c centres on 300, \x goes to 0, and \n and \y go
// down 36; with one, \4n goes down 40 but \10y only 10. Both return X to 0. Two pauses of
// 2000000000 pass the 32-bit range, so the count is held at Max and B adds nothing more.
INSTANTIATE_TEST_SUITE_P(
    Codes, LayoutTextTests,
    ::testing::Values(
        LayoutCase{"Plain", "NO CODES HERE", {{"NO CODES HERE", 0, 10, false, 0}}, 13},
        LayoutCase{"Empty", "", {{"", 0, 10, false, 0}}, 0},
        LayoutCase{"TitleThenLine",
                   "\\cTITLE\\nMORE WORDS",
                   {{"", 0, 10, false, 0}, {"TITLE", 300, 10, true, 0}, {"MORE WORDS", 0, 46, false, 5}},
                   15},
        LayoutCase{"CentredOnNumber", "A\\120cB", {{"A", 0, 10, false, 0}, {"B", 120, 10, true, 1}}, 2},
        LayoutCase{"NegativeX", "A\\-5xB", {{"A", 0, 10, false, 0}, {"B", -5, 10, false, 1}}, 2},
        LayoutCase{"YWithoutNumber", "\\200xA\\yB", {{"", 0, 10, false, 0}, {"A", 200, 10, false, 0},
                                                     {"B", 0, 46, false, 1}}, 2},
        LayoutCase{"YWithNumber", "A\\10yB", {{"A", 0, 10, false, 0}, {"B", 0, 20, false, 1}}, 2},
        LayoutCase{"NewLineWithNumber", "A\\4nB", {{"A", 0, 10, false, 0}, {"B", 0, 50, false, 1}}, 2},
        LayoutCase{"PauseDelaysTheNextWord", "ONE\\30p\\xTWO", {{"ONE", 0, 10, false, 0},
                                                               {"TWO", 0, 10, false, 33}}, 36},
        LayoutCase{"UncountedCharacters", "A\\iBC\\dD", {{"ABCD", 0, 10, false, 0}}, 2},
        LayoutCase{"UnknownCodeDropped", "A\\qB", {{"AB", 0, 10, false, 0}}, 2},
        LayoutCase{"UnknownCodeWithNumber", "A\\12qB", {{"AB", 0, 10, false, 0}}, 2},
        LayoutCase{"TrailingBackslash", "AB\\", {{"AB", 0, 10, false, 0}}, 2},
        LayoutCase{"NumberWithoutLetter", "AB\\12", {{"AB", 0, 10, false, 0}}, 2},
        LayoutCase{"LoneMinusIsNoNumber", "A\\-cB", {{"A", 0, 10, false, 0}, {"B", 300, 10, true, 1}}, 2},
        LayoutCase{"NumberTooLargeIsNoNumber", "A\\99999999999cB",
                   {{"A", 0, 10, false, 0}, {"B", 300, 10, true, 1}}, 2},
        LayoutCase{"PausesHeldInRange", "A\\2000000000p\\2000000000p\\xB",
                   {{"A", 0, 10, false, 0}, {"B", 0, 10, false, Max}}, Max}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.Name); });

TEST(LayoutTextTests, StartsAtTheGivenY) {
    // The 36 of a plain line break is added to the given start: 120 + 36 = 156.
    const TextLayout layout = Layout("A\\nB", 120);
    ASSERT_EQ(layout.Runs.size(), 2u);
    EXPECT_EQ(layout.Runs[0].Y, 120);
    EXPECT_EQ(layout.Runs[1].Y, 156);
}

} // namespace
} // namespace Qor::Game::Menu
