#pragma once
// The game-file writers of the authoring library that the demo is made with, under the demo's
// own namespace.

#include "tools/authoring/geometry/ModelWriter.h"
#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/io/ByteWriter.h"
#include "tools/authoring/levels/CmiWriter.h"
#include "tools/authoring/levels/DtiWriter.h"
#include "tools/authoring/media/FlcWriter.h"
#include "tools/authoring/media/SniWriter.h"
#include "tools/authoring/media/WaveWriter.h"
#include "tools/authoring/pictures/ArchiveWriter.h"
#include "tools/authoring/pictures/FontWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "tools/authoring/pictures/SpriteWriter.h"

namespace Qor::Demo {

using namespace Qor::Authoring;

} // namespace Qor::Demo
