#pragma once
// The menu's mouse cursor: the first frame of the font archive's sprite "ARROW", enlarged by
// pixel repetition to suit the window and coloured with the archive's system palette.

#include "engine/platform/ScreenModes.h"
#include "formats/pictures/Fti.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <optional>

namespace Qor::Game::Menu {

struct CursorImage {
    Formats::ByteVector Rgba; // Width x Height x 4 bytes, row after row from the top
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t HotX = 0;
    std::int32_t HotY = 0;
};

// The enlargement of a width x height arrow: the whole number of times a 600 x 360 canvas fits
// into the window, at least 1, lowered until the enlarged image stays within the picture limit.
std::int32_t CursorScale(Engine::Platform::WindowSize window, std::int32_t width, std::int32_t height);

// The enlarged arrow: index 0 transparent black, every other index its system palette colour
// with alpha 255, the hot spot the frame's origin scaled and clamped into the image. Nothing when the archive has no
// "ARROW", the sprite has no frame or it cannot be read; a missing "SYS_PAL" throws the
// key-not-found exception.
std::optional<CursorImage> ArrowCursorImage(const Formats::Fti& archive, Engine::Platform::WindowSize window);

} // namespace Qor::Game::Menu
