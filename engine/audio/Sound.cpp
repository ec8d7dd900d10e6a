/*
 * Turns raw PCM bytes into float samples from -1 to just under 1, and counts frames from the
 * samples held.
 */
#include "engine/audio/Sound.h"

namespace Qor::Engine::Audio {
namespace {

constexpr std::int32_t ByteSampleBits = 8;
constexpr float ByteSampleCentre = 128.0f;
constexpr float ByteSampleScale = 128.0f;
constexpr float WordSampleScale = 32768.0f;

std::vector<float> FromBytes(std::span<const std::uint8_t> pcm) {
    std::vector<float> samples(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Byte 0 becomes -1, 128 becomes 0 and 255 becomes 0.9921875.
        samples[i] = (static_cast<float>(pcm[i]) - ByteSampleCentre) / ByteSampleScale;
    }
    return samples;
}

std::vector<float> FromWords(std::span<const std::uint8_t> pcm) {
    std::vector<float> samples(pcm.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The narrowing to 16 bits makes the top bit the sign: bytes 0x00 0x80 join to 0x8000,
        // which is -32768 and so -1.
        const auto word = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
        samples[i] = static_cast<float>(word) / WordSampleScale;
    }
    return samples;
}

} // namespace

std::int64_t Sound::FrameCount() const {
    if (Channels < 1) {
        return 0;
    }
    // An incomplete last frame is not counted: 5 samples in 2 channels make 2 frames.
    return static_cast<std::int64_t>(Samples.size()) / Channels;
}

std::shared_ptr<Sound> Sound::FromPcm(std::span<const std::uint8_t> pcm, std::int32_t channels, std::int32_t rate,
                                      std::int32_t bitsPerSample, std::int32_t loop) {
    auto sound = std::make_shared<Sound>();
    sound->Samples = bitsPerSample == ByteSampleBits ? FromBytes(pcm) : FromWords(pcm);
    sound->Channels = channels;
    sound->Rate = rate;
    sound->Loop = loop;
    return sound;
}

} // namespace Qor::Engine::Audio
