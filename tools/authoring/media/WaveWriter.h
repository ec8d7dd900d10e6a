#pragma once
// Builds WAV files chunk by chunk from the RIFF layout: a 12-byte RIFF/WAVE header, then chunks
// of a 4-character id, a u32 size and the body padded to an even length.

#include "tools/authoring/io/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Qor::Authoring {

class WaveWriter {
public:
    WaveWriter();

    // A chunk; storedSize replaces the body's length in the size field (for overrunning sizes).
    WaveWriter& Chunk(std::string_view id, const ByteWriter::Bytes& body,
                      std::optional<std::uint32_t> storedSize = std::nullopt);
    // A 16-byte PCM format chunk.
    WaveWriter& Format(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample);

    ByteWriter::Bytes Take();

private:
    ByteWriter m_writer;
};

} // namespace Qor::Authoring
