#pragma once
// Decodes FLC animations (the FLIC variant with magic 0xAF12) frame by frame into one frame
// buffer and one palette that persist from frame to frame.

#include "runtime/io/Bytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Qor::Formats {

class Flc {
public:
    // Reads the file whole. Empty when it is shorter than 128 bytes or its magic is wrong; a
    // missing file throws FileNotFoundException; a frame above the picture limit is out of range.
    static std::shared_ptr<Flc> Open(const std::string& path);
    // The same over bytes already in memory.
    static std::shared_ptr<Flc> FromBytes(ByteVector bytes);

    // Decodes the next frame in place; false when all frames are done or no frame chunk is left
    // (the buffer and palette keep the last frame). Damaged data throws std::out_of_range, and so
    // does a frame that writes more pixels than a few passes over the picture plus a bound per
    // byte of its sub-chunks. A black sub-chunk on a picture that is all 0 already costs nothing.
    bool NextFrame();

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    ByteSpan Frame() const { return m_frame; }
    // 256 entries of red, green, blue.
    ByteSpan PaletteRgb() const { return m_palette; }
    std::int32_t FrameCount() const { return m_frameCount; }
    std::uint32_t Speed() const { return m_speed; }
    std::int32_t FramesDecoded() const { return m_framesDecoded; }

private:
    explicit Flc(ByteVector bytes) : m_bytes(std::move(bytes)) {}

    bool FindFrame(std::int64_t& frame);
    void ApplyChunk(std::int32_t type, std::int32_t data);
    void ColourPackets(std::int32_t data, std::int32_t scale);
    void ByteRuns(std::int32_t data);
    void ByteDelta(std::int32_t data);
    void WordDelta(std::int32_t data);
    void CopyWhole(std::int32_t data);

    // Counts pixel writes against the frame's bound; any write leaves the picture not known clear.
    void Spend(std::int64_t pixels);
    // Sets every pixel to 0 unless the picture is known to be all 0 already.
    void Clear();
    // Frame-buffer writes, checked against the buffer with the messages of the format.
    void CopyTo(std::int64_t target, std::int32_t source, std::int32_t count);
    void FillAt(std::int64_t target, std::uint8_t value, std::int32_t count);

    ByteVector m_bytes;
    ByteVector m_frame;
    std::array<std::uint8_t, 768> m_palette{};
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_frameCount = 0;
    std::uint32_t m_speed = 0;
    std::int64_t m_scan = 0;
    std::int32_t m_framesDecoded = 0;
    std::int64_t m_frameWork = 0;
    std::int64_t m_frameWorkLimit = 0;
    bool m_frameClear = true;
};

} // namespace Qor::Formats
