#pragma once
// The fingerprint of a paletted image with its palette: 16 lower-case hexadecimal digits of the
// SHA-256 of its size, its index bytes and the colours of the indices it uses (index 0 left
// out). The same pixels under the same used colours give the same key whatever the image's name.

#include "formats/pictures/Texture.h"

#include <cstdint>
#include <span>
#include <string>

namespace Qor::Game::Mods {

// The palette is 256 entries of R, G, B, A; entries beyond a shorter palette count as black.
std::string ContentKey(const Formats::Texture& image, std::span<const std::uint8_t> palette);

} // namespace Qor::Game::Mods
