/*
 * Builds sound archives and wave files in memory with the authoring writers, then reads them back
 * with the format readers and compares the result with what went in. The case tables hold the
 * writers' input, and for waves also the expected output, so a new case usually needs only a new
 * row. Wave files made by the Wave helper also serve as entry data in the archive cases. Nothing
 * is read from disk, and the shared constants are never modified, so the tests can run in any
 * order.
 */
#include "tools/authoring/media/SniWriter.h"
#include "tools/authoring/media/WaveWriter.h"

#include "formats/media/Sni.h"
#include "formats/media/Wave.h"
#include "tools/authoring/pictures/SpriteWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// Puts the format chunk ahead of the samples. Cases that need another chunk order or a false size
// use WaveWriter directly.
Bytes Wave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& samples) {
    return WaveWriter().Format(channels, rate, bits).Chunk("data", samples).Take();
}

// Beta selects both the number given to BuildSni and the reader that takes the bytes back, so the
// two sides always match.
struct SniCase {
    const char* Name;
    bool Beta;
    std::vector<SniEntry> Entries;
};

class SniRoundTrip : public testing::TestWithParam<SniCase> {};

TEST_P(SniRoundTrip, ReadsBackEveryEntry) {
    const SniCase& c = GetParam();
    auto bytes = std::make_shared<const Formats::ByteVector>(BuildSni(c.Entries, c.Beta ? 4 : 20));
    auto sni = c.Beta ? Formats::Sni::ReadBeta(bytes) : Formats::Sni::Read(bytes, 20);
    // Stops here on a mismatch, because the loop below indexes the reader's entries by the
    // position of the written ones.
    ASSERT_EQ(sni->Entries().size(), c.Entries.size());
    for (std::size_t i = 0; i < c.Entries.size(); ++i) {
        const SniEntry& written = c.Entries[i];
        const Formats::Sni::Entry& entry = sni->Entries()[i];
        // Names come back cut to 12 characters: THIRTEEN_CHAR is expected as THIRTEEN_CHA. The
        // beta reader is also expected to give capitals, so ding becomes DING.
        std::string name = written.Name.substr(0, 12);
        if (c.Beta) {
            for (char& ch : name) {
                // The inner cast is needed because toupper is undefined for negative values other
                // than EOF, and char may be signed.
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
        }
        EXPECT_EQ(entry.Name, name);
        EXPECT_EQ(entry.Flags, written.Flags) << name;
        EXPECT_EQ(entry.Volume, written.Volume) << name;
        // A DataOf of 0 or more is the index of the entry that owns the bytes. BEEP2 has no data
        // of its own and DataOf 0, so it must read back as kBeep.
        const SniEntry& owner = written.DataOf >= 0 ? c.Entries[written.DataOf] : written;
        EXPECT_EQ(sni->GetBytes(entry), owner.Data) << name;
        // The reader looks at 4 bytes whatever the entry's size, so shorter entries are not asked.
        if (owner.Data.size() >= 4) {
            EXPECT_EQ(sni->IsWave(entry), std::equal(owner.Data.begin(), owner.Data.begin() + 4, "RIFF")) << name;
        }
        if (written.DataOf >= 0) {
            // Equal bytes alone would also pass if the data had been written twice; equal offsets
            // show that it is stored once.
            EXPECT_EQ(entry.Offset, sni->Entries()[written.DataOf].Offset) << name;
        }
    }
}

// The two sounds differ in format, length and sample value, so an entry that returned the other
// one's bytes would fail. This matters in RepeatedNames, where only the position tells the entries
// apart.
const Bytes kBeep = Wave(1, 11025, 8, Bytes(40, 0x90));
const Bytes kHum = Wave(2, 22050, 16, Bytes(64, 0x11));

// The closing lambda turns Name into the test's name, so it must be unique in this list and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Archives, SniRoundTrip,
    testing::Values(SniCase{"Empty", false, {}}, SniCase{"EmptyBeta", true, {}},
                    SniCase{"Sounds", false, {{"BEEP", 0, 200, kBeep}, {"HUM", 1, 64, kHum}}},
                    // A looping flag, an empty entry, a name of the full width and a longer one cut.
                    SniCase{"Edges", false,
                            {{"LOOP", 1, 0xFFFF, kBeep}, {"NOTHING", 0, 0, {}}, {"TWELVE_CHARS", 2, 1, {1}},
                             {"THIRTEEN_CHAR", 0, 0, {2, 3}}}},
                    SniCase{"RepeatedNames", false, {{"SAME", 0, 1, kBeep}, {"SAME", 0, 2, kHum}}},
                    // An entry that names an earlier entry's data.
                    SniCase{"SharedData", false, {{"BEEP", 0, 100, kBeep}, {"BEEP2", 1, 50, {}, 0}}},
                    SniCase{"BetaNamesInCapitals", true, {{"ding", 1, 100, kBeep}, {"Drip", 0, 7, kHum}}},
                    // Entries other than sounds: a sprite animation.
                    SniCase{"SpriteEntry", false, {{"SPARK", 0, 0, SpriteEntry({CodedFrame(2, 1, {5, 6})})}}}),
    [](const testing::TestParamInfo<SniCase>& info) { return std::string(info.param.Name); });

// Looks the entry up by name and decodes it, where the SpriteEntry case above compares only raw
// bytes. Both ASSERT lines guard the accesses after them: a null animation or a missing frame 0
// ends the test.
TEST(SniWriterTests, SpriteEntriesReadBackAsAnimations) {
    auto sni = Formats::Sni::Read(std::make_shared<const Formats::ByteVector>(
                                      BuildSni({{"SPARK", 0, 0, SpriteEntry({CodedFrame(2, 1, {5, 6}, 1, -1)})}})),
                                  20);
    auto animation = sni->GetSpriteAnimation("SPARK");
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->FrameCount(), 1u);
    EXPECT_EQ(animation->GetFrame(0).Texture->Pixels, (Bytes{5, 6}));
    EXPECT_EQ(animation->GetFrame(0).OffsetX, 1);
}

// Index 1 exists in the list, yet it is refused because it comes after the entry that refers to
// it. Owners must be listed before the entries that share their data.
TEST(SniWriterTests, SharedDataOfALaterEntryIsRefused) {
    EXPECT_THROW(BuildSni({{"COPY", 0, 0, {}, 1}, {"BEEP", 0, 0, kBeep}}), std::out_of_range);
}

// File is the complete input; the fields after it are what the parser must report.
struct WaveCase {
    const char* Name;
    Bytes File;
    std::uint16_t Channels;
    std::uint32_t SampleRate;
    std::uint16_t BitsPerSample;
    Bytes Samples;
};

class WaveRoundTrip : public testing::TestWithParam<WaveCase> {};

TEST_P(WaveRoundTrip, ParsesTheFormatAndSamples) {
    const WaveCase& c = GetParam();
    auto pcm = Formats::Wave::Parse(c.File);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->Channels, c.Channels);
    EXPECT_EQ(pcm->SampleRate, c.SampleRate);
    EXPECT_EQ(pcm->BitsPerSample, c.BitsPerSample);
    EXPECT_EQ(pcm->Data, c.Samples);
}

// Byte i is i * 5 modulo 256, so byte 52 is 260 - 256 = 4. The values repeat only after 256 bytes,
// which lets a shifted or dropped sample show up in these short buffers.
Bytes Ramp(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 5);
    }
    return bytes;
}

// In OtherChunks the unknown LIST chunk has an odd body of 9 bytes and precedes the format, so the
// reader must skip its padding byte as well to find what follows. NoSamples must still parse,
// giving empty data rather than no result.
INSTANTIATE_TEST_SUITE_P(
    Waves, WaveRoundTrip,
    testing::Values(WaveCase{"Mono8", Wave(1, 11025, 8, Ramp(100)), 1, 11025, 8, Ramp(100)},
                    WaveCase{"Stereo16", Wave(2, 44100, 16, Ramp(64)), 2, 44100, 16, Ramp(64)},
                    WaveCase{"NoSamples", Wave(1, 22050, 16, {}), 1, 22050, 16, {}},
                    // An odd body is padded to an even length; the samples stay as written.
                    WaveCase{"OddData", Wave(1, 8000, 8, Ramp(7)), 1, 8000, 8, Ramp(7)},
                    // Chunks the reader does not know are stepped over.
                    WaveCase{"OtherChunks",
                             WaveWriter().Chunk("LIST", Ramp(9)).Format(1, 11025, 8).Chunk("fact", Ramp(4))
                                 .Chunk("data", Ramp(10)).Take(),
                             1, 11025, 8, Ramp(10)},
                    // A size that overruns the file is clamped to what is there.
                    WaveCase{"OverrunningSize",
                             WaveWriter().Format(1, 11025, 8).Chunk("data", Ramp(12), 1000).Take(), 1, 11025, 8,
                             Ramp(12)}),
    [](const testing::TestParamInfo<WaveCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Authoring
