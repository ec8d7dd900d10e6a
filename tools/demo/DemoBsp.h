#pragma once
// Arena geometry with its collision tree from a soup of triangles: the splitting plane of each
// node is chosen among its triangles' planes by balance and cuts (|front - back| + 8 x cuts),
// crossing triangles are cut, coplanar ones stay at the node (range 0 those facing along its
// normal, range 1 those facing against it); nodes and their triangles are stored in pre-order and
// equal corners share one vertex. The arena's triangles are wound as the game sees them: from the
// side that cross(c - a, b - a) points at.

#include "tools/demo/Writers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qor::Demo {

struct SoupTriangle {
    // Wound so that cross(b - a, c - a) points at the side the player sees.
    std::array<Vector3, 3> Corners;
    std::array<float, 6> Uv{};
    std::int16_t Material = 0;
    std::int32_t Flags = 0;
};

// Throws when the arena would need more vertices, triangles or nodes than the file can index.
GeometryFixture BuildArenaGeometry(const std::vector<SoupTriangle>& soup, std::vector<std::string> materials);

} // namespace Qor::Demo
