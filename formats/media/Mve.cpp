/*
 * Plays a movie held whole in memory, one shown frame per NextFrame call. A call walks chunks from
 * m_position, and RunOpcode passes their opcodes to handlers that update the settings, the
 * palette, this call's sound or the two frame buffers. Video data needs a set-up first, which
 * sizes the buffers, and a decoding map, which gives DecodeVideo the mode of each block. Pixel
 * work and sound are bounded by counters that NextFrame restarts.
 */
#include "formats/media/Mve.h"

#include "runtime/io/File.h"
#include "formats/data/GameFiles.h"
#include "formats/media/MveBlocks.h"
#include "formats/Positions.h"

#include <algorithm>
#include <utility>

namespace Qor::Formats {
namespace {

// Also the least size accepted: a file of exactly 26 bytes with the signature opens, and its first
// NextFrame returns false.
constexpr std::int32_t FirstChunk = 26;
constexpr std::int32_t HeaderSize = 4;
constexpr std::int32_t VideoDataStart = 14;
constexpr std::int32_t SoundDataStart = 6;
constexpr std::int32_t BlockSide = 8;
// Largest frame width or height accepted from a video set-up.
constexpr std::int32_t MaxSide = 8192;
// Pixel work one NextFrame call may do (8 x 8 blocks drawn, both buffers cleared by a video
// set-up): this many passes over the largest frame of the call, plus this many pixels per byte
// read, the most any block mode draws from its data.
constexpr std::int64_t MaxWholeFramePasses = 4;
constexpr std::int64_t BlockPixels = BlockSide * BlockSide;
constexpr std::int64_t MaxPixelsPerByte = BlockPixels;
// Sound one NextFrame call may gather: one stereo frame per byte read, more than any coding
// packs into a byte, plus this many seconds of silence at the file's sample rate.
constexpr std::int64_t MaxSilenceSeconds = 4;

enum Opcode : std::int32_t {
    EndOfStream = 0,
    FrameTiming = 2,
    AudioSetUp = 3,
    VideoSetUp = 5,
    ShowFrame = 7,
    SoundData = 8,
    SoundSilence = 9,
    PaletteData = 12,
    DecodingMap = 15,
    VideoData = 17,
};

enum AudioFlag : std::uint16_t {
    Stereo = 1,
    SixteenBit = 2,
    Compressed = 4,
};

// Steps of the compressed sound: entries 0 to 127 as stored, 128 is 1, and the upper half
// mirrors the lower one negated.
constexpr std::int16_t LowerDeltas[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    47, 51, 56, 61, 66, 72, 79, 86, 94, 102, 112, 122, 133, 145, 158, 173, 189, 206, 225, 245,
    267, 292, 318, 348, 379, 414, 452, 493, 538, 587, 640, 699, 763, 832, 908, 991, 1081, 1180,
    1288, 1405, 1534, 1673, 1826, 1993, 2175, 2373, 2590, 2826, 3084, 3365, 3672, 4008, 4373,
    4772, 5208, 5683, 6202, 6767, 7385, 8059, 8794, 9597, 10472, 11428, 12471, 13609, 14851,
    16206, 17685, 19298, 21060, 22981, 25078, 27367, 29864, 32589, -29973, -26728, -23186,
    -19322, -15105, -10503, -5481, -1,
};
static_assert(std::size(LowerDeltas) == 128);

constexpr std::array<std::int32_t, 256> MakeDeltas() {
    std::array<std::int32_t, 256> table{};
    for (std::size_t i = 0; i < 128; ++i) {
        table[i] = LowerDeltas[i];
    }
    table[128] = 1;
    // Starts at 1 because entry 0 has no mirror, and stops before 128, which would mirror onto
    // itself. Byte 255 gives -1 and byte 212 gives -47, the negative of entry 44.
    for (std::size_t i = 1; i < 128; ++i) {
        table[256 - i] = -table[i];
    }
    return table;
}
constexpr std::array<std::int32_t, 256> Deltas = MakeDeltas();

// Widens a 6-bit component to 8 bits by repeating its top two bits at the bottom, so 63 becomes
// 252 + 3 = 255 and 32 becomes 128 + 2 = 130. Bits above the sixth are dropped.
std::uint8_t ExpandComponent(std::uint8_t c) {
    return static_cast<std::uint8_t>(((c << 2) | ((c >> 4) & 3)) & 255);
}

} // namespace

std::shared_ptr<Mve> Mve::Open(const std::string& path) {
    return FromBytes(File::ReadAllBytes(path));
}

std::shared_ptr<Mve> Mve::FromBytes(ByteVector bytes) {
    const std::string signature =
        std::string(GameFiles::MveSignatureText) + static_cast<char>(GameFiles::MveSignatureEnd);
    if (bytes.size() < static_cast<std::size_t>(FirstChunk) ||
        Bytes::StringAt(bytes, 0, static_cast<std::int32_t>(signature.size())) != signature) {
        return nullptr;
    }
    std::shared_ptr<Mve> mve(new Mve(std::move(bytes)));
    mve->m_position = FirstChunk;
    return mve;
}

bool Mve::NextFrame() {
    m_samples.clear();
    m_shown = false;
    if (m_ended) {
        return false;
    }
    const auto size = static_cast<std::int64_t>(static_cast<std::int32_t>(m_bytes.size()));
    m_callStart = m_position;
    m_readEnd = m_position;
    m_work = 0;
    m_largestFrame = std::int64_t{m_width} * m_height;
    while (true) {
        // Tested between chunks, so the chunk that showed a frame has run to its end, and two
        // ShowFrame opcodes in one chunk count as one frame.
        if (m_shown) {
            ++m_frameCount;
            return true;
        }
        // m_position stays where it is, so later calls return false as well.
        if (size - m_position < HeaderSize) {
            return false;
        }
        const std::int64_t chunkEnd = std::int64_t{m_position} + HeaderSize + Bytes::UInt16At(m_bytes, m_position);
        std::int64_t position = std::int64_t{m_position} + HeaderSize;
        // The chunk's length alone decides where the next chunk starts. With a chunk at 26 of
        // length 20, opcodes start at 30 and the next chunk at 50; fewer than 4 bytes left over
        // are skipped, and an opcode running past 50 does not move it.
        while (position + HeaderSize <= chunkEnd) {
            const auto at = static_cast<std::int32_t>(position);
            const std::int32_t length = Bytes::UInt16At(m_bytes, at);
            const std::int32_t type = Bytes::ByteAt(m_bytes, at + 2);
            const std::int32_t version = Bytes::ByteAt(m_bytes, at + 3);
            // Must be set before the opcode runs, since both bounds grow with the bytes read.
            // Capping it at the file size keeps an overstated length from raising them.
            m_readEnd = std::min(position + HeaderSize + length, size);
            RunOpcode(type, version, at + HeaderSize, length);
            // Only marks the end: opcodes left in this chunk still run, and a frame shown in it is
            // still reported.
            if (type == EndOfStream) {
                m_ended = true;
            }
            position += HeaderSize + length;
        }
        m_position = static_cast<std::int32_t>(chunkEnd);
        if (m_ended) {
            if (m_shown) {
                ++m_frameCount;
                return true;
            }
            return false;
        }
    }
}

void Mve::RunOpcode(std::int32_t type, std::int32_t version, std::int32_t data, std::int32_t length) {
    switch (type) {
    case FrameTiming:
        m_frameTime = static_cast<std::int32_t>(Bytes::UInt32At(m_bytes, data) * Bytes::UInt16At(m_bytes, data + 4));
        break;
    case AudioSetUp: SetUpAudio(version, data); break;
    case VideoSetUp: SetUpVideo(data); break;
    case ShowFrame:
        // The finished picture becomes the shown one, and the next frame is drawn over the picture
        // shown before it. Blocks that a frame leaves alone therefore keep pixels from two frames
        // back.
        std::swap(m_currentFrame, m_shownFrame);
        m_shown = true;
        break;
    case SoundData:
        // Sound is taken only when bit 0 of the mask at data + 2 is set.
        if (Bytes::UInt16At(m_bytes, data + 2) & 1) {
            DecodeSound(data, length);
        }
        break;
    case SoundSilence: AppendSilence(data); break;
    case PaletteData: SetPalette(data); break;
    // Kept until the next map arrives, so it has to come before the video data it describes.
    case DecodingMap: m_map = Bytes::Slice(m_bytes, data, length); break;
    case VideoData: DecodeVideo(data, length); break;
    default: break;
    }
}

void Mve::SetUpAudio(std::int32_t version, std::int32_t data) {
    std::uint16_t flags = Bytes::UInt16At(m_bytes, data + 2);
    const std::int32_t rate = Bytes::UInt16At(m_bytes, data + 4);
    // Version 0 set-ups never select compressed sound, whatever their flags say.
    if (version == 0) {
        flags = static_cast<std::uint16_t>(flags & ~Compressed);
    }
    m_audioFlags = flags;
    m_sampleRate = rate;
    m_channels = 1 + (flags & Stereo);
}

// Sizes are stored in blocks, so 80 by 60 means 640 x 480. The checks come before the members
// change, so a rejected set-up leaves the old size and buffers in place.
void Mve::SetUpVideo(std::int32_t data) {
    const std::int32_t width = Bytes::UInt16At(m_bytes, data) * BlockSide;
    const std::int32_t height = Bytes::UInt16At(m_bytes, data + 2) * BlockSide;
    if (width > MaxSide || height > MaxSide) {
        ThrowOutOfRange();
    }
    Positions::CheckPictureSize(std::int64_t{width} * height);
    // Raised before the work is counted, so that clearing two larger buffers is measured against
    // the new frame size, not the old one.
    m_largestFrame = std::max(m_largestFrame, std::int64_t{width} * height);
    SpendWork(2 * std::int64_t{width} * height);
    m_width = width;
    m_height = height;
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_currentFrame.assign(pixels, 0);
    m_shownFrame.assign(pixels, 0);
}

void Mve::SetPalette(std::int32_t data) {
    const std::int32_t first = Bytes::UInt16At(m_bytes, data);
    const std::int32_t count = Bytes::UInt16At(m_bytes, data + 2);
    // The loop below indexes the bytes directly, so all count entries must be present, even those
    // past 255 that it drops: first 250 with count 10 stores six.
    Bytes::Check(m_bytes, data + 4, std::int64_t{count} * 3);
    for (std::int32_t i = 0; i < count && first + i < 256; ++i) {
        for (std::int32_t c = 0; c < 3; ++c) {
            const std::uint8_t value = m_bytes[static_cast<std::size_t>(data + 4 + 3 * i + c)];
            m_palette[static_cast<std::size_t>(3 * (first + i) + c)] = ExpandComponent(value);
        }
    }
}

void Mve::DecodeSound(std::int32_t data, std::int32_t length) {
    const std::int32_t start = data + SoundDataStart;
    const std::int32_t end = data + length;
    if (end > start) {
        Bytes::Check(m_bytes, start, end - start);
    }
    std::vector<std::int32_t> values;
    if (m_audioFlags & Compressed) {
        // The word at data + 4 is the decoded size in bytes, two per value: 1472 allows 736
        // values, the starting ones included.
        const std::size_t capacity = static_cast<std::size_t>(Bytes::UInt16At(m_bytes, data + 4) / 2);
        values.reserve(capacity);
        std::int32_t predictors[2] = {0, 0};
        std::int32_t at = start;
        // The data opens with one full 16-bit value per channel, which is both the first output
        // and the base for the steps.
        for (std::int32_t ch = 0; ch < m_channels; ++ch) {
            predictors[ch] = Bytes::Int16At(m_bytes, at);
            at += 2;
            if (values.size() < capacity) {
                values.push_back(predictors[ch]);
            }
        }
        std::int32_t ch = 0;
        for (; at < end && values.size() < capacity; ++at) {
            // The clamped sum is also the next base: 32760 with byte 44 (step 47) gives 32767, and
            // the following step starts from there.
            const std::int32_t value = std::clamp(predictors[ch] + Deltas[m_bytes[static_cast<std::size_t>(at)]],
                                                  -32768, 32767);
            predictors[ch] = value;
            values.push_back(value);
            if (m_channels == 2) {
                ch ^= 1;
            }
        }
    } else if (m_audioFlags & SixteenBit) {
        for (std::int32_t at = start; at + 2 <= end; at += 2) {
            values.push_back(Bytes::Int16At(m_bytes, at));
        }
    } else {
        for (std::int32_t at = start; at < end; ++at) {
            // Unsigned 8-bit sound is centred on 128, which becomes 0; 0 becomes -32768 and 255
            // becomes 32512.
            values.push_back(m_bytes[static_cast<std::size_t>(at)] * 256 - 32768);
        }
    }
    AppendFrames(values);
}

// Called before the pixels are written. For a 640 x 480 frame a call may spend 1,228,800 pixels
// plus 64 for each byte read.
void Mve::SpendWork(std::int64_t pixels) {
    m_work += pixels;
    if (m_work > MaxWholeFramePasses * m_largestFrame + MaxPixelsPerByte * (m_readEnd - m_callStart)) {
        ThrowOutOfRange();
    }
}

void Mve::CheckSoundRoom(std::int64_t frames) const {
    const std::int64_t room = (m_readEnd - m_callStart) + MaxSilenceSeconds * m_sampleRate;
    if (static_cast<std::int64_t>(m_samples.size()) + frames > room) {
        ThrowOutOfRange();
    }
}

// Stereo values alternate left and right, and an odd last one is dropped; a mono value goes to
// both sides. Scaling maps -32768 to -1.
void Mve::AppendFrames(const std::vector<std::int32_t>& values) {
    constexpr float Scale = 1.0f / 32768.0f;
    const auto count = static_cast<std::int64_t>(values.size());
    CheckSoundRoom(m_channels == 2 ? count / 2 : count);
    if (m_channels == 2) {
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
            m_samples.push_back({values[i] * Scale, values[i + 1] * Scale});
        }
        return;
    }
    for (std::int32_t value : values) {
        m_samples.push_back({value * Scale, value * Scale});
    }
}

void Mve::AppendSilence(std::int32_t data) {
    if ((Bytes::UInt16At(m_bytes, data + 2) & 1) == 0) {
        return;
    }
    // The length is in bytes of 16-bit sound even when the flags say 8-bit: 1472 bytes of stereo
    // make 368 frames.
    const std::int32_t frames = Bytes::UInt16At(m_bytes, data + 4) / (2 * m_channels);
    CheckSoundRoom(frames);
    m_samples.resize(m_samples.size() + static_cast<std::size_t>(frames));
}

void Mve::DecodeVideo(std::int32_t data, std::int32_t length) {
    const std::int64_t end = std::int64_t{data} + length;
    std::int32_t position = data + VideoDataStart;
    const MveBlocks::Frames frames{m_currentFrame, m_shownFrame, m_width};
    std::int32_t block = 0;
    for (std::int32_t y = 0; y < m_height; y += BlockSide) {
        for (std::int32_t x = 0; x < m_width; x += BlockSide, ++block) {
            SpendWork(BlockPixels);
            // One map byte serves two blocks, low half first: 0xB4 gives mode 4 to the even block
            // and 11 to the odd one.
            const std::uint8_t pair = Bytes::ByteAt(m_map, block / 2);
            const std::int32_t mode = (block % 2 == 0) ? (pair & 15) : (pair >> 4);
            position = MveBlocks::Decode(mode, m_bytes, position, frames, x, y);
            // Reaching the end exactly is not a stop, as modes that take no data may still follow.
            // Once past it, the remaining blocks keep their old pixels.
            if (position > end) {
                return;
            }
        }
    }
}

} // namespace Qor::Formats
