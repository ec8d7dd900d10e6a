#pragma once
// The game-file writers the demo is made with, under the demo's own namespace.

#include "fixtures/ArchiveWriter.h"
#include "fixtures/ByteWriter.h"
#include "fixtures/CmiWriter.h"
#include "fixtures/DtiWriter.h"
#include "fixtures/FlcWriter.h"
#include "fixtures/FontWriter.h"
#include "fixtures/ModelWriter.h"
#include "fixtures/MtoWriter.h"
#include "fixtures/PictureWriter.h"
#include "fixtures/SniWriter.h"
#include "fixtures/SpriteWriter.h"
#include "fixtures/WaveWriter.h"

namespace Qor::Demo {

using namespace Qor::Tests;

} // namespace Qor::Demo
