#pragma once
// MVE movies made of drawn frames and a sound track: the timing, sound, picture size and palette
// set up once, then per frame its sound, its blocks coded against the frame before and the show,
// and the end mark.

#include "tools/demo/DemoCanvas.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Qor::Demo {

struct MveMovie {
    std::int32_t Width = 0; // pixels, a multiple of 8
    std::int32_t Height = 0;
    std::uint32_t FrameMicroseconds = 66667;
    std::uint16_t SampleRate = 22050;
    std::vector<std::int16_t> Sound; // mono; what runs past the last frame is left out
};

// The palette of a frame: 256 RGB triplets of 8-bit components (768 bytes).
using FramePalette = std::function<Bytes(std::int32_t frame)>;
// The picture of a frame, Width x Height.
using FramePicture = std::function<DemoCanvas(std::int32_t frame)>;

// The palette is written for the first frame and again for every frame whose palette differs
// from the one before. A frame whose blocks need more bytes than one opcode holds is written in
// several parts, each keeping the blocks of the others.
Bytes MveFile(const MveMovie& movie, std::int32_t frames, const FramePalette& palette, const FramePicture& picture);

// The 16-bit samples of a wave file's data chunk.
std::vector<std::int16_t> WaveSamples(const Bytes& wave);

} // namespace Qor::Demo
