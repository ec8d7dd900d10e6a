/*
 * Expands run-length coded sprite frames out of a buffer the animation shares. Create reads no
 * more than the frame count; GetFrame follows the offset table to a frame and decodes it if its
 * offset is new to the cache. DecodeFrame checks the header and the picture size before it
 * allocates, then DecodeRows fills in the pixels. Table and frame positions are both relative to
 * m_base.
 */
#include "formats/pictures/SpriteAnimation.h"

#include "formats/Positions.h"

#include <cstring>
#include <stdexcept>

namespace Qor::Formats {
namespace {

constexpr std::uint8_t FirstEndOfRow = 254;
constexpr std::uint8_t FirstFill = 128;
// Fill lengths start at 4, for control 128, and end at 253 - 124 = 129.
constexpr std::int32_t FillBias = 124;
constexpr std::int64_t FrameHeaderSize = 8;

std::uint8_t ControlAt(ByteSpan data, std::int64_t position) {
    return data[static_cast<std::size_t>(Positions::Checked(data, position, 1))];
}

// Decodes the coded rows from position into pixels of width x height; returns nothing, throws on
// a run past the picture or a read past the data.
void DecodeRows(ByteSpan data, std::int64_t position, std::int32_t width, std::int32_t height,
                ByteVector& pixels) {
    auto total = static_cast<std::int64_t>(pixels.size());
    for (std::int32_t row = 0; row < height; ++row) {
        // Each row restarts at its own first pixel, wherever the last one stopped. Pixels that no
        // run reaches stay zero, as DecodeFrame allocated them.
        std::int64_t d = std::int64_t{width} * row;
        for (;;) {
            std::uint8_t control = ControlAt(data, position);
            if (control >= FirstEndOfRow) {
                position += 1;
                break;
            }
            if (control >= FirstFill) {
                std::int64_t n = control - FillBias;
                // The limit is the whole picture, not the row, so a run may cross into the next
                // row, whose own runs then write over it.
                if (d + n > total) {
                    ThrowOutOfRange();
                }
                std::memset(pixels.data() + d, ControlAt(data, position + 1), static_cast<std::size_t>(n));
                position += 2;
                d += n;
            } else {
                // Controls 0 to 127 copy 1 to 128 literal bytes.
                std::int64_t n = control + 1;
                std::int32_t from = Positions::Checked(data, position + 1, n);
                if (d + n > total) {
                    throw std::out_of_range(Messages::DestinationTooShort);
                }
                std::memcpy(pixels.data() + d, data.data() + from, static_cast<std::size_t>(n));
                // The extra 1 steps over the control byte.
                position += n + 1;
                d += n;
            }
        }
    }
}

} // namespace

std::shared_ptr<const SpriteAnimation> SpriteAnimation::Create(std::string name,
                                                               std::shared_ptr<const ByteVector> bytes,
                                                               std::int32_t base) {
    auto animation = std::make_shared<SpriteAnimation>();
    // Has to precede the move below, which empties bytes.
    animation->m_frameCount = Bytes::UInt32At(*bytes, base);
    animation->m_bytes = std::move(bytes);
    animation->m_base = base;
    animation->m_name = std::move(name);
    return animation;
}

SpriteFrame SpriteAnimation::DecodeFrame(const std::string& name, ByteSpan data, std::int64_t position) {
    std::int32_t header = Positions::Checked(data, position, FrameHeaderSize);
    std::int32_t width = Bytes::UInt16At(data, header);
    std::int32_t height = Bytes::UInt16At(data, header + 2);
    // Two 16-bit sides can multiply to more than 32 bits hold, hence the 64-bit product.
    std::int64_t size = std::int64_t{width} * height;
    Positions::CheckPictureSize(size);
    // Every row ends with at least its end byte, so fewer bytes than rows cannot decode.
    Positions::Checked(data, position + FrameHeaderSize, height);
    ByteVector pixels(static_cast<std::size_t>(size), 0);
    DecodeRows(data, position + FrameHeaderSize, width, height, pixels);
    auto texture = std::make_shared<Texture>();
    texture->Name = name;
    texture->Width = width;
    texture->Height = height;
    texture->Pixels = std::move(pixels);
    return {std::move(texture), Bytes::Int16At(data, header + 4), Bytes::Int16At(data, header + 6)};
}

const SpriteFrame& SpriteAnimation::GetFrame(std::int32_t index) const {
    ByteSpan data(*m_bytes);
    // The table follows the 4-byte count: with base 100, index 3 is read at 100 + 4 + 12 = 116.
    std::int64_t table = std::int64_t{m_base} + 4 + 4 * std::int64_t{index};
    std::uint32_t offset = Bytes::UInt32At(data, Positions::Checked(data, table, 4));
    auto cached = m_frameCache.find(offset);
    if (cached == m_frameCache.end()) {
        // A decode that throws stores nothing. References into an unordered_map survive later
        // insertions, so a returned frame stays valid as long as the animation does.
        cached = m_frameCache.emplace(offset, DecodeFrame(m_name, data, std::int64_t{m_base} + offset)).first;
    }
    return cached->second;
}

} // namespace Qor::Formats
