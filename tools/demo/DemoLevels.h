#pragma once
// The campaign's levels 3 to 8: each a described layout compiled by the level compiler into an
// arena with its collision tree, the level's materials and palette, a sky, the start, the
// level's scripts with the spots that place their things, and the level's sounds.

#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoLayout.h"
#include "tools/demo/DemoRandom.h"

#include <array>
#include <string>

namespace Qor::Demo {

struct DemoLevel {
    std::int32_t Number = 3;
    std::string Title;       // shown on its loading picture
    std::int32_t Storeys = 2;
    std::int32_t Columns = 2;
    float Panel = 4;       // the size the level compiler cuts the faces into
};

// The levels in file-number order.
const std::array<DemoLevel, 6>& DemoLevels();

// The name of every level's one arena.
inline constexpr const char* ArenaName = "HOUSE";

struct LevelReport {
    std::size_t Triangles = 0;
    std::size_t Vertices = 0;
    std::size_t Nodes = 0;
};

// The level's layout; random is the level's own.
DemoLayout LayoutOf(const DemoLevel& level, const DemoRandom& random);
// Writes the level's own files.
LevelReport WriteLevel(DemoFolder& folder, const DemoLevel& level, const DemoLayout& layout, DemoRandom random);

} // namespace Qor::Demo
