/*
 * Rebuilds one picture of layer numbers from the rows' coded runs, then splits it into one on/off
 * frame for each layer. RunBytes reads each count and takes it off the row's remaining width, so
 * no copy in Decode can run past its row.
 */
#include "game/fall/SpeedLineMask.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/BinaryReader.h"

namespace Qor::Game::Fall::SpeedLineMask {
namespace {

constexpr std::int32_t HeaderSize = 4;
constexpr std::int32_t UnitBytes = 4; // every count is in units of four pixels

// A run count of a row, checked against what is left of the row's bytes.
std::int32_t RunBytes(Formats::BinaryReader& reader, std::int64_t& left) {
    // Widened to 64 bits before multiplying, so a huge count cannot wrap round into the permitted
    // range.
    const std::int64_t bytes = static_cast<std::int64_t>(reader.ReadInt32()) * UnitBytes;
    if (bytes < 0 || bytes > left) {
        ThrowOutOfRange();
    }
    left -= bytes;
    return static_cast<std::int32_t>(bytes);
}

} // namespace

Formats::ByteVector Decode(Formats::ByteSpan entry) {
    Formats::ByteVector layers(static_cast<std::size_t>(Width) * FrameHeight, 0);
    Formats::BinaryReader reader(entry);
    reader.Skip(HeaderSize);
    for (std::int32_t y = 0; y < FrameHeight; ++y) {
        // A row is a count with its pixels, a count of zeros to pass over, and a second count with
        // its pixels. Counts 10, 130 and 10 give 40 pixels copied, 520 left at 0 and 40 copied,
        // 600 in all.
        std::int64_t left = Width;
        std::size_t at = static_cast<std::size_t>(y) * Width;
        const std::int32_t first = RunBytes(reader, left);
        const Formats::ByteVector head = reader.ReadBytes(first);
        std::copy(head.begin(), head.end(), layers.begin() + static_cast<std::ptrdiff_t>(at));
        at += static_cast<std::size_t>(first) + static_cast<std::size_t>(RunBytes(reader, left));
        const std::int32_t last = RunBytes(reader, left);
        const Formats::ByteVector tail = reader.ReadBytes(last);
        std::copy(tail.begin(), tail.end(), layers.begin() + static_cast<std::ptrdiff_t>(at));
    }

    const std::size_t frameSize = layers.size();
    Formats::ByteVector frames(frameSize * Frames, 0);
    for (std::size_t i = 0; i < frameSize; ++i) {
        const std::uint8_t layer = layers[i];
        if (layer >= 1 && layer <= Frames) {
            // Layer 3 at index i lands at 2 * 108000 + i; layer 0 and numbers above 8 set nothing.
            frames[(layer - 1u) * frameSize + i] = 1;
        }
    }
    return frames;
}

} // namespace Qor::Game::Fall::SpeedLineMask
