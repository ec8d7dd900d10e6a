#pragma once
// Screenshots and captured frames as 32-bit top-down BMP files: a 54-byte header, then the
// pixels row after row from the top, each as blue, green, red, alpha.

#include "runtime/io/Bytes.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Qor::Engine::Render {

inline constexpr std::int32_t BmpHeaderSize = 54;

// The whole file for an RGBA image of width x height pixels. Throws the standard out-of-range
// exception when a side is negative, the file would not fit a 32-bit size, or the bytes hold
// fewer than width x height x 4 bytes.
Formats::ByteVector EncodeBmp(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgba);

// Encodes the image and writes the file whole.
void WriteBmp(std::string_view path, std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgba);

} // namespace Qor::Engine::Render
