#pragma once
// The intro splash, the entry "INTRO1A" of the options archive: the title over a planet's
// horizon, in a night palette that the splash cross-fades into a dawn one.

#include "tools/demo/DemoMenus.h"
#include "tools/demo/DemoRandom.h"

namespace Qor::Demo {

inline constexpr std::int32_t SplashWidth = 600;
inline constexpr std::int32_t SplashHeight = 360;

Bytes SplashEntry(const DemoFonts& fonts, DemoRandom random);

} // namespace Qor::Demo
