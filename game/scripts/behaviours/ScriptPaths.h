#pragma once
// Keyframed paths in a level's script data. A path at a byte offset holds a u32 key count, then
// 40 bytes per key: the int32 time, the position, the incoming and the outgoing tangent (three
// float32 each). Every read is bounds-checked: a path outside the data gives the byte reader's
// out-of-range exception.

#include "runtime/io/Bytes.h"
#include "runtime/math/Vector3.h"

#include <cstdint>

namespace Qor::Game::Scripts::ScriptPaths {

inline constexpr std::int32_t KeySize = 40;

// The key count of the path.
std::uint32_t Count(Formats::ByteSpan data, std::int32_t path);
// The time of a key.
std::int32_t Duration(Formats::ByteSpan data, std::int32_t path, std::int32_t key);
// The point at a time, relative to the path's own origin: the cubic Hermite curve of the last
// segment whose start key lies before the time (the first segment when none does). Times beyond
// the last key extrapolate the last segment.
Vector3 Keyframe(Formats::ByteSpan data, std::int32_t path, float time);

} // namespace Qor::Game::Scripts::ScriptPaths
