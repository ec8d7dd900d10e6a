#include "tools/authoring/pictures/PictureWriter.h"

#include "tools/authoring/io/ByteWriter.h"

namespace Qor::Authoring {

Bytes PictureRecord(std::uint16_t width, std::uint16_t height, const Bytes& pixels) {
    ByteWriter w;
    w.U16(width).U16(height).Append(pixels);
    return w.Take();
}

Bytes LbbFile(const Bytes& rgb, std::uint16_t width, std::uint16_t height, const Bytes& pixels) {
    ByteWriter w;
    w.Append(rgb);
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
    auto count = static_cast<std::uint32_t>(frames.size() + 1);
    ByteWriter w;
    w.U32(count).U16(width).U16(height).Append(firstFrame).U32(0xDEADBEEF);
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
        w.U16(frames[i].Start).U16(static_cast<std::uint16_t>(frames[i].Runs.size()));
        for (auto [copy, skip] : frames[i].Runs) {
            w.U8(copy).U8(skip);
        }
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        w.Patch32(dataSlots[i], static_cast<std::int32_t>(w.Size() - block));
        w.Append(frames[i].Data);
    }
    return w.Take();
}

} // namespace Qor::Authoring
