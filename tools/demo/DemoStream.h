#pragma once
// The stream ride's files: STREAM/STREAM.BNI (the tunnel's tiles, its lights and planet, the
// HUD's status pictures, the palette, the riders' and the chased ones' models and animations,
// the ride's sounds) and STREAM/STREAM.MTI with the models' textures.

#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoRandom.h"

namespace Qor::Demo {

void WriteStream(DemoFolder& folder, const Bytes& digitsFont, DemoRandom random);

} // namespace Qor::Demo
