/*
 * Checks the sprite writer against the game's own reader. Generated frames are coded by
 * CodedFrame, joined by SpriteRecord with a frame table, parsed by Formats::SpriteAnimation and
 * compared with their sources in size, pixels and offsets. The parameter cases vary the run
 * length, since that decides between literal and fill coding. Two plain tests cover the four bytes
 * before an entry's record and the run lengths that the coders refuse.
 */
#include "tools/authoring/pictures/SpriteWriter.h"

#include "formats/pictures/SpriteAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// The uncoded frame, kept as the expected value after the round trip. Pixels lie row by row, Width
// * Height bytes in all.
struct SpriteFrameSource {
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    Bytes Pixels;
    std::int16_t OffsetX = 0;
    std::int16_t OffsetY = 0;
};

// Rows of runs: pixel i is i / run, so each row has runs of equal bytes of the given length.
SpriteFrameSource Runs(std::uint16_t width, std::uint16_t height, std::size_t run, std::int16_t x = 0,
                       std::int16_t y = 0) {
    SpriteFrameSource frame{width, height, {}, x, y};
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        // Runs are counted over the whole picture, not per row: with width 2 and run 5, the third
        // row holds 0, 1. The value wraps at 256, so in a 300-wide row with run 1 pixel 256 is 0
        // again. A run of 0 would divide by zero.
        frame.Pixels.push_back(static_cast<std::uint8_t>(i / run));
    }
    return frame;
}

struct SpriteCase {
    const char* Name;
    std::vector<SpriteFrameSource> Frames;
    std::vector<std::size_t> Table; // frame-table entry i names Frames[Table[i]]; empty: one each
};

std::vector<std::size_t> TableOf(const SpriteCase& c) {
    if (!c.Table.empty()) {
        return c.Table;
    }
    // Without a table the frames are taken in order, 0, 1, 2 and so on; no frames give an empty
    // table, which the NoFrames case needs.
    std::vector<std::size_t> table;
    for (std::size_t i = 0; i < c.Frames.size(); ++i) {
        table.push_back(i);
    }
    return table;
}

class SpriteRoundTrip : public testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteRoundTrip, ReadsBackEveryFrame) {
    const SpriteCase& c = GetParam();
    // One record per source frame, however many table entries name it; SharedFrames codes two
    // records for five entries.
    std::vector<SpriteFrameRecord> records;
    for (const SpriteFrameSource& f : c.Frames) {
        records.push_back(CodedFrame(f.Width, f.Height, f.Pixels, f.OffsetX, f.OffsetY));
    }
    std::vector<std::size_t> table = TableOf(c);
    auto bytes = std::make_shared<const Formats::ByteVector>(SpriteRecord(records, table));
    auto animation = Formats::SpriteAnimation::Create("SPRITE", bytes, 0);
    // Fatal, because the loop below asks for frames by table index.
    ASSERT_EQ(animation->FrameCount(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SpriteFrameSource& source = c.Frames[table[i]];
        const Formats::SpriteFrame& frame = animation->GetFrame(static_cast<std::int32_t>(i));
        EXPECT_EQ(frame.Texture->Width, source.Width) << "frame " << i;
        EXPECT_EQ(frame.Texture->Height, source.Height) << "frame " << i;
        EXPECT_EQ(frame.Texture->Pixels, source.Pixels) << "frame " << i;
        EXPECT_EQ(frame.OffsetX, source.OffsetX) << "frame " << i;
        EXPECT_EQ(frame.OffsetY, source.OffsetY) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, SpriteRoundTrip,
    testing::Values(SpriteCase{"NoFrames", {}, {}},
                    SpriteCase{"EmptyFrame", {Runs(0, 0, 1)}, {}},
                    SpriteCase{"Literals", {Runs(7, 3, 1, -3, 5)}, {}},
                    SpriteCase{"Fills", {Runs(16, 2, 4)}, {}},
                    SpriteCase{"ShortRepeatsStayLiteral", {Runs(9, 2, 3)}, {}},
                    // Rows longer than one literal (128) or one fill (129) can code.
                    SpriteCase{"LongLiterals", {Runs(300, 2, 1)}, {}},
                    SpriteCase{"LongFills", {Runs(300, 2, 300)}, {}},
                    SpriteCase{"SeveralFrames", {Runs(4, 4, 2, 1, 1), Runs(6, 1, 1, -2, -2), Runs(2, 8, 5)}, {}},
                    // Table entries that name the same frame share its record.
                    SpriteCase{"SharedFrames", {Runs(3, 3, 1), Runs(2, 2, 4)}, {0, 1, 0, 0, 1}}),
    [](const testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.Name); });

TEST(SpriteWriterTests, EntryHoldsTheRecordAfterFourBytes) {
    SpriteFrameSource source = Runs(5, 2, 2, 3, -4);
    auto bytes = std::make_shared<const Formats::ByteVector>(
        SpriteEntry({CodedFrame(source.Width, source.Height, source.Pixels, source.OffsetX, source.OffsetY)}));
    // Reading starts at 4, behind the entry's leading bytes; the bare record above is read from 0.
    auto animation = Formats::SpriteAnimation::Create("ENTRY", bytes, 4);
    ASSERT_EQ(animation->FrameCount(), 1u);
    EXPECT_EQ(animation->GetFrame(0).Texture->Pixels, source.Pixels);
    EXPECT_EQ(animation->GetFrame(0).OffsetY, -4);
}

TEST(SpriteWriterTests, RunsOutsideTheirLengthsAreRefused) {
    // A literal carries 1 to 128 bytes, so 0 and 129 are the nearest lengths outside.
    EXPECT_THROW(LiteralRun({}), std::invalid_argument);
    EXPECT_THROW(LiteralRun(Bytes(129)), std::invalid_argument);
    // Three equal bytes are too short for a fill, and 130 is one above the longest.
    EXPECT_THROW(FillRun(3, 1), std::invalid_argument);
    EXPECT_THROW(FillRun(130, 1), std::invalid_argument);
}

} // namespace
} // namespace Qor::Authoring
