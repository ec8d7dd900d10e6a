/*
 * Turns the arrow sprite's palette indices into an RGBA picture sized for the window.
 * ArrowCursorImage decodes the frame, gets a whole factor from CursorScale and repeats each source
 * pixel that many times across and down. An absent or unreadable sprite gives an empty result
 * before the palette is looked up.
 */
#include "game/menu/ArrowCursor.h"

#include "formats/Positions.h"
#include "formats/data/GameFiles.h"
#include "formats/pictures/Palette.h"
#include "formats/pictures/SpriteAnimation.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Qor::Game::Menu {
namespace {

using Formats::GameFiles::ArrowEntry;
// Sprite entries of the archives begin with 4 bytes that are not part of the animation.
constexpr std::int32_t SpriteSkip = 4;
constexpr float CanvasWidth = 600;
constexpr float CanvasHeight = 360;
constexpr std::uint8_t Opaque = 255;

// The first frame of the arrow sprite, or nothing when there is none or it cannot be read.
std::optional<Formats::SpriteFrame> ArrowFrame(const Formats::Fti& archive) {
    if (!archive.Contains(ArrowEntry)) {
        return std::nullopt;
    }
    // Only out_of_range counts as an unreadable sprite; other exceptions reach the caller.
    try {
        auto bytes = std::make_shared<const Formats::ByteVector>(archive.GetBytes(ArrowEntry));
        const auto sprite = Formats::SpriteAnimation::Create(std::string(ArrowEntry), bytes, SpriteSkip);
        if (sprite->FrameCount() == 0) {
            return std::nullopt;
        }
        return sprite->GetFrame(0);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

} // namespace

std::int32_t CursorScale(Engine::Platform::WindowSize window, std::int32_t width, std::int32_t height) {
    // The tighter direction decides: a 1280 x 1024 window gives about 2.13 and 2.84, so the factor
    // is 2.
    const float fit = std::min(static_cast<float>(window.Width) / CanvasWidth,
                               static_cast<float>(window.Height) / CanvasHeight);
    std::int32_t k = std::max(1, static_cast<std::int32_t>(fit));
    // The products are 64-bit so that they cannot overflow before the comparison. The loop stops
    // at 1 even if the unscaled picture is over the limit.
    while (k > 1 && std::int64_t{width} * k * (std::int64_t{height} * k) > Formats::Positions::MaxPicturePixels) {
        --k;
    }
    return k;
}

std::optional<CursorImage> ArrowCursorImage(const Formats::Fti& archive, Engine::Platform::WindowSize window) {
    const std::optional<Formats::SpriteFrame> frame = ArrowFrame(archive);
    if (!frame) {
        return std::nullopt;
    }
    const Formats::Texture& source = *frame->Texture;
    // An empty frame must stop here: the clamps below would get an upper bound of -1, under their
    // lower bound.
    if (source.Width == 0 || source.Height == 0) {
        return std::nullopt;
    }
    const auto palette = Formats::Palette::FromRgb(archive.GetBytes(Formats::GameFiles::SystemPaletteEntry));
    const std::int32_t k = CursorScale(window, source.Width, source.Height);
    CursorImage image;
    image.Width = source.Width * k;
    image.Height = source.Height * k;
    image.Rgba.resize(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4);
    std::size_t out = 0;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        // Whole division repeats the rows: with k = 3, output rows 0 to 2 read source row 0 and
        // rows 3 to 5 read row 1.
        const std::size_t row = static_cast<std::size_t>(y / k) * static_cast<std::size_t>(source.Width);
        // The loop header advances out, so skipped transparent pixels still take up their four
        // bytes.
        for (std::int32_t x = 0; x < image.Width; ++x, out += 4) {
            const std::uint8_t index = source.Pixels[row + static_cast<std::size_t>(x / k)];
            if (index == 0) {
                continue; // transparent black, as the buffer starts
            }
            const std::size_t colour = std::size_t{index} * 4;
            image.Rgba[out] = palette->Colours[colour];
            image.Rgba[out + 1] = palette->Colours[colour + 1];
            image.Rgba[out + 2] = palette->Colours[colour + 2];
            image.Rgba[out + 3] = Opaque;
        }
    }
    // A 10 pixel wide frame at k = 3 with offset 12 gives 36, which is clamped to 29, the last
    // column.
    image.HotX = std::clamp(frame->OffsetX * k, 0, image.Width - 1);
    image.HotY = std::clamp(frame->OffsetY * k, 0, image.Height - 1);
    return image;
}

} // namespace Qor::Game::Menu
