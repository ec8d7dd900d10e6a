#pragma once
// The HUD's and its overlays' pictures in the sprite archive: the status ring, the skull, the
// digits, the pickups' icons, the cross hair, the sniper scope and the bomb sight.

#include "tools/demo/Writers.h"

#include <vector>

namespace Qor::Demo {

// The number of the pickups' icon frames: every item number and consumable kind has one.
inline constexpr std::int32_t PickupIconCount = 12;

// digitsFont is the font entry the digits are drawn with.
std::vector<ArchiveEntry> HudSprites(const Bytes& digitsFont);

// The pictures "SC_STAT", "SKULL", "SNIP_TXT" and "PICKUPS" alone, as the fall's HUD reads them.
std::vector<ArchiveEntry> StatusSprites(const Bytes& digitsFont);

} // namespace Qor::Demo
