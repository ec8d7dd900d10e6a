#pragma once
// Writers of the game's picture records: single pictures, paletted pictures (LBB), bare palettes
// (LBP) and animated textures with plain or delta-coded frames.

#include <cstdint>
#include <utility>
#include <vector>

namespace Qor::Authoring {

using Bytes = std::vector<std::uint8_t>;

// u16 width, u16 height, then the indices.
Bytes PictureRecord(std::uint16_t width, std::uint16_t height, const Bytes& pixels);
// 256 RGB triplets (the given ones, padded with zeros to 768 bytes), then a picture record.
Bytes LbbFile(const Bytes& rgb, std::uint16_t width, std::uint16_t height, const Bytes& pixels);
// Bare RGB triplets.
Bytes LbpFile(const Bytes& rgb);
// A palette's RGB triplets where triplet i is (i, 255 - i, i ^ 0x5A).
Bytes GradientRgb(std::size_t triplets);

// u32 frame count, u16 width, u16 height, then every frame's indices.
Bytes AnimatedRecord(std::uint32_t frameCount, std::uint16_t width, std::uint16_t height, const Bytes& frames);

// One delta-coded frame: a start in units of 4 pixels, runs of (copy, skip) in units of 4 pixels,
// and the bytes of all copy runs back to back.
struct DeltaFrame {
    std::uint16_t Start = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> Runs;
    Bytes Data;
};

// Animated record whose frames after the first are delta-coded: frame 0, 4 unread bytes, the
// offset table (run lists, one unread slot, pixel data), then the run lists and pixel data.
Bytes DeltaAnimatedRecord(std::uint16_t width, std::uint16_t height, const Bytes& firstFrame,
                          const std::vector<DeltaFrame>& frames);

// The delta frames that turn each of the given frames (frameSize indices each, back to back) into
// the next: the groups of 4 pixels that change are copied, the others skipped. A last group that
// the frame's end cuts short is copied whole, padded with zeros, as the reader keeps only what
// lies inside the frame.
std::vector<DeltaFrame> EncodeDeltaFrames(std::size_t frameSize, const Bytes& frames);

} // namespace Qor::Authoring
