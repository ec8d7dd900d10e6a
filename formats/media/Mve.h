#pragma once
// Decodes MVE movies: 8-bit palettised video in 8 x 8 blocks with a palette and an optional
// sound track. The reader walks the file's chunks and opcodes in order and never seeks.

#include "runtime/io/Bytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Formats {

class Mve {
public:
    struct StereoFrame {
        float Left = 0.0f;
        float Right = 0.0f;
    };

    // Reads the file whole; empty when it is shorter than 26 bytes or lacks the signature.
    // A missing file throws FileNotFoundException.
    static std::shared_ptr<Mve> Open(const std::string& path);
    // The same over bytes already in memory.
    static std::shared_ptr<Mve> FromBytes(ByteVector bytes);

    // Runs chunks until a frame is shown (true) or the movie ends (false). Damaged data throws
    // std::out_of_range; a frame side above 8192 pixels is out of range as well, and so is a call
    // that would draw more than a few passes over its frames plus a bound per byte read, or gather
    // more sound than its bytes hold plus a few seconds of silence at the sample rate.
    bool NextFrame();

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    // The frame last shown: palette indices, rows from the top.
    ByteSpan Frame() const { return m_shownFrame; }
    // 256 entries of red, green, blue with 8 bits per component.
    ByteSpan PaletteRgb() const { return m_palette; }
    std::int32_t FrameCount() const { return m_frameCount; }
    std::int32_t FrameTime() const { return m_frameTime; }
    std::int32_t SampleRate() const { return m_sampleRate; }
    std::int32_t Channels() const { return m_channels; }
    // The sound decoded during the last NextFrame call.
    const std::vector<StereoFrame>& Samples() const { return m_samples; }

private:
    explicit Mve(ByteVector bytes) : m_bytes(std::move(bytes)) {}

    void RunOpcode(std::int32_t type, std::int32_t version, std::int32_t data, std::int32_t length);
    void SetUpAudio(std::int32_t version, std::int32_t data);
    void SetUpVideo(std::int32_t data);
    void SetPalette(std::int32_t data);
    void DecodeSound(std::int32_t data, std::int32_t length);
    void AppendSilence(std::int32_t data);
    void AppendFrames(const std::vector<std::int32_t>& values);
    void DecodeVideo(std::int32_t data, std::int32_t length);
    // Counts pixel work against the call's bound.
    void SpendWork(std::int64_t pixels);
    // Fails before frames stereo frames are added past the call's bound.
    void CheckSoundRoom(std::int64_t frames) const;

    ByteVector m_bytes;
    std::array<std::uint8_t, 768> m_palette{};
    std::vector<StereoFrame> m_samples;
    std::int32_t m_position = 0;
    std::uint16_t m_audioFlags = 0;
    ByteVector m_currentFrame;
    ByteVector m_shownFrame;
    ByteVector m_map;
    bool m_shown = false;
    bool m_ended = false;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_frameTime = 0;
    std::int32_t m_sampleRate = 0;
    std::int32_t m_channels = 1;
    std::int32_t m_frameCount = 0;
    // The current call's start, the end of what it has read, its work and its largest frame.
    std::int64_t m_callStart = 0;
    std::int64_t m_readEnd = 0;
    std::int64_t m_work = 0;
    std::int64_t m_largestFrame = 0;
};

} // namespace Qor::Formats
