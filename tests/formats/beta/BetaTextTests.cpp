/*
 * Feeds short text literals to the BetaDemo readers and compares what comes back, from splitting
 * text into token lines up to whole set files, arena lists, spot lines and teleport points. The
 * number tests come early because the later ones rest on the same conversions: a fraction is cut,
 * a value out of range is clamped and a word counts as 0. Input with too few lines or tokens goes
 * through ExpectShortLine, which expects an out-of-range failure. The last test leaves text behind
 * and maps pixel indices from one palette to another.
 */
#include "formats/beta/BetaDemo.h"

#include "fixtures/Expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Qor::Formats {
namespace {

using Lines = std::vector<BetaDemo::TokenLine>;

// The trace adds the context to each failure reported while the call runs, so a loop over several
// inputs still shows which one went wrong.
void ExpectShortLine(const std::function<void()>& read, const std::string& context) {
    SCOPED_TRACE(context);
    Tests::ExpectOutOfRange(read, "vector");
}

// Exact comparison of floats works here because the callers expect small whole numbers, which a
// float holds without rounding.
void ExpectPoint(const Vector3& p, float x, float y, float z) {
    EXPECT_EQ(p.X, x);
    EXPECT_EQ(p.Y, y);
    EXPECT_EQ(p.Z, z);
}

TEST(BetaTextTests, TokenLinesDropCommentsBlanksAndEmptyLines) {
    // The first semicolon ends the useful part of a line, so "a b;comment ; more" leaves a and b.
    // Lines left without a token, whether empty, blank or pure comment, give no entry at all,
    // which is why eight lines shrink to four. The carriage return before a line feed must not
    // stick to the last token.
    const std::string text = "a b;comment ; more\n\n   \n; only a comment\n\tc\r\n d  e\t\tf \r\n;\nlast";
    EXPECT_EQ(BetaDemo::Tokenize(text), (Lines{{"a", "b"}, {"c"}, {"d", "e", "f"}, {"last"}}));
    EXPECT_TRUE(BetaDemo::Tokenize("").empty());
    EXPECT_EQ(BetaDemo::Tokenize("x\ry"), (Lines{{"x", "y"}})) << "a carriage return separates tokens, not lines";
}

TEST(BetaTextTests, NumbersAndTheirIntegerForms) {
    EXPECT_EQ(BetaDemo::ParseNumber("2.5"), 2.5f);
    EXPECT_EQ(BetaDemo::ParseNumber("-7"), -7.0f);
    // Text that is not a number as a whole gives 0; the leading digits of "12x" are not used.
    EXPECT_EQ(BetaDemo::ParseNumber("lab"), 0.0f);
    EXPECT_EQ(BetaDemo::ParseNumber("12x"), 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float Value;
        std::int32_t Int;
        std::uint32_t Unsigned;
    };
    // Both conversions cut towards zero and then clamp: 2.9 gives 2, while -2.9 gives -2 signed
    // and 0 unsigned. 2147483648 is one above the largest signed value, so it is clamped there but
    // fits the unsigned form exactly. 4294967296 is one above the largest unsigned value and is
    // clamped in both. NaN has no nearest limit and gives 0.
    const std::vector<Case> cases = {
        {2.9f, 2, 2},
        {-2.9f, -2, 0},
        {0.0f, 0, 0},
        {300.0f, 300, 300},
        {1e10f, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max()},
        {-1e10f, std::numeric_limits<std::int32_t>::min(), 0},
        {2147483648.0f, std::numeric_limits<std::int32_t>::max(), 2147483648u},
        {-2147483648.0f, std::numeric_limits<std::int32_t>::min(), 0},
        {4294967296.0f, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max()},
        {nan, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BetaDemo::ToInt32(c.Value), c.Int) << c.Value;
        EXPECT_EQ(BetaDemo::ToUInt32(c.Value), c.Unsigned) << c.Value;
    }
}

TEST(BetaTextTests, SetFileFillsTheStartSkyAndSpecialColours) {
    auto dti = BetaDemo::CreateDti("1e10 1 2 3 ; no yaw\n"
                                   "4.7 -5 x\n"
                                   "255 128 -5 300\n"
                                   "1 2 3 4 5\n"
                                   "9 8\n"
                                   "nan 4294967296 0.5 7\n");
    EXPECT_EQ(dti->StartArena, 2147483647);
    ExpectPoint(dti->StartPosition, 1, 2, 3);
    EXPECT_EQ(dti->StartYaw, 90.0f);
    EXPECT_EQ(dti->TopColour, 4);
    EXPECT_EQ(dti->BottomColour, -5);
    EXPECT_EQ(dti->HorizonRow, 0) << "a token that is not a number reads as 0";
    using Colour = std::array<std::int32_t, 4>;
    ASSERT_EQ(dti->SpecialColours.size(), 4u);
    // Channels follow the unsigned conversion: -5 becomes 0, but 300 stays 300, as nothing limits
    // a channel to 255.
    EXPECT_EQ(dti->SpecialColours[0], (Colour{255, 128, 0, 300}));
    // The fifth number on that line is dropped.
    EXPECT_EQ(dti->SpecialColours[1], (Colour{1, 2, 3, 4}));
    EXPECT_EQ(dti->SpecialColours[2], (Colour{9, 8, 0, 0})) << "missing channels are 0";
    // The second channel is clamped to 4294967295, whose bits read as a signed number are -1; the
    // 0.5 after it is cut to 0.
    EXPECT_EQ(dti->SpecialColours[3], (Colour{0, -1, 0, 7})) << "4294967295 keeps its 32 bits";

    // Everything else is the empty description.
    EXPECT_EQ(dti->WrapWidth, 0);
    EXPECT_EQ(dti->PanoramaOffset, 0);
    EXPECT_TRUE(dti->ArenaInfos.empty());
    ASSERT_TRUE(dti->Sky);
    EXPECT_EQ(dti->Sky->Width, 0);

    // A fifth token replaces the default yaw and the sixth, 99, is ignored. A colour line may hold
    // a single token.
    auto withYaw = BetaDemo::CreateDti("0 0 0 0 45 99\n0 0 0\n0\n0\n0\n0\n");
    EXPECT_EQ(withYaw->StartYaw, 45.0f);
}

TEST(BetaTextTests, ShortSetFilesFail) {
    ExpectShortLine([] { BetaDemo::CreateDti(""); }, "empty");
    // The comment line is gone after tokenizing, so it does not count as the sixth line.
    ExpectShortLine([] { BetaDemo::CreateDti("0 0 0 0\n0 0 0\n0\n0\n0\n; five lines\n"); }, "five lines");
    ExpectShortLine([] { BetaDemo::CreateDti("0 0 0\n0 0 0\n0\n0\n0\n0\n"); }, "line 0 with 3 tokens");
    ExpectShortLine([] { BetaDemo::CreateDti("0 0 0 0\n0 0\n0\n0\n0\n0\n"); }, "line 1 with 2 tokens");
}

TEST(BetaTextTests, ArenaListBlocks) {
    using Names = std::vector<std::string>;
    // The first line gives the number of blocks. Each block starts with a name and a count of
    // lines to skip, so after ROOM1 the lines a and b are passed over and ROOM2 is read as the
    // next header. Names come back in upper case.
    EXPECT_EQ(BetaDemo::ParseCon("2\nROOM1 2\na\nb\nROOM2 0\n"), (Names{"ROOM1", "ROOM2"}));
    EXPECT_EQ(BetaDemo::ParseCon("3\nROOM1 2\na\nb\nROOM2 0\n"), (Names{"ROOM1", "ROOM2"})) << "lines run out";
    EXPECT_EQ(BetaDemo::ParseCon("1\nlab x y\nhall 0\n"), (Names{"LAB"})) << "count 1; a skip count of x is 0";
    // A count of NaN converts to 0, so no block is read and the result is empty without a failure.
    EXPECT_EQ(BetaDemo::ParseCon("nan\nlab 0\n"), Names{});
    // The skip count is clamped to a huge number and passes the end of the text. That ends the
    // list quietly, and hall is never taken as a header.
    EXPECT_EQ(BetaDemo::ParseCon("5\nlab 1e10\nhall 0\n"), (Names{"LAB"}));
    EXPECT_EQ(BetaDemo::ParseCon("2\nlab -1\nhall 0\n"), (Names{"LAB", "HALL"})) << "a negative skip skips nothing";
    EXPECT_EQ(BetaDemo::ParseCon("0\nlab 0\n"), Names{});

    ExpectShortLine([] { BetaDemo::ParseCon("; nothing\n\n"); }, "no token lines");
    ExpectShortLine([] { BetaDemo::ParseCon("2\nlab 0\nhall\n"); }, "a header of one token");
}

TEST(BetaTextTests, SpotLines) {
    const std::vector<std::string> arenas = {"LAB1", "LAB2"};
    // Keywords match in any letter case. Eight lines give seven spots, because the unknown word
    // bogus adds none.
    auto spots = BetaDemo::ParseHot("CONNECT 2 10 20 5 6 0 8 ; door\n"
                                    "ashow lab2 1 2 3 4 99\n"
                                    "Ashow hall 1 2 3 4\n"
                                    "alien Guard 3.9 99 7 8 9\n"
                                    "pickup ammo 1 2 3\n"
                                    "hidept 4 1 2 3\n"
                                    "mswap\n"
                                    "bogus 1\n",
                                    arenas);
    // An assertion that stops the test is needed here, since the checks below index up to
    // spots[6].
    ASSERT_EQ(spots.size(), 7u);

    EXPECT_EQ(spots[0].Kind, 6);
    EXPECT_EQ(spots[0].Number, 2);
    // After the number, connect lists its coordinates in pairs, one for each point: 10 20 are the
    // two X values, 5 6 the two Y values and 0 8 the two Z values.
    ExpectPoint(spots[0].Point, 10, 5, 0);
    ExpectPoint(spots[0].Point2, 20, 6, 8);
    EXPECT_EQ(spots[0].Name, "");

    EXPECT_EQ(spots[1].Kind, 1);
    // For ashow the number is the index of the name in the arena list. The name is put in upper
    // case before the lookup, so lab2 finds LAB2 at index 1.
    EXPECT_EQ(spots[1].Number, 1);
    EXPECT_EQ(spots[1].Name, "LAB2");
    // The four numbers are two points in the plane with Z left at 0; the extra 99 is ignored.
    ExpectPoint(spots[1].Point, 1, 2, 0);
    ExpectPoint(spots[1].Point2, 3, 4, 0);
    EXPECT_EQ(spots[2].Number, -1) << "a name not in the arena list";
    EXPECT_EQ(spots[2].Name, "HALL");

    EXPECT_EQ(spots[3].Kind, 2);
    // 3.9 is cut to 3. The 99 after it takes a place on the line but appears in neither the number
    // nor the point, which starts at 7.
    EXPECT_EQ(spots[3].Number, 3);
    EXPECT_EQ(spots[3].Name, "GUARD");
    ExpectPoint(spots[3].Point, 7, 8, 9);
    ExpectPoint(spots[3].Point2, 0, 0, 0);

    EXPECT_EQ(spots[4].Kind, 4);
    // A pickup line carries no number of its own, so the field holds -1, as it does for mswap
    // below.
    EXPECT_EQ(spots[4].Number, -1);
    EXPECT_EQ(spots[4].Name, "AMMO");
    ExpectPoint(spots[4].Point, 1, 2, 3);

    EXPECT_EQ(spots[5].Kind, 5);
    EXPECT_EQ(spots[5].Number, 4);
    ExpectPoint(spots[5].Point, 1, 2, 3);
    EXPECT_EQ(spots[5].Name, "");

    EXPECT_EQ(spots[6].Kind, 103);
    EXPECT_EQ(spots[6].Number, -1);
    ExpectPoint(spots[6].Point, 0, 0, 0);
    for (const Dti::Spot& spot : spots) {
        EXPECT_EQ(spot.AngleBits, 0u);
    }

    EXPECT_TRUE(BetaDemo::ParseHot("", arenas).empty());
    EXPECT_TRUE(BetaDemo::ParseHot("unknown\nteleport lab\n", arenas).empty()) << "unknown keywords need nothing";
}

TEST(BetaTextTests, SpotLinesWithTooFewNumbersFail) {
    // Apart from the bare pickup, each line is one number short: pickup needs three after its
    // name, ashow four and alien five, while hidept needs four and connect seven in all.
    const std::vector<std::string> lines = {
        "pickup ammo 1 2", "ashow lab 1 2 3", "alien guard 1 2 3 4", "hidept 1 2 3", "connect 1 2 3 4 5 6", "pickup",
    };
    for (const std::string& line : lines) {
        ExpectShortLine([&] { BetaDemo::ParseHot(line, {}); }, line);
    }
}

TEST(BetaTextTests, TeleportPoints) {
    // Unlike a spot line, a teleport line with fewer than four tokens is skipped without a
    // failure. Tokens after the third coordinate are ignored.
    auto teleports = BetaDemo::ParseTeleports("lab 1 2 3\nshort 1 2\n; comment\nRoom1 4 5 6 7\n");
    ASSERT_EQ(teleports.size(), 2u);
    EXPECT_EQ(teleports[0].Name, "LAB");
    ExpectPoint(teleports[0].Position, 1, 2, 3);
    EXPECT_EQ(teleports[1].Name, "ROOM1");
    ExpectPoint(teleports[1].Position, 4, 5, 6);
}

// A palette with the given RGBA entries from index 0; the rest far away from every test colour.
Palette MakePalette(const std::vector<std::array<std::uint8_t, 4>>& entries) {
    Palette palette;
    for (std::size_t i = 0; i < Palette::EntryCount; ++i) {
        std::array<std::uint8_t, 4> colour = i < entries.size() ? entries[i] : std::array<std::uint8_t, 4>{255, 0, 255, 255};
        // Colours are stored as one flat run of bytes, four to an entry, so entry i starts at i *
        // 4.
        std::copy(colour.begin(), colour.end(), palette.Colours.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
    return palette;
}

TEST(BetaTextTests, PaletteRemapTakesTheNearestColourAndTheLowerIndexOnTies) {
    const Palette source = MakePalette({
        {0, 0, 0, 0},         // 0: exact match at target 0
        {100, 100, 100, 255}, // 1: exactly between targets 2 and 3
        {250, 0, 0, 7},       // 2: nearest is red at 4, alpha differs
        {12, 12, 12, 255},    // 3: nearer to 10 (index 5) than to 0
        {255, 0, 255, 255},   // 4: equal to every filler entry of the target, lowest is 6
    });
    const Palette target = MakePalette({
        {0, 0, 0, 255},
        {0, 0, 0, 0},     // the same colour as 0 at a higher index
        {90, 100, 100, 0},
        {110, 100, 100, 255},
        {255, 0, 0, 0},
        {10, 10, 10, 255},
    });
    const ByteVector pixels = {0, 1, 2, 3, 4, 1, 0};
    // Alpha plays no part in the distance: source 0 has the same four bytes as target 1, yet it
    // maps to target 0, the lower index with the same red, green and blue. Source 1 is 10 away in
    // red from both target 2 and target 3, and the lower one wins.
    EXPECT_EQ(BetaDemo::RemapPalette(pixels, source, target), (ByteVector{0, 2, 4, 5, 6, 2, 0}));
    EXPECT_TRUE(BetaDemo::RemapPalette({}, source, target).empty());
}

} // namespace
} // namespace Qor::Formats
