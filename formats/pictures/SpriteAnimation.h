#pragma once
// A sprite animation: a frame-offset table over run-length coded 8-bit frames with drawing
// offsets. The record's bytes are kept; each frame is decoded on first use and then cached.

#include "formats/pictures/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Qor::Formats {

struct SpriteFrame {
    std::shared_ptr<const Formats::Texture> Texture;
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
};

class SpriteAnimation {
public:
    // Reads the frame count at base; frame offsets count from base.
    static std::shared_ptr<const SpriteAnimation> Create(std::string name, std::shared_ptr<const ByteVector> bytes,
                                                         std::int32_t base);

    const std::string& Name() const { return m_name; }
    std::int32_t Base() const { return m_base; }
    std::uint32_t FrameCount() const { return m_frameCount; }

    // The frame at index (callers keep it below FrameCount), decoded once and then served from the
    // cache; indices whose table entries hold the same offset share one picture. The cache is not
    // synchronised: one thread at a time.
    const SpriteFrame& GetFrame(std::int32_t index) const;

    // Decodes one frame record at position; exposed for readers that hold a bare frame.
    static SpriteFrame DecodeFrame(const std::string& name, ByteSpan data, std::int64_t position);

private:
    std::shared_ptr<const ByteVector> m_bytes;
    std::int32_t m_base = 0;
    // Decoded frames by the offset their table entry holds.
    mutable std::unordered_map<std::uint32_t, SpriteFrame> m_frameCache;
    std::string m_name;
    std::uint32_t m_frameCount = 0;
};

} // namespace Qor::Formats
