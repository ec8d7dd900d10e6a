#pragma once
// An 8-bit indexed picture, possibly of several frames, and the readers of the texture records
// stored in the game's files. Textures are decoded once and then shared read-only.

#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qor::Formats {

struct Texture {
    std::string Name;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t FrameCount = 1;
    // FrameCount frames of Width x Height palette indices, each row after row from the top.
    ByteVector Pixels;

    // Kind bit of animated textures whose frames after the first are delta-coded.
    static constexpr std::uint32_t DeltaFramesKind = 0x20000;

    // A single picture at offset: u16 width, u16 height, then the indices.
    static std::shared_ptr<const Texture> Read(std::string name, ByteSpan data, std::int32_t offset);
    // An animated texture at offset: u32 frame count, u16 width, u16 height, then the frames,
    // plain or delta-coded as the entry's kind says.
    static std::shared_ptr<const Texture> ReadAnimated(std::string name, ByteSpan data, std::int32_t offset,
                                                       std::uint32_t kind);
    // The frameCount frames of frameSize pixels whose first frame starts at start, each later
    // frame being the previous one with its delta runs replaced.
    static ByteVector DecodeDeltaFrames(ByteSpan data, std::int32_t start, std::int32_t frameSize,
                                        std::int32_t frameCount);
};

} // namespace Qor::Formats
