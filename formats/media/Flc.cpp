/*
 * Plays an FLC animation by applying the sub-chunks of one frame after another to a persistent
 * picture and palette. FromBytes checks the header and sets up a zeroed picture; each NextFrame
 * call then lets FindFrame advance the scan position to a frame chunk and passes its sub-chunks to
 * ApplyChunk. Delta sub-chunks change parts of the previous picture, so frames must be decoded in
 * file order and there is no way back. Pixel writes are charged to a per-frame budget through
 * Spend, which bounds the work damaged data can cause.
 */
#include "formats/media/Flc.h"

#include "runtime/io/File.h"
#include "formats/data/GameFiles.h"
#include "formats/Positions.h"
#include "runtime/io/BinaryReader.h"

#include <algorithm>
#include <cstring>

namespace Qor::Formats {
namespace {

constexpr std::int64_t HeaderSize = 128;
// A 4-byte size, which counts this header too, and a 2-byte type.
constexpr std::int32_t ChunkHeader = 6;
constexpr std::int32_t FrameHeader = 16;
// Pixel writes one frame may make: this many passes over the whole picture (its clears), plus
// this many per byte of its sub-chunks; no run or delta packet writes more per byte of its data.
constexpr std::int64_t MaxWholeFramePasses = 4;
// The densest packet is a word delta run: 4 bytes (skip, count, low, high) with count -128 write
// 256 pixels, which is 64 per byte.
constexpr std::int64_t MaxPixelsPerByte = 64;

enum SubChunk : std::int32_t {
    Colour256 = 4,
    WordDeltaChunk = 7,
    Colour64 = 11,
    ByteDeltaChunk = 12,
    Black = 13,
    ByteRunChunk = 15,
    Literal = 16,
};

// Chunk sizes below 7 count as 6 so that a damaged size cannot stall the scan.
std::int64_t ChunkStep(std::uint32_t size) {
    return size < 7 ? ChunkHeader : static_cast<std::int64_t>(size);
}

// File positions beyond the 32-bit range are pinned to its end, where every read fails.
std::int32_t Index(std::int64_t position) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, INT32_MIN, INT32_MAX));
}

[[noreturn]] void ThrowDestinationTooShort() {
    throw std::out_of_range(Messages::DestinationTooShort);
}

} // namespace

std::shared_ptr<Flc> Flc::Open(const std::string& path) {
    return FromBytes(File::ReadAllBytes(path));
}

std::shared_ptr<Flc> Flc::FromBytes(ByteVector bytes) {
    if (static_cast<std::int64_t>(bytes.size()) < HeaderSize ||
        Bytes::UInt16At(bytes, 4) != GameFiles::FlcMagic) {
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. From here on the bytes are read
    // through the member, since the parameter has been moved from.
    std::shared_ptr<Flc> flc(new Flc(std::move(bytes)));
    const ByteSpan data(flc->m_bytes);
    flc->m_frameCount = Bytes::UInt16At(data, 6);
    flc->m_width = Bytes::UInt16At(data, 8);
    flc->m_height = Bytes::UInt16At(data, 10);
    flc->m_speed = Bytes::UInt32At(data, 16);
    const std::uint32_t first = Bytes::UInt32At(data, 80);
    // A stored first-frame offset of 0 means that the chunks follow the header directly.
    flc->m_scan = first == 0 ? HeaderSize : static_cast<std::int64_t>(first);
    Positions::CheckPictureSize(std::int64_t{flc->m_width} * flc->m_height);
    // The zeroed picture matches the initial m_frameClear of true; the two must stay in step.
    flc->m_frame.assign(static_cast<std::size_t>(flc->m_width) * static_cast<std::size_t>(flc->m_height), 0);
    return flc;
}

// Returns the start of the next frame chunk and leaves m_scan behind it. A frame at 128 with size
// 500 gives frame 128 and m_scan 628. Chunks of other types are stepped over.
bool Flc::FindFrame(std::int64_t& frame) {
    const auto size = static_cast<std::int64_t>(m_bytes.size());
    while (true) {
        if (size - m_scan < ChunkHeader) {
            return false;
        }
        const std::uint32_t chunkSize = Bytes::UInt32At(m_bytes, Index(m_scan));
        const std::uint16_t type = Bytes::UInt16At(m_bytes, Index(m_scan + 4));
        frame = m_scan;
        // Moved on before the type is tested, so that skipped chunks and returned frames both
        // advance the scan.
        m_scan += ChunkStep(chunkSize);
        if (type == GameFiles::FlcFrameChunk) {
            return true;
        }
    }
}

bool Flc::NextFrame() {
    if (m_framesDecoded >= m_frameCount) {
        return false;
    }
    std::int64_t frame = 0;
    if (!FindFrame(frame)) {
        return false;
    }
    const std::int32_t count = Bytes::UInt16At(m_bytes, Index(frame + 6));
    const auto fileSize = static_cast<std::int64_t>(m_bytes.size());
    const auto pixels = static_cast<std::int64_t>(m_frame.size());
    m_frameWork = 0;
    std::int64_t sub = frame + FrameHeader;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t size = Bytes::UInt32At(m_bytes, Index(sub));
        const std::int32_t type = Bytes::UInt16At(m_bytes, Index(sub + 4));
        // Bytes from the frame's start to the end of this sub-chunk, cut at the end of the file so
        // that an inflated size cannot buy a larger budget. The limit grows with the sub-chunks
        // while m_frameWork keeps adding up. For 64000 pixels and 1000 bytes spanned it is 4 *
        // 64000 + 64 * 1000 = 320000.
        const std::int64_t spanned = std::min(sub + ChunkStep(size), fileSize) - frame;
        m_frameWorkLimit = MaxWholeFramePasses * pixels + MaxPixelsPerByte * spanned;
        ApplyChunk(type, Index(sub + ChunkHeader));
        // Advances by the declared size, whatever number of bytes the decoder consumed. This also
        // steps over unknown types.
        sub += ChunkStep(size);
    }
    ++m_framesDecoded;
    return true;
}

void Flc::ApplyChunk(std::int32_t type, std::int32_t data) {
    switch (type) {
    case Colour256: ColourPackets(data, 1); break;
    // These components run from 0 to 63, so they are scaled by 4 and the brightest becomes 252.
    case Colour64: ColourPackets(data, 4); break;
    case WordDeltaChunk: WordDelta(data); break;
    case ByteDeltaChunk: ByteDelta(data); break;
    case Black: Clear(); break;
    case ByteRunChunk: ByteRuns(data); break;
    case Literal: CopyWhole(data); break;
    default: break;
    }
}

// Called before the pixels are written, so a frame over its budget throws without making that
// write. A write of zero pixels keeps the known-clear state.
void Flc::Spend(std::int64_t pixels) {
    m_frameWork += pixels;
    if (m_frameWork > m_frameWorkLimit) {
        ThrowOutOfRange();
    }
    m_frameClear = m_frameClear && pixels == 0;
}

void Flc::Clear() {
    if (m_frameClear) {
        return;
    }
    Spend(static_cast<std::int64_t>(m_frame.size()));
    std::fill(m_frame.begin(), m_frame.end(), std::uint8_t{0});
    // Must follow Spend, which has just reset the flag.
    m_frameClear = true;
}

// Checks source, target and budget in that order before touching the picture. The target is 64-bit
// because delta lines and skips can lead far outside the picture.
void Flc::CopyTo(std::int64_t target, std::int32_t source, std::int32_t count) {
    Bytes::Check(m_bytes, source, count);
    if (target < 0 || target + count > static_cast<std::int64_t>(m_frame.size())) {
        ThrowDestinationTooShort();
    }
    Spend(count);
    if (count > 0) {
        std::memcpy(m_frame.data() + target, m_bytes.data() + source, static_cast<std::size_t>(count));
    }
}

void Flc::FillAt(std::int64_t target, std::uint8_t value, std::int32_t count) {
    if (target < 0 || target + count > static_cast<std::int64_t>(m_frame.size())) {
        ThrowOutOfRange();
    }
    Spend(count);
    std::fill_n(m_frame.begin() + target, count, value);
}

void Flc::ColourPackets(std::int32_t data, std::int32_t scale) {
    BinaryReader reader(m_bytes, data);
    const std::int32_t packets = reader.ReadUInt16();
    std::int32_t index = 0;
    for (std::int32_t p = 0; p < packets; ++p) {
        const std::int32_t skip = reader.ReadByte();
        std::int32_t count = reader.ReadByte();
        // A count byte of 0 stands for the full 256 entries, which do not fit in a byte.
        if (count == 0) {
            count = 256;
        }
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t entry = index + skip + k;
            for (std::int32_t c = 0; c < 3; ++c) {
                const std::int32_t value = std::min(scale * reader.ReadByte(), 255);
                // Entries past 255 are still read, to keep the reader in step, but are dropped.
                if (entry < 256) {
                    m_palette[static_cast<std::size_t>(entry * 3 + c)] = static_cast<std::uint8_t>(value);
                }
            }
        }
        // Skips are relative to the end of the previous packet: skip 10 with count 5 sets entries
        // 10 to 14, and a following skip of 2 starts at 17.
        index += skip + count;
    }
}

void Flc::ByteRuns(std::int32_t data) {
    BinaryReader reader(m_bytes, data);
    for (std::int32_t y = 0; y < m_height; ++y) {
        // The byte at the start of a line is ignored; the line ends when its pixels reach the
        // width.
        reader.Skip(1);
        const std::int64_t line = std::int64_t{y} * m_width;
        std::int32_t x = 0;
        while (x < m_width) {
            const auto n = static_cast<std::int8_t>(reader.ReadByte());
            // Negative counts copy literal bytes and the others repeat one byte, the reverse of
            // the delta chunks. A byte 0xFE is -2 and copies two pixels.
            if (n < 0) {
                CopyTo(line + x, reader.Position(), -n);
                reader.Skip(-n);
                x += -n;
            } else {
                FillAt(line + x, reader.ReadByte(), n);
                x += n;
            }
        }
    }
}

void Flc::ByteDelta(std::int32_t data) {
    BinaryReader reader(m_bytes, data);
    const std::int32_t firstLine = reader.ReadUInt16();
    const std::int32_t lines = reader.ReadUInt16();
    for (std::int32_t k = 0; k < lines; ++k) {
        // Lines count from firstLine, and those not covered keep the previous frame's pixels.
        const std::int64_t line = std::int64_t{firstLine + k} * m_width;
        const std::int32_t packets = reader.ReadByte();
        std::int64_t x = 0;
        for (std::int32_t p = 0; p < packets; ++p) {
            x += reader.ReadByte();
            const auto n = static_cast<std::int8_t>(reader.ReadByte());
            if (n > 0) {
                CopyTo(line + x, reader.Position(), n);
                reader.Skip(n);
                x += n;
            } else {
                FillAt(line + x, reader.ReadByte(), -n);
                x += -n;
            }
        }
    }
}

void Flc::WordDelta(std::int32_t data) {
    BinaryReader reader(m_bytes, data);
    const std::int32_t entries = reader.ReadUInt16();
    const auto frameSize = static_cast<std::int64_t>(m_frame.size());
    std::int64_t y = 0;
    for (std::int32_t e = 0; e < entries; ++e) {
        std::uint16_t word = reader.ReadUInt16();
        // Words with the top bit set are prefixes to a line and do not count as entries. With both
        // top bits set the word is a negative line skip: 0xFFFE is -2 and moves y down by 2. With
        // the top bit alone, the low byte is the line's last pixel. The first word with the top
        // bit clear is the packet count.
        while ((word & 0x8000) != 0) {
            if ((word & 0xC000) == 0xC000) {
                y -= static_cast<std::int16_t>(word);
            } else {
                // For width 320 and y 2 this is 320 * 3 - 1 = 959, the right end of the third
                // line.
                const std::int64_t last = m_width * (y + 1) - 1;
                if (last < 0 || last >= frameSize) {
                    ThrowOutOfRange();
                }
                // Charged here because this pixel is written without CopyTo or FillAt.
                Spend(1);
                m_frame[static_cast<std::size_t>(last)] = static_cast<std::uint8_t>(word & 0xFF);
            }
            word = reader.ReadUInt16();
        }
        const std::int32_t packets = word;
        const std::int64_t line = y * m_width;
        std::int64_t x = 0;
        for (std::int32_t p = 0; p < packets; ++p) {
            x += reader.ReadByte();
            const auto n = static_cast<std::int8_t>(reader.ReadByte());
            if (n > 0) {
                // Counts are in words of two pixels, so n = 3 copies 6 bytes.
                CopyTo(line + x, reader.Position(), 2 * n);
                reader.Skip(2 * n);
                x += 2 * n;
            } else {
                const std::uint8_t low = reader.ReadByte();
                const std::uint8_t high = reader.ReadByte();
                for (std::int32_t r = 0; r < -n; ++r) {
                    FillAt(line + x, low, 1);
                    FillAt(line + x + 1, high, 1);
                    x += 2;
                }
            }
        }
        ++y;
    }
}

void Flc::CopyWhole(std::int32_t data) {
    // A literal picture is stored without row padding, so one copy of width * height bytes covers
    // it.
    CopyTo(0, data, static_cast<std::int32_t>(m_frame.size()));
}

} // namespace Qor::Formats
