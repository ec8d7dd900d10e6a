/*
 * Reads the two scope pictures from the archive's bytes as indexed textures and prepares a frame
 * with an opening for the level. The frame is sliced out as stored, the window picture goes
 * through DecodeScreenImage, and CutScopeWindow combines the two results in a new texture. Index 0
 * stands for an empty pixel throughout, which is why the decoder starts from zeros and the cut
 * writes zeros.
 */
#include "game/hud/ScopeImages.h"

#include "game/hud/HudNames.h"
#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <string>

namespace Qor::Game::Hud {
namespace {

constexpr std::int32_t WindowPixels = ScopeWindowWidth * ScopeWindowHeight;
constexpr std::uint16_t EndCode = 0xFF00;
constexpr std::uint16_t SkipBit = 0x8000;
constexpr std::uint16_t SkipMask = 0x0FFF;
constexpr std::int32_t UnitBytes = 4;
// The entry's own bytes before the window picture's codes.
constexpr std::int32_t WindowCodeStart = 4;

std::shared_ptr<Formats::Texture> MakeTexture(std::string name, std::int32_t width, std::int32_t height,
                                              Formats::ByteVector pixels) {
    auto texture = std::make_shared<Formats::Texture>();
    texture->Name = std::move(name);
    texture->Width = width;
    texture->Height = height;
    texture->Pixels = std::move(pixels);
    return texture;
}

} // namespace

std::shared_ptr<const Formats::Texture> ReadScopeFrame(const Formats::Bni& archive) {
    const std::string name(HudNames::ScopeFrame);
    const Formats::ArchiveIndex::Entry& entry = archive.Index()->Find(name);
    // The entry supplies only the position; width and height come from the constants, as none are
    // read from the archive here.
    return MakeTexture(name, ScopeFrameWidth, ScopeFrameHeight,
                       Formats::Bytes::Slice(*archive.Index()->Bytes(), entry.Offset,
                                             ScopeFrameWidth * ScopeFrameHeight));
}

std::shared_ptr<const Formats::Texture> ReadScopeWindow(const Formats::Bni& archive) {
    const std::string name(HudNames::ScopeWindow);
    const Formats::ArchiveIndex::Entry& entry = archive.Index()->Find(name);
    return MakeTexture(name, ScopeWindowWidth, ScopeWindowHeight,
                       DecodeScreenImage(*archive.Index()->Bytes(), entry.Offset + WindowCodeStart));
}

Formats::ByteVector DecodeScreenImage(Formats::ByteSpan bytes, std::int32_t start) {
    Formats::ByteVector pixels(WindowPixels, 0);
    const auto length = static_cast<std::int64_t>(bytes.size());
    std::int64_t p = start;
    std::int64_t c = 0;
    while (p + 2 <= length) {
        const std::uint16_t code = Formats::Bytes::UInt16At(bytes, static_cast<std::int32_t>(p));
        // Tested before the 0xFF high byte below, which would take this code as a run of 0 bytes
        // and read on.
        if (code == EndCode) {
            break;
        }
        std::int64_t n = 0;
        // These codes have SkipBit set as well, so they must be recognised before it is tested.
        // 0xFF05 copies 5 bytes.
        if ((code >> 8) == 0xFF) {
            n = code & 0xFF;
        } else if ((code & SkipBit) != 0) {
            // Skipped pixels keep their 0. 0x8258 skips 600 pixels, one whole row of the window.
            c += code & SkipMask;
            if (c >= WindowPixels) {
                break;
            }
            p += 2;
            continue;
        } else {
            // 0x0003 copies 12 bytes.
            n = static_cast<std::int64_t>(code) * UnitBytes;
            if (n == 0) {
                p += 2;
                continue;
            }
        }
        // A run is cut where the output is full or the input ends; the input's end also stops.
        const std::int64_t available = length - (p + 2);
        // Both places that advance c leave the loop once it reaches WindowPixels, so the room left
        // is above 0 here and the copy stays inside both buffers. With 5 pixels left, a run of 12
        // writes 5.
        const std::int64_t copied = std::min({n, WindowPixels - c, available});
        std::copy_n(bytes.begin() + p + 2, copied, pixels.begin() + c);
        c += copied;
        if (n > available) {
            break;
        }
        p += 2 + n;
        if (c >= WindowPixels) {
            break;
        }
    }
    return pixels;
}

std::shared_ptr<const Formats::Texture> CutScopeWindow(const Formats::Texture& frame, const Formats::Texture& window) {
    const auto pixelsOf = [](const Formats::Texture& t) {
        return static_cast<std::size_t>(t.Width) * static_cast<std::size_t>(t.Height);
    };
    // The loops below index without checks, so the sizes are settled here. The dimensions are
    // compared first, so pixelsOf only sees the expected positive ones.
    if (frame.Width != ScopeFrameWidth || frame.Height != ScopeFrameHeight || window.Width != ScopeWindowWidth ||
        window.Height != ScopeWindowHeight || frame.Pixels.size() < pixelsOf(frame) ||
        window.Pixels.size() < pixelsOf(window)) {
        throw ArgumentException("The scope frame or window picture does not have its screen size.");
    }
    // Takes just the picture's 307200 bytes, leaving out whatever follows them.
    Formats::ByteVector pixels(frame.Pixels.begin(),
                               frame.Pixels.begin() + static_cast<std::ptrdiff_t>(pixelsOf(frame)));
    for (std::int32_t y = 0; y < ScopeWindowHeight; ++y) {
        for (std::int32_t x = 0; x < ScopeWindowWidth; ++x) {
            const bool border = y == 0 || y == ScopeWindowHeight - 1 || x == 0 || x == ScopeWindowWidth - 1;
            if (border && window.Pixels[static_cast<std::size_t>(y * ScopeWindowWidth + x)] != 0) {
                continue;
            }
            // Window pixel (0, 0) is frame pixel (20, 60), at index 60 * 640 + 20 = 38420.
            pixels[static_cast<std::size_t>((y + ScopeWindowY) * ScopeFrameWidth + x + ScopeWindowX)] = 0;
        }
    }
    return MakeTexture(frame.Name, frame.Width, frame.Height, std::move(pixels));
}

} // namespace Qor::Game::Hud
