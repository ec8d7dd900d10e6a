#pragma once
// Writes the intro splash's record: two palettes of 256 RGB triplets, then the picture's indices
// packed in runs. A control byte c of 1 to 127 repeats the byte after it c times, one of 128 to
// 255 copies the 256 - c bytes after it, and 0 ends the data.

#include <cstdint>
#include <vector>

namespace Qor::Authoring {

using Bytes = std::vector<std::uint8_t>;

// Every stretch of equal bytes (at most 127 at a time) as a repeat, the bytes between them (at
// most 128 at a time) as copies, and the end mark.
Bytes PackSplashRuns(const Bytes& pixels);
// Both palettes must hold 768 bytes.
Bytes SplashRecord(const Bytes& firstRgb, const Bytes& secondRgb, const Bytes& pixels);

} // namespace Qor::Authoring
