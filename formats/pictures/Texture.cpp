/*
 * Reads 8-bit pictures, single or animated, into textures whose frames lie one after another in
 * Pixels. ReadAnimated takes the frames as plain bytes or, when the kind has the delta bit, has
 * DecodeDeltaFrames rebuild them. There the first frame is stored whole, and each later one starts
 * as a copy of its predecessor that ApplyDeltaRuns patches. Sizes are worked out in 64 bits and
 * checked before pixels are allocated.
 */
#include "formats/pictures/Texture.h"

#include "formats/Positions.h"
#include "runtime/io/BinaryReader.h"

#include <algorithm>

namespace Qor::Formats {
namespace {

std::shared_ptr<const Texture> MakeTexture(std::string name, std::int32_t width, std::int32_t height,
                                           std::int32_t frameCount, ByteVector pixels) {
    auto texture = std::make_shared<Texture>();
    texture->Name = std::move(name);
    texture->Width = width;
    texture->Height = height;
    texture->FrameCount = frameCount;
    texture->Pixels = std::move(pixels);
    return texture;
}

// Frame count of an animated record; more frames than a signed count holds is damaged data.
std::int32_t ReadFrameCount(BinaryReader& reader) {
    std::uint32_t count = reader.ReadUInt32();
    if (count > static_cast<std::uint32_t>(INT32_MAX)) {
        ThrowOutOfRange();
    }
    return static_cast<std::int32_t>(count);
}

// Applies one frame's run list to frame, reading the copied bytes from the frame's pixel data.
void ApplyDeltaRuns(ByteSpan data, std::int64_t runList, std::int64_t pixelData, std::uint8_t* frame,
                    std::int64_t frameSize) {
    // The list opens with the first run's position in units of 4 pixels, so 3 means pixel 12,
    // followed by the number of runs.
    std::int64_t position = 4 * std::int64_t{Bytes::UInt16At(data, Positions::Checked(data, runList, 2))};
    std::int32_t runCount = Bytes::UInt16At(data, Positions::Checked(data, runList + 2, 2));
    std::int64_t source = pixelData;
    for (std::int32_t j = 0; j < runCount; ++j) {
        std::int32_t pair = Positions::Checked(data, runList + 4 + 2 * std::int64_t{j}, 2);
        // A pair (2, 5) copies 8 bytes and then passes over 20: position moves by 28, source by
        // only 8.
        std::int64_t copy = 4 * std::int64_t{data[static_cast<std::size_t>(pair)]};
        std::int64_t skip = 4 * std::int64_t{data[static_cast<std::size_t>(pair) + 1]};
        std::int32_t from = Positions::Checked(data, source, copy);
        // Runs are cut at the frame's end: in a 10-pixel frame, a copy of 4 at position 8 writes
        // 2. The source still advances by the full length, keeping step with the stored data.
        if (position < frameSize) {
            std::int64_t kept = std::min(copy, frameSize - position);
            std::copy_n(data.begin() + from, kept, frame + position);
        }
        source += copy;
        position += copy + skip;
    }
}

} // namespace

std::shared_ptr<const Texture> Texture::Read(std::string name, ByteSpan data, std::int32_t offset) {
    BinaryReader reader(data, offset);
    std::int32_t width = reader.ReadUInt16();
    std::int32_t height = reader.ReadUInt16();
    std::int64_t size = std::int64_t{width} * height;
    Positions::CheckPictureSize(size);
    ByteVector pixels = reader.ReadBytes(static_cast<std::int32_t>(size));
    return MakeTexture(std::move(name), width, height, 1, std::move(pixels));
}

std::shared_ptr<const Texture> Texture::ReadAnimated(std::string name, ByteSpan data, std::int32_t offset,
                                                     std::uint32_t kind) {
    BinaryReader reader(data, offset);
    std::int32_t frameCount = ReadFrameCount(reader);
    std::int32_t width = reader.ReadUInt16();
    std::int32_t height = reader.ReadUInt16();
    std::int64_t frameSize = std::int64_t{width} * height;
    // Even the largest sides and frame count keep this product just below the 64-bit limit.
    std::int64_t total = frameSize * frameCount;
    Positions::CheckPictureSize(total);
    ByteVector pixels;
    if ((kind & DeltaFramesKind) != 0) {
        pixels = DecodeDeltaFrames(data, reader.Position(), static_cast<std::int32_t>(frameSize), frameCount);
    } else {
        pixels = reader.ReadBytes(static_cast<std::int32_t>(total));
    }
    return MakeTexture(std::move(name), width, height, frameCount, std::move(pixels));
}

ByteVector Texture::DecodeDeltaFrames(ByteSpan data, std::int32_t start, std::int32_t frameSize,
                                      std::int32_t frameCount) {
    // ReadAnimated checks the size of all frames together, which is zero for a count of zero and
    // says nothing about one frame: 40000 x 60000 pixels narrow to a negative frameSize.
    if (frameSize < 0 || frameCount < 0) {
        ThrowOutOfRange();
    }
    std::int64_t size = frameSize;
    Positions::CheckPictureSize(size * frameCount);
    std::int32_t first = Positions::Checked(data, start, size);
    // Both offset tables count from here, 4 bytes past the first frame: start 20 and size 100 give
    // 124.
    std::int64_t block = std::int64_t{start} + size + 4;
    if (frameCount >= 2) {
        // Run-list offsets for frames 1 to F - 1, one unread slot, then the pixel-data offsets.
        Positions::Checked(data, block, 4 * (2 * std::int64_t{frameCount} - 1));
    }
    // Room for one frame is kept even for a count of zero, since the first frame is copied
    // regardless; the resize at the end drops it again.
    ByteVector frames(static_cast<std::size_t>(size * std::max(frameCount, 1)));
    std::copy_n(data.begin() + first, size, frames.begin());
    for (std::int32_t i = 1; i < frameCount; ++i) {
        std::uint8_t* frame = frames.data() + size * i;
        // Needs the previous frame finished, so frames must be built in ascending order.
        std::copy_n(frame - size, size, frame);
        std::int64_t runList = block + Bytes::UInt32At(data, static_cast<std::int32_t>(block + 4 * (i - 1)));
        // With 3 frames, slots 0 and 1 hold the run lists of frames 1 and 2, slot 2 is passed
        // over, and slots 3 and 4 hold their pixel data.
        std::int64_t pixelData =
            block + Bytes::UInt32At(data, static_cast<std::int32_t>(block + 4 * (std::int64_t{frameCount} + i - 1)));
        ApplyDeltaRuns(data, runList, pixelData, frame, size);
    }
    frames.resize(static_cast<std::size_t>(size * frameCount));
    return frames;
}

} // namespace Qor::Formats
