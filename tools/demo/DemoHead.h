#pragma once
// The score page's head, one for each head shot: the multi-part model "XGHEAD" of the statistics
// archive (an alien's egg-shaped head with big eyes and an antenna, about 1.9 units tall, its
// face towards -y and z up), its palette "PAL" and its skin texture "XGSKIN" in MISC/STATS.MTI.

#include "tools/demo/Writers.h"

namespace Qor::Demo {

ModelFixture HeadModel();
// 256 RGB triplets; the head uses colours 64 and up, which the screen keeps over its own.
Bytes HeadPalette();
// MISC/STATS.MTI.
Bytes HeadTextures();

} // namespace Qor::Demo
