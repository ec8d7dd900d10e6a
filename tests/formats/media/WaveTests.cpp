/*
 * Checks Wave::Parse against files from WaveWriter and, in the last test, from sox and Python.
 * Parse has three outcomes, and the tests keep them apart: a value when both a format and a data
 * chunk are found, no value when one is missing or the file is too short, and an out-of-range
 * exception when the format chunk itself is cut short. Sample bytes are compared raw, so Data must
 * hold the chunk's content unchanged.
 */
#include "formats/media/Wave.h"

#include "fixtures/Expect.h"
#include "fixtures/Damage.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"
#include "tools/authoring/media/WaveWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

using Authoring::ByteWriter;
using Authoring::WaveWriter;
using Bytes = ByteWriter::Bytes;

// Fills a buffer with 3, 14, 25 and so on, wrapping at 256: index 23 gives 256, stored as 0.
// Neighbouring bytes differ, so data that is shifted or cut by one byte fails the comparison.
Bytes Samples(std::size_t count) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(i * 11 + 3);
    }
    return out;
}

TEST(WaveTests, ReadsFormatAndData) {
    // At two channels of 16 bits a sample frame takes 4 bytes, so 40 bytes are 10 whole frames.
    Bytes file = WaveWriter().Format(2, 22050, 16).Chunk("data", Samples(40)).Take();
    auto pcm = Wave::Parse(file);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->Channels, 2);
    EXPECT_EQ(pcm->SampleRate, 22050u);
    EXPECT_EQ(pcm->BitsPerSample, 16);
    EXPECT_EQ(pcm->Data, Samples(40));
}

TEST(WaveTests, OddChunksAreSkippedWithTheirPadByte) {
    // The chunks of 7 and 3 bytes are each followed by a pad byte that their size does not count.
    // A parser that missed it would look for the next chunk one byte early. The data chunk is odd
    // as well, and its pad byte must not end up in Data.
    Bytes file = WaveWriter()
                     .Chunk("LIST", Bytes(7, 'i'))
                     .Format(1, 8000, 8)
                     .Chunk("junk", Bytes(3, 1))
                     .Chunk("data", Samples(9))
                     .Chunk("LIST", Bytes(5, 'z'))
                     .Take();
    auto pcm = Wave::Parse(file);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->Data, Samples(9));
    EXPECT_EQ(pcm->Channels, 1);
}

TEST(WaveTests, LaterChunksReplaceEarlierOnes) {
    Bytes file = WaveWriter()
                     .Format(1, 8000, 8)
                     .Chunk("data", Samples(4))
                     .Format(2, 11025, 16)
                     .Chunk("data", Samples(6))
                     .Take();
    auto pcm = Wave::Parse(file);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->SampleRate, 11025u);
    EXPECT_EQ(pcm->Data, Samples(6));
}

TEST(WaveTests, OverrunningSizesAreClamped) {
    // The header claims 0xFFFFFFF0 bytes while 10 are present. Read as a signed 32-bit number the
    // size would be -16, and added to a 32-bit position it would wrap round, so the limit has to
    // hold against both.
    Bytes file = WaveWriter().Format(1, 8000, 8).Chunk("data", Samples(10), 0xFFFFFFF0u).Take();
    auto pcm = Wave::Parse(file);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->Data, Samples(10));
}

TEST(WaveTests, MissingChunksOrShortFilesGiveNothing) {
    EXPECT_FALSE(Wave::Parse(WaveWriter().Format(1, 8000, 8).Take()).has_value());
    EXPECT_FALSE(Wave::Parse(WaveWriter().Chunk("data", Samples(8)).Take()).has_value());
    Bytes file = WaveWriter().Format(1, 8000, 8).Chunk("data", Samples(8)).Take();
    // The first chunk header takes positions 12 to 19, so 19 bytes end one byte before it is
    // complete. That gives no value, not an exception.
    EXPECT_FALSE(Wave::Parse(ByteSpan(file).first(19)).has_value());
    // No RIFF mark at the start: the chunks from position 12 on still count.
    file[0] = 'X';
    EXPECT_TRUE(Wave::Parse(file).has_value());
}

TEST(WaveTests, ShortFormatChunkIsOutOfRange) {
    // In a format chunk the bits per sample are at bytes 14 and 15, just past these 14 bytes. The
    // data chunk supplies more bytes in the file, but the reader must not take the field from
    // there.
    Bytes file = WaveWriter().Chunk("fmt ", Bytes(14, 1)).Chunk("data", Samples(4)).Take();
    Tests::ExpectOutOfRange([&] { Wave::Parse(file); }, Messages::OutOfRange);
}

TEST(WaveTests, TruncatedAndDamagedFilesFailOnlyAsAllowed) {
    // Chunks of 5 and 33 bytes bring pad bytes into the damaged input too.
    Bytes file = WaveWriter().Chunk("LIST", Bytes(5, 'a')).Format(2, 8000, 16).Chunk("data", Samples(33)).Take();
    auto check = [](const Bytes& bytes) {
        Tests::ExpectOnlyOutOfRange([&] {
            auto pcm = Wave::Parse(bytes);
            if (pcm) {
                // Whatever size a damaged header claims, Data can hold no more than the file does.
                EXPECT_LE(pcm->Data.size(), bytes.size());
            }
        });
    };
    Tests::ForEachTruncation(file, check);
    Tests::ForEachDamage(file, file.size(), 3000, 7, check);
}

// sox and Python's wave module write the files; Python's wave module reads them back as the
// reference, and we must agree with its format and samples.
TEST(WaveTests, AgreesWithIndependentTools) {
    ASSERT_TRUE(Tests::ToolExists(Tests::Sox)) << "sox is needed for this test";
    ASSERT_TRUE(Tests::ToolExists(Tests::Python)) << "python3 is needed for this test";
    Tests::TempFolder folder;
    // The length is given in samples: 13 mono samples of 8 bits make an odd data chunk, which
    // needs a pad byte.
    ASSERT_EQ(Tests::RunTool(Tests::Sox, {"-n", "-r", "11025", "-b", "8", "-c", "1", (folder / "sox8.wav"),
                                          "synth", "13s", "sine", "440"}), 0);
    ASSERT_EQ(Tests::RunTool(Tests::Sox, {"-n", "-r", "22050", "-b", "16", "-c", "2", "-e", "signed",
                                          (folder / "sox16.wav"), "synth", "101s", "sine", "300", "sine", "500"}), 0);
    const std::string script = std::string(QOR_SOURCE_DIR) + "/tests/formats/media/make_waves.py";
    // The script gets the folder and the four names; afterwards each name must have a .wav and a
    // .ref file there.
    ASSERT_EQ(Tests::RunTool(Tests::Python, {script, folder.Path(), "sox8", "sox16", "py8", "py16"}), 0);
    for (const char* name : {"sox8", "sox16", "py8", "py16"}) {
        SCOPED_TRACE(name);
        Bytes file = Tests::ReadFile((folder / std::string(name) + ".wav"));
        Bytes reference = Tests::ReadFile((folder / std::string(name) + ".ref"));
        ASSERT_GE(reference.size(), 8u);
        // A reference starts with 8 little-endian bytes: channels in two, sample rate in four and
        // bits per sample in two. The samples follow.
        const std::uint16_t channels = static_cast<std::uint16_t>(reference[0] | reference[1] << 8);
        // The top byte is widened before the shift, since a value of 128 or more shifted by 24
        // does not fit a signed int.
        const std::uint32_t rate = reference[2] | reference[3] << 8 | reference[4] << 16 | std::uint32_t(reference[5]) << 24;
        const std::uint16_t bits = static_cast<std::uint16_t>(reference[6] | reference[7] << 8);
        const Bytes samples(reference.begin() + 8, reference.end());
        // The same file, and again with an odd-sized chunk put in front of the others.
        Bytes withList(file.begin(), file.begin() + 12);
        // The extra chunk is 4 + 4 + 5 + 1 = 14 bytes and goes in behind the 12-byte RIFF header.
        // The size in that header is not raised, so a parser that stopped there would lose the end
        // of the samples.
        ByteWriter list;
        list.Text("LIST").U32(5).Text("abcde").U8(0);
        withList.insert(withList.end(), list.Data().begin(), list.Data().end());
        withList.insert(withList.end(), file.begin() + 12, file.end());
        for (const Bytes& bytes : {file, withList}) {
            auto pcm = Wave::Parse(bytes);
            ASSERT_TRUE(pcm.has_value());
            EXPECT_EQ(pcm->Channels, channels);
            EXPECT_EQ(pcm->SampleRate, rate);
            EXPECT_EQ(pcm->BitsPerSample, bits);
            EXPECT_EQ(pcm->Data, samples);
        }
    }
}

} // namespace
} // namespace Qor::Formats
