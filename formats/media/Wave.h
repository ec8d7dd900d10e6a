#pragma once
// Takes a WAV file apart into its PCM format and sample bytes.

#include "runtime/io/Bytes.h"

#include <cstdint>
#include <optional>

namespace Qor::Formats {

class Wave {
public:
    struct Pcm {
        std::uint16_t Channels = 0;
        std::uint32_t SampleRate = 0;
        std::uint16_t BitsPerSample = 0;
        ByteVector Data;
    };

    // Walks the RIFF chunks from position 12 on; the last "fmt " and "data" chunks win.
    // Chunk sizes that run past the data are clamped. Nothing when the data is shorter than
    // 20 bytes or lacks either chunk; a format chunk shorter than 16 bytes is out of range.
    static std::optional<Pcm> Parse(ByteSpan data);
};

} // namespace Qor::Formats
