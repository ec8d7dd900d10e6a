/*
 * Serialises pictures, palettes and animations, the animations with whole or delta-coded frames.
 * For delta coding, EncodeDeltaFrames compares each frame with the one before it and yields a
 * start, runs and changed bytes for each step. DeltaAnimatedRecord then stores these behind the
 * first frame, with tables of offsets to the run lists and the pixel data. The deltas build on one
 * another, so they must stay in the order in which they were encoded.
 */
#include "tools/authoring/pictures/PictureWriter.h"

#include "tools/authoring/io/ByteWriter.h"

#include <algorithm>
#include <stdexcept>

namespace Qor::Authoring {
namespace {

constexpr std::size_t DeltaGroup = 4;
constexpr std::size_t MaxRunGroups = 255;

// The end is clamped because the last group may be short: in a frame of 10 bytes, group 2 compares
// only bytes 8 and 9.
bool GroupChanged(const std::uint8_t* from, const std::uint8_t* to, std::size_t group, std::size_t frameSize) {
    std::size_t begin = group * DeltaGroup;
    std::size_t end = std::min(begin + DeltaGroup, frameSize);
    return !std::equal(from + begin, from + end, to + begin);
}

// Appends a run of copied and skipped groups, split where a count passes what one byte holds.
void AddRun(DeltaFrame& frame, std::size_t copy, std::size_t skip) {
    // Full pairs with no skip come first, so the copied groups stay adjacent: a copy of 600
    // becomes (255, 0), (255, 0) and then 90 in the next pair.
    while (copy > MaxRunGroups) {
        frame.Runs.emplace_back(static_cast<std::uint8_t>(MaxRunGroups), 0);
        copy -= MaxRunGroups;
    }
    // The rest of the copy goes with the first part of the skip and is then cleared, so it isn't
    // repeated: copy 90, skip 300 becomes (90, 255), (0, 45).
    while (skip > MaxRunGroups) {
        frame.Runs.emplace_back(static_cast<std::uint8_t>(copy), static_cast<std::uint8_t>(MaxRunGroups));
        copy = 0;
        skip -= MaxRunGroups;
    }
    frame.Runs.emplace_back(static_cast<std::uint8_t>(copy), static_cast<std::uint8_t>(skip));
}

// Example: if groups 1, 2 and 5 of 6 change, Start is 1, the runs are (2, 2) and (1, 0), and Data
// holds 12 bytes.
DeltaFrame EncodeDelta(const std::uint8_t* from, const std::uint8_t* to, std::size_t frameSize) {
    std::size_t groups = (frameSize + DeltaGroup - 1) / DeltaGroup;
    DeltaFrame frame;
    std::size_t group = 0;
    while (group < groups && !GroupChanged(from, to, group, frameSize)) {
        ++group;
    }
    // An unchanged frame has no runs and no data, and its start stays 0.
    if (group == groups) {
        return frame;
    }
    if (group > UINT16_MAX) {
        throw std::invalid_argument("delta frame starts past what its start field holds");
    }
    frame.Start = static_cast<std::uint16_t>(group);
    // Each pass begins at a changed group, so copy is at least 1 and the loop always advances.
    while (group < groups) {
        std::size_t copy = 0;
        while (group + copy < groups && GroupChanged(from, to, group + copy, frameSize)) {
            ++copy;
        }
        std::size_t skip = 0;
        while (group + copy + skip < groups && !GroupChanged(from, to, group + copy + skip, frameSize)) {
            ++skip;
        }
        for (std::size_t i = group * DeltaGroup; i < (group + copy) * DeltaGroup; ++i) {
            frame.Data.push_back(i < frameSize ? to[i] : 0);
        }
        // A skip that reaches the frame's end is dropped, since no copy follows it.
        AddRun(frame, copy, group + copy + skip < groups ? skip : 0);
        group += copy + skip;
    }
    return frame;
}

} // namespace

Bytes PictureRecord(std::uint16_t width, std::uint16_t height, const Bytes& pixels) {
    ByteWriter w;
    w.U16(width).U16(height).Append(pixels);
    return w.Take();
}

Bytes LbbFile(const Bytes& rgb, std::uint16_t width, std::uint16_t height, const Bytes& pixels) {
    ByteWriter w;
    w.Append(rgb);
    // The test keeps the unsigned subtraction from wrapping when the palette has more than 768
    // bytes.
    w.Zeros(rgb.size() < 768 ? 768 - rgb.size() : 0);
    w.Append(PictureRecord(width, height, pixels));
    return w.Take();
}

Bytes LbpFile(const Bytes& rgb) {
    return rgb;
}

Bytes GradientRgb(std::size_t triplets) {
    Bytes rgb;
    for (std::size_t i = 0; i < triplets; ++i) {
        rgb.push_back(static_cast<std::uint8_t>(i));
        rgb.push_back(static_cast<std::uint8_t>(255 - i));
        rgb.push_back(static_cast<std::uint8_t>(i ^ 0x5A));
    }
    return rgb;
}

Bytes AnimatedRecord(std::uint32_t frameCount, std::uint16_t width, std::uint16_t height, const Bytes& frames) {
    ByteWriter w;
    w.U32(frameCount).U16(width).U16(height).Append(frames);
    return w.Take();
}

Bytes DeltaAnimatedRecord(std::uint16_t width, std::uint16_t height, const Bytes& firstFrame,
                          const std::vector<DeltaFrame>& frames) {
    // The count includes the first frame, which is stored whole.
    auto count = static_cast<std::uint32_t>(frames.size() + 1);
    ByteWriter w;
    w.U32(count).U16(width).U16(height).Append(firstFrame).U32(0xDEADBEEF);
    // Table offsets count from here, after the 4 unread bytes. With two delta frames the tables
    // take (2 + 1 + 2) x 4 = 20 bytes, so the first run list is at offset 20.
    std::size_t block = w.Size();
    std::vector<std::size_t> runSlots;
    std::vector<std::size_t> dataSlots;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        runSlots.push_back(w.Reserve32());
    }
    w.U32(0xFFFFFFFF); // the unread slot between the two tables
    for (std::size_t i = 0; i < frames.size(); ++i) {
        dataSlots.push_back(w.Reserve32());
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        w.Patch32(runSlots[i], static_cast<std::int32_t>(w.Size() - block));
        if (frames[i].Runs.size() > UINT16_MAX) {
            throw std::invalid_argument("delta frame of more runs than its run count holds");
        }
        w.U16(frames[i].Start).U16(static_cast<std::uint16_t>(frames[i].Runs.size()));
        for (auto [copy, skip] : frames[i].Runs) {
            w.U8(copy).U8(skip);
        }
    }
    // Pixel data start only after the last run list, in the same frame order.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        w.Patch32(dataSlots[i], static_cast<std::int32_t>(w.Size() - block));
        w.Append(frames[i].Data);
    }
    return w.Take();
}

std::vector<DeltaFrame> EncodeDeltaFrames(std::size_t frameSize, const Bytes& frames) {
    // The zero test must come first, as the remainder by zero is undefined. An empty input passes
    // and, like a single frame, gives no deltas.
    if (frameSize == 0 || frames.size() % frameSize != 0) {
        throw std::invalid_argument("delta frames need whole frames of at least one pixel");
    }
    std::vector<DeltaFrame> deltas;
    for (std::size_t at = frameSize; at < frames.size(); at += frameSize) {
        deltas.push_back(EncodeDelta(frames.data() + at - frameSize, frames.data() + at, frameSize));
    }
    return deltas;
}

} // namespace Qor::Authoring
