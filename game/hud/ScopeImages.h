#pragma once
// The two scope screens of the sprite archive, stored as whole screen images: the 640 x 480 scope
// frame stored raw, and the 600 x 360 window picture stored in a run-length code of uint16 codes
// (0xFF00 ends; 0xFF01-0xFFFF copy the low byte's count of bytes; 0x8000-0xFEFF skip the low 12
// bits' count of pixels; 0x0001-0x7FFF copy four bytes per unit; 0x0000 does nothing).

#include "formats/pictures/Bni.h"
#include "formats/pictures/Texture.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>

namespace Qor::Game::Hud {

inline constexpr std::int32_t ScopeFrameWidth = 640;
inline constexpr std::int32_t ScopeFrameHeight = 480;
inline constexpr std::int32_t ScopeWindowWidth = 600;
inline constexpr std::int32_t ScopeWindowHeight = 360;
// Where the window lies in the frame.
inline constexpr std::int32_t ScopeWindowX = 20;
inline constexpr std::int32_t ScopeWindowY = 60;

// "SNIPERS1": the frame's 640 x 480 bytes from the entry's data position. A missing entry throws
// the key-not-found exception, bytes past the archive's end the out-of-range exception.
std::shared_ptr<const Formats::Texture> ReadScopeFrame(const Formats::Bni& archive);
// "SNIPERS2": the window picture decoded from 4 bytes after the entry's data position.
std::shared_ptr<const Formats::Texture> ReadScopeWindow(const Formats::Bni& archive);

// The 600 x 360 pixels the codes from start on give; pixels never written are 0. Decoding stops at
// 0xFF00, at the last whole code of the input, once the pixels are full, and at a run whose bytes
// reach past the input (the run is cut there).
Formats::ByteVector DecodeScreenImage(Formats::ByteSpan bytes, std::int32_t start);

// The frame with the window cut out: transparent inside the window, and on the window's one-pixel
// border transparent only where the window picture is. The frame itself is not changed.
std::shared_ptr<const Formats::Texture> CutScopeWindow(const Formats::Texture& frame, const Formats::Texture& window);

} // namespace Qor::Game::Hud
