/*
 * Authors FLC movies with FlcWriter and checks Flc's frames and palettes against pictures computed
 * here. FromBytes returns null for data that isn't an FLC file. NextFrame then decodes one frame
 * at a time over the previous picture and palette, so expected results build up in the same order.
 * MakeMovie provides a five-frame movie using the main chunk types, which is decoded directly,
 * damaged, and compared with PIL's decoder. Smaller movies cover the end of the data, empty
 * frames, colour scaling, word deltas and runs that leave the frame.
 */
#include "formats/media/Flc.h"

#include "fixtures/Expect.h"
#include "fixtures/Damage.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"
#include "tools/authoring/media/FlcWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

using Authoring::ByteWriter;
using Authoring::FlcChunk;
using Authoring::FlcWriter;
using Bytes = ByteWriter::Bytes;

constexpr int W = 10;
constexpr int H = 8;

// Copies the view, so the result stays valid after the next frame is decoded and can be compared
// with the expected bytes.
Bytes Vec(ByteSpan span) {
    return Bytes(span.begin(), span.end());
}

// Pictures with runs, repeats and literal stretches.
Bytes PictureA() {
    Bytes p(W * H);
    for (int i = 0; i < W * H; ++i) {
        // In each group of seven pixels four are 9 and three differ, such as 12, 15 and 18 at i =
        // 4 to 6. That gives the byte-run encoder both runs and literals.
        p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 7 < 4 ? 9 : i * 3);
    }
    return p;
}

// Each pair is a row and a column where up to four pixels change, clipped at the right edge. An
// odd seed gives rising values (77, 78, 79, 80) and an even one repeats (120 four times), so the
// deltas contain both literals and runs.
Bytes Change(Bytes p, std::initializer_list<std::pair<int, int>> rectangles, int seed) {
    for (auto [y, x] : rectangles) {
        for (int i = 0; i < 4 && x + i < W; ++i) {
            p[static_cast<std::size_t>(y * W + x + i)] = static_cast<std::uint8_t>(seed + i * (seed % 2));
        }
    }
    return p;
}

Bytes Rgb(int entries, int seed) {
    Bytes out;
    for (int i = 0; i < entries * 3; ++i) {
        // Keeps values in 0 to 63, the range of the 64-level colour chunk.
        out.push_back(static_cast<std::uint8_t>((seed + i * 5) % 64));
    }
    return out;
}

// Frames[i] and Palettes[i] are the complete expected state after frame i, not just what that
// frame changes.
struct Movie {
    Bytes File;
    std::vector<Bytes> Frames;
    std::vector<Bytes> Palettes;
};

// Five frames: byte runs with a 64-level palette, a byte delta with a 256-level palette change,
// a word delta with line skips, black, and a literal frame; with a prefix chunk before the
// first frame and a thumbnail chunk inside one.
Movie MakeMovie(bool withExtraChunks) {
    Movie movie;
    const Bytes a = PictureA();
    const Bytes b = Change(a, {{1, 2}, {2, 0}, {6, 5}}, 77);
    const Bytes c = Change(b, {{0, 4}, {5, 1}, {7, 6}}, 120);
    const Bytes black(W * H, 0);
    Bytes d(W * H);
    for (int i = 0; i < W * H; ++i) {
        d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    }
    FlcWriter writer(5, W, H, 70, withExtraChunks ? 0 : 128);
    if (withExtraChunks) {
        // This chunk sits between the header and the first frame, so the decoder has to step over
        // it without counting it as a frame.
        writer.Chunk(0xF100, Bytes(10, 0));
    }
    Bytes palette(768, 0);
    const Bytes low = Rgb(3, 1);
    const Bytes high = Rgb(2, 40);
    for (int i = 0; i < 9; ++i) {
        // 64-level colours are scaled by 4 and capped at 255, so 63 becomes 252.
        palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(4 * low[static_cast<std::size_t>(i)], 255));
    }
    for (int i = 0; i < 6; ++i) { // after the first packet's 3 entries, skip 5: entries 8 and 9
        palette[static_cast<std::size_t>(24 + i)] = static_cast<std::uint8_t>(std::min(4 * high[static_cast<std::size_t>(i)], 255));
    }
    std::vector<FlcChunk> first{{11, Authoring::FlcColours({{0, low}, {5, high}})}, {15, Authoring::FlcByteRuns(a, W, H)}};
    if (withExtraChunks) {
        // Placed between the colours and the picture, so skipping it wrongly would also spoil the
        // picture data behind it.
        first.insert(first.begin() + 1, FlcChunk{18, Bytes(20, 0xAB)});
    }
    writer.Frame(first);
    movie.Frames.push_back(a);
    movie.Palettes.push_back(palette);

    const Bytes bright = {200, 201, 202, 250, 251, 252};
    writer.Frame({{12, Authoring::FlcByteDelta(a, b, W, H)}, {4, Authoring::FlcColours({{1, bright}})}});
    // The packet skips one entry, so the two new colours go to entries 1 and 2, bytes 3 to 8.
    // These are 256-level values and are stored unscaled. Later frames bring no colours and keep
    // this palette.
    std::copy(bright.begin(), bright.end(), palette.begin() + 3);
    movie.Frames.push_back(b);
    movie.Palettes.push_back(palette);

    writer.Frame({{7, Authoring::FlcWordDelta(b, c, W, H)}});
    movie.Frames.push_back(c);
    movie.Palettes.push_back(palette);

    writer.Frame({{13, Bytes(4, 0)}}); // PIL wants sub-chunks of 10 bytes or more; the data is unused
    movie.Frames.push_back(black);
    movie.Palettes.push_back(palette);

    writer.Frame({{16, d}});
    movie.Frames.push_back(d);
    movie.Palettes.push_back(palette);
    movie.File = writer.Take();
    return movie;
}

TEST(FlcTests, DecodesFrameByFrame) {
    for (bool extra : {false, true}) {
        Movie movie = MakeMovie(extra);
        auto flc = Flc::FromBytes(movie.File);
        ASSERT_NE(flc, nullptr);
        EXPECT_EQ(flc->Width(), W);
        EXPECT_EQ(flc->Height(), H);
        EXPECT_EQ(flc->FrameCount(), 5);
        EXPECT_EQ(flc->Speed(), 70u);
        for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(flc->NextFrame());
            EXPECT_EQ(flc->FramesDecoded(), static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(Vec(flc->Frame()), movie.Frames[i]);
            EXPECT_EQ(Vec(flc->PaletteRgb()), movie.Palettes[i]);
        }
        EXPECT_FALSE(flc->NextFrame());
        // A call past the last frame returns false and leaves the last picture in place.
        EXPECT_EQ(Vec(flc->Frame()), movie.Frames.back());
    }
}

TEST(FlcTests, OpensOnlyFlcFiles) {
    Bytes file = FlcWriter(1, 4, 4).Take();
    // One byte short of the 128-byte header gives null, while the full header opens even without
    // any frame data.
    EXPECT_EQ(Flc::FromBytes(Bytes(file.begin(), file.begin() + 127)), nullptr);
    EXPECT_NE(Flc::FromBytes(file), nullptr);
    file[4] = 0x11; // the FLI magic 0xAF11
    EXPECT_EQ(Flc::FromBytes(file), nullptr);
    // The magic is right here, so the size counts as bad data and throws instead of giving null:
    // 65535 * 65535 pixels exceed a signed 32-bit count.
    Tests::ExpectOutOfRange([] { Flc::FromBytes(FlcWriter(1, 65535, 65535).Take()); }, Messages::OutOfRange);
}

TEST(FlcTests, StopsAtTheFrameCountOrTheEndOfTheData) {
    const Bytes frame(16, 5);
    // The header promises three frames but four are written. The fourth would turn the picture
    // black, so finding the 5s afterwards shows that it wasn't decoded.
    Bytes threeOfFour = FlcWriter(3, 4, 4).Frame({{16, frame}}).Frame({{13, {}}}).Frame({{16, frame}}).Frame({{13, {}}}).Take();
    auto flc = Flc::FromBytes(threeOfFour);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(flc->NextFrame());
    }
    EXPECT_FALSE(flc->NextFrame());
    EXPECT_EQ(Vec(flc->Frame()), frame);

    // Here the header promises nine frames, but after the first only five bytes remain, too few
    // for a six-byte chunk header. That ends the movie quietly instead of throwing.
    auto short_ = Flc::FromBytes(FlcWriter(9, 4, 4).Frame({{16, frame}}).Raw(Bytes(5, 0)).Take());
    EXPECT_TRUE(short_->NextFrame());
    EXPECT_FALSE(short_->NextFrame());
    EXPECT_EQ(short_->FramesDecoded(), 1);
}

TEST(FlcTests, EmptyFrames) {
    auto flc = Flc::FromBytes(FlcWriter(2, 0, 0).Frame({{16, {}}, {15, {}}, {13, {}}}).Frame({{12, Bytes{0, 0, 0, 0}}}).Take());
    ASSERT_TRUE(flc->NextFrame());
    ASSERT_TRUE(flc->NextFrame());
    EXPECT_TRUE(flc->Frame().empty());
}

TEST(FlcTests, FullColourPacketAndScaling) {
    Bytes rgb(768);
    for (int i = 0; i < 768; ++i) {
        // Each entry is 63, 64, 10, which scales to 252, 256 capped to 255, and 40. A packet
        // covering all 256 entries stores its count as 0, since 256 doesn't fit in a byte.
        rgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 3 == 0 ? 63 : (i % 3 == 1 ? 64 : 10));
    }
    auto flc = Flc::FromBytes(FlcWriter(2, 2, 2).Frame({{11, Authoring::FlcColours({{0, rgb}})}})
                                  .Frame({{11, Authoring::FlcColours({{250, Rgb(10, 3)}})}}).Take());
    ASSERT_TRUE(flc->NextFrame());
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(flc->PaletteRgb()[static_cast<std::size_t>(3 * i)], 252);
        ASSERT_EQ(flc->PaletteRgb()[static_cast<std::size_t>(3 * i + 1)], 255);
        ASSERT_EQ(flc->PaletteRgb()[static_cast<std::size_t>(3 * i + 2)], 40);
    }
    ASSERT_TRUE(flc->NextFrame()); // entries past 255 are read and dropped
    // The packet starts at entry 250 and has ten colours, so only the first six fit. Entry 250
    // begins with the seed 3, scaled to 12.
    EXPECT_EQ(flc->PaletteRgb()[3 * 250], 4 * 3);
}

TEST(FlcTests, WordDeltaSkipAndLastPixelWords) {
    ByteWriter delta;
    // Two lines are coded. 0xFFFD is -3 and skips three lines, 0x8000 | 65 sets the last pixel of
    // the line to 65, and the single packet skips two columns and copies one word, 7 and 8. The
    // odd width of 5 is why the last pixel, at column 4, needs a word of its own.
    delta.U16(2).U16(0xFFFD).U16(0x8000 | 65).U16(1).U8(2).U8(1).U8(7).U8(8) // line 3
        .U16(0).U16(0);                                                       // line 4: nothing
    auto flc = Flc::FromBytes(FlcWriter(1, 5, 6).Frame({{7, delta.Take()}}).Take());
    ASSERT_TRUE(flc->NextFrame());
    Bytes expected(30, 0);
    expected[3 * 5 + 4] = 65;
    expected[3 * 5 + 2] = 7;
    expected[3 * 5 + 3] = 8;
    EXPECT_EQ(Vec(flc->Frame()), expected);
}

TEST(FlcTests, RunsPastTheFrameFailWithTheirMessages) {
    struct Case {
        std::uint16_t Type;
        Bytes Data;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {15, Bytes{0, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, Messages::DestinationTooShort},
        {15, Bytes{0, 20, 9}, Messages::OutOfRange},
        {12, Bytes{3, 0, 1, 0, 1, 0, 2, 1, 2}, Messages::DestinationTooShort},
        {12, Bytes{2, 0, 1, 0, 1, 3, 0xFB, 1}, Messages::OutOfRange},
        {7, Bytes{1, 0, 1, 0, 11, 0xFE, 1, 2}, Messages::OutOfRange},
        {16, Bytes(5, 1), Messages::OutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        auto flc = Flc::FromBytes(FlcWriter(1, 4, 3).Frame({{c.Type, c.Data}}).Take());
        Tests::ExpectOutOfRange([&] { flc->NextFrame(); }, c.Message);
    }
}

TEST(FlcTests, TruncatedAndDamagedFilesFailOnlyAsAllowed) {
    Movie movie = MakeMovie(true);
    auto check = [](const Bytes& bytes) {
        Tests::ExpectOnlyOutOfRange([&] {
            auto flc = Flc::FromBytes(bytes);
            // A damaged header may give null, hence the check on flc, and may promise far more
            // than five frames, hence the limit of eight calls. The frame size has to match the
            // header after each decoded frame.
            for (int i = 0; flc && i < 8 && flc->NextFrame(); ++i) {
                ASSERT_EQ(flc->Frame().size(), std::size_t(flc->Width()) * std::size_t(flc->Height()));
            }
        });
    };
    Tests::ForEachTruncation(movie.File, check);
    Tests::ForEachDamage(movie.File, movie.File.size(), 3000, 11, check);
}

// PIL's FLIC decoder reads the same fixture; the frames must agree.
TEST(FlcTests, AgreesWithPil) {
    ASSERT_TRUE(Tests::ToolExists(Tests::Python)) << "python3 is needed for this test";
    Movie movie = MakeMovie(false);
    Tests::TempFolder folder;
    Tests::WriteFile((folder / "movie.flc"), movie.File);
    const std::string script = Tests::FixturePath("pil_frames.py");
    ASSERT_EQ(Tests::RunTool(Tests::Python, {script, (folder / "movie.flc"), (folder / "frames")}), 0);
    const Bytes decoded = Tests::ReadFile((folder / "frames"));
    // The script writes the five frames of 80 bytes one after another and then a single palette of
    // 768 bytes, 1168 in all.
    ASSERT_EQ(decoded.size(), movie.Frames.size() * W * H + 768);
    auto flc = Flc::FromBytes(movie.File);
    for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
        ASSERT_TRUE(flc->NextFrame());
        const Bytes pil(decoded.begin() + static_cast<std::ptrdiff_t>(i * W * H),
                        decoded.begin() + static_cast<std::ptrdiff_t>((i + 1) * W * H));
        EXPECT_EQ(Vec(flc->Frame()), pil) << i;
        // There is only one palette to compare, and it has to be the one from the first frame,
        // because the second frame changes entries 1 and 2.
        if (i == 0) {
            // PIL starts from a grey ramp where we start from black: compare the entries the
            // file sets (0 to 2 and 8 to 9).
            const Bytes ours = Vec(flc->PaletteRgb());
            const Bytes theirs(decoded.end() - 768, decoded.end());
            for (std::size_t at : {0, 1, 2, 3, 4, 5, 6, 7, 8, 24, 25, 26, 27, 28, 29}) {
                EXPECT_EQ(ours[at], theirs[at]) << at;
            }
        }
    }
}

} // namespace
} // namespace Qor::Formats
