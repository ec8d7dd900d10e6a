/*
 * Builds a WAV file in one buffer: the constructor writes the RIFF header with a size of 0, chunks
 * follow in call order, and Take, called last, fills in that size.
 */
#include "tools/authoring/media/WaveWriter.h"

namespace Qor::Authoring {

WaveWriter::WaveWriter() {
    m_writer.Text("RIFF").U32(0).Text("WAVE");
}

WaveWriter& WaveWriter::Chunk(std::string_view id, const ByteWriter::Bytes& body,
                              std::optional<std::uint32_t> storedSize) {
    m_writer.Name(id, 4).U32(storedSize.value_or(static_cast<std::uint32_t>(body.size()))).Append(body);
    // The pad byte isn't counted in the chunk's size field.
    if (body.size() % 2 != 0) {
        m_writer.U8(0);
    }
    return *this;
}

WaveWriter& WaveWriter::Format(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample) {
    // Two channels of 16 bits give 4 bytes, so 22050 Hz makes 88200 bytes per second.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    ByteWriter body;
    body.U16(1).U16(channels).U32(sampleRate).U32(sampleRate * blockAlign).U16(blockAlign).U16(bitsPerSample);
    return Chunk("fmt ", body.Take());
}

ByteWriter::Bytes WaveWriter::Take() {
    m_writer.Patch32(4, static_cast<std::int32_t>(m_writer.Size() - 8));
    return m_writer.Take();
}

} // namespace Qor::Authoring
