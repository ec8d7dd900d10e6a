/*
 * Packs pictures, palettes and sound into an MVE movie, and reads samples back out of wave files.
 * MveFile asks its callbacks for one frame after another and carries the last picture and palette
 * along, so that it can code only changes. Each frame ends with a show, after its palette, sound
 * and blocks. WaveSamples supplies 16-bit sound, which FrameSound cuts into frames and reduces to
 * 8 bits.
 */
#include "tools/demo/DemoMve.h"

#include "tools/authoring/media/MveWriter.h"

#include <algorithm>
#include <string_view>

namespace Qor::Demo {
namespace {

using namespace Qor::Authoring;

// Block data per part of a frame, well inside the 16-bit lengths of an opcode and of its chunk
// (which also holds the map, the sound and the show).
constexpr std::size_t PartData = 48000;
// Sound: unsigned 8-bit mono.
constexpr std::uint16_t SoundFlags = 0;
constexpr int BlockSize = 8;

// The 8-bit components as the format's 6-bit ones.
Bytes SixBit(const Bytes& rgb) {
    // Dropping the two low bits maps 255 to 63, the largest 6-bit value.
    Bytes six(rgb.size());
    std::transform(rgb.begin(), rgb.end(), six.begin(), [](std::uint8_t c) { return static_cast<std::uint8_t>(c >> 2); });
    return six;
}

// The frame's samples as unsigned 8-bit ones: those from the frame's start up to the next's.
Bytes FrameSound(const MveMovie& movie, std::int32_t frame) {
    // Each boundary is computed from the movie's start, so rounding never adds up and neighbouring
    // frames neither skip nor repeat a sample. At the default rates frame 1 starts at sample 1470.
    // The product needs 64 bits, as it passes 32 by frame 3. Past the end of the sound both
    // boundaries meet and the frame is silent.
    const auto at = [&](std::int32_t f) {
        return std::min<std::size_t>(movie.Sound.size(), static_cast<std::size_t>(static_cast<std::uint64_t>(f) *
                                                                                    movie.FrameMicroseconds *
                                                                                    movie.SampleRate / 1000000));
    };
    Bytes sound;
    for (std::size_t i = at(frame); i < at(frame + 1); ++i) {
        // The high byte, -128 to 127, moves to 0 to 255, which puts silence at 128.
        sound.push_back(static_cast<std::uint8_t>((movie.Sound[i] >> 8) + 128));
    }
    return sound;
}

} // namespace

// Calls palette and then picture once for each frame in rising order, so callbacks may keep state
// between frames. A frame's sound must stay below 65536 samples to fit its 16-bit length.
Bytes MveFile(const MveMovie& movie, std::int32_t frames, const FramePalette& palette, const FramePicture& picture) {
    const int widthBlocks = movie.Width / BlockSize;
    const int heightBlocks = movie.Height / BlockSize;
    MveWriter writer;
    writer.Chunk({MveOps::Timing(movie.FrameMicroseconds, 1), MveOps::AudioSetUp(0, SoundFlags, movie.SampleRate),
                  MveOps::VideoSetUp(static_cast<std::uint16_t>(widthBlocks), static_cast<std::uint16_t>(heightBlocks))});
    // Both start empty: there is no earlier picture to code the first frame against, and the first
    // palette counts as changed.
    Bytes shown;
    Bytes colours;
    for (std::int32_t f = 0; f < frames; ++f) {
        std::vector<MveOp> ops;
        const Bytes rgb = palette(f);
        if (rgb != colours) {
            ops.push_back(MveOps::Palette(0, SixBit(rgb)));
            colours = rgb;
        }
        const Bytes sound = FrameSound(movie, f);
        if (!sound.empty()) {
            ops.push_back(MveOps::Sound(1, static_cast<std::uint16_t>(sound.size()), sound));
        }
        const DemoCanvas canvas = picture(f);
        const std::vector<MveFrameData> parts =
            SplitMveFrame(EncodeMveFrame(canvas.Pixels(), shown, widthBlocks, heightBlocks), PartData);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            ops.push_back(MveOps::Map(parts[p].Modes));
            ops.push_back(MveOps::Video(parts[p].Blocks));
            // Every part but the last goes out in a chunk without a show, so the picture appears
            // only once complete. Clearing the list keeps the palette and sound from being sent
            // twice.
            if (p + 1 < parts.size()) {
                writer.Chunk(ops);
                ops.clear();
            }
        }
        ops.push_back(MveOps::Show());
        writer.Chunk(ops);
        shown = canvas.Pixels();
    }
    return writer.Chunk({MveOps::End()}).Take();
}

// Walks the chunks that follow the 12-byte RIFF header, each an id and a little-endian length of
// four bytes apiece. The format is not checked, so the caller must pass 16-bit sound. Without a
// data chunk the result is empty.
std::vector<std::int16_t> WaveSamples(const Bytes& wave) {
    constexpr std::string_view Data = "data";
    for (std::size_t at = 12; at + 8 <= wave.size();) {
        const std::size_t length = static_cast<std::size_t>(wave[at + 4] | wave[at + 5] << 8 | wave[at + 6] << 16 |
                                                            wave[at + 7] << 24);
        if (std::equal(Data.begin(), Data.end(), wave.begin() + static_cast<std::ptrdiff_t>(at))) {
            std::vector<std::int16_t> samples;
            for (std::size_t i = at + 8; i + 1 < std::min(wave.size(), at + 8 + length); i += 2) {
                samples.push_back(static_cast<std::int16_t>(wave[i] | wave[i + 1] << 8));
            }
            return samples;
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return {};
}

} // namespace Qor::Demo
