#include "engine/audio/Sound.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::Engine::Audio {
namespace {

struct PcmCase {
    std::vector<std::uint8_t> Bytes;
    std::int32_t Bits;
    std::vector<float> Expected;
};

TEST(SoundTests, FromPcmConvertsEightBitAndSixteenBitSamples) {
    const std::vector<PcmCase> cases = {
        {{0, 128, 255, 64}, 8, {-1.0f, 0.0f, 127.0f / 128.0f, -0.5f}},
        {{0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF}, 16, {-1.0f, 32767.0f / 32768.0f, 0.0f, -1.0f / 32768.0f}},
        // An odd last byte is dropped; any width other than 8 reads 16-bit pairs.
        {{0x00, 0x40, 0x12}, 16, {0.5f}},
        {{0x00, 0x40, 0x00, 0xC0}, 24, {0.5f, -0.5f}},
        {{0x7F}, 16, {}},
        {{}, 8, {}},
    };
    for (const PcmCase& c : cases) {
        const auto sound = Sound::FromPcm(c.Bytes, 2, 11025, c.Bits, 1);
        EXPECT_EQ(sound->Samples, c.Expected) << "bits " << c.Bits << ", " << c.Bytes.size() << " bytes";
        EXPECT_EQ(sound->Channels, 2);
        EXPECT_EQ(sound->Rate, 11025);
        EXPECT_EQ(sound->Loop, 1);
    }
}

TEST(SoundTests, FromPcmStoresFormatFieldsUnchangedAndCountsFrames) {
    const auto sound = Sound::FromPcm(std::vector<std::uint8_t>(7, 128), 3, -5, 8, 7);
    EXPECT_EQ(sound->Channels, 3);
    EXPECT_EQ(sound->Rate, -5);
    EXPECT_EQ(sound->Loop, 7);
    EXPECT_EQ(sound->FrameCount(), 2);
    // A channel count below 1 (from a damaged file) has no frames rather than a division by zero.
    EXPECT_EQ(Sound::FromPcm(std::vector<std::uint8_t>(4, 128), 0, 22050, 8, 0)->FrameCount(), 0);
    EXPECT_EQ(Sound::FromPcm(std::vector<std::uint8_t>(4, 128), -2, 22050, 8, 0)->FrameCount(), 0);
}

} // namespace
} // namespace Qor::Engine::Audio
