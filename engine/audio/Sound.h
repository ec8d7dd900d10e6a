#pragma once
// A decoded sound: interleaved float samples at their own rate, mono or stereo, played once or
// looped. Held by shared pointer and never changed after it is made.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Qor::Engine::Audio {

struct Sound {
    std::vector<float> Samples;
    std::int32_t Channels = 1;
    std::int32_t Rate = 0;
    std::int32_t Loop = 0;

    // Samples per channel; 0 for a channel count below 1.
    std::int64_t FrameCount() const;

    // Converts PCM bytes: 8-bit samples are unsigned around 128, anything else is read as
    // little-endian signed 16-bit pairs (an odd last byte is dropped). Channels, rate and loop are
    // stored as given.
    static std::shared_ptr<Sound> FromPcm(std::span<const std::uint8_t> pcm, std::int32_t channels,
                                          std::int32_t rate, std::int32_t bitsPerSample, std::int32_t loop);
};

} // namespace Qor::Engine::Audio
