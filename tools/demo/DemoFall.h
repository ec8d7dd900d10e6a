#pragma once
// The free fall's files: its archive (models, animations, palettes, the ground far below, the
// space backdrop, clouds, speed lines and the HUD's status pictures), one texture archive per
// fall and its sounds.

#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoRandom.h"

namespace Qor::Demo {

// The fall numbers n of "LEVEL{n}" and "FALL3D/FALL3D_{n}.MTI".
inline constexpr std::int32_t FallCount = 5;

void WriteFall(DemoFolder& folder, const Bytes& digitsFont, DemoRandom random);

} // namespace Qor::Demo
