#pragma once
// The slides the main menu shows after its title movie, MISC/QORS_001.GIF and on: space scenes
// with a caption, each in its own colours above the system colours of the text.

#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoMenus.h"
#include "tools/demo/DemoRandom.h"

#include <cstdint>

namespace Qor::Demo {

inline constexpr std::int32_t SlideCount = 3;

void WriteSlides(DemoFolder& folder, const DemoFonts& fonts, DemoRandom random);

} // namespace Qor::Demo
