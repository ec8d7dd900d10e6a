#pragma once
// The triangles of each range of each tree node as rectangles in the two coordinates across the
// largest part of the node's normal, so that a query tests only the triangles whose rectangles
// reach its point or box. Every test of a point or a box against a triangle in its node's plane
// fails for a triangle whose rectangle misses the place asked; the rectangles keep a little room
// for rounding.
//
// Small ranges, and ranges whose node normal or triangles a rectangle cannot hold (not numbers,
// coordinates beyond any level, or a normal with no part of 0.1 or more), have no index: their
// queries test every triangle.

#include "formats/geometry/Arena.h"
#include "runtime/math/RectGrid.h"
#include "runtime/math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Qor::Game::Collision {

class PlaneIndex {
public:
    // The two coordinates of a projection: 0 x, 1 y, 2 z.
    struct Axes {
        int U = 0;
        int V = 1;
    };

    // Ranges with fewer triangles are tested whole.
    static constexpr std::int32_t SmallestIndexed = 8;

    PlaneIndex() = default;
    explicit PlaneIndex(const Formats::Arena& arena);

    // The coordinates across the normal's largest part, ties going to x and then to y: (y, z),
    // (x, z) or (x, y).
    static Axes AxesOf(Vector3 normal);
    static float Component(Vector3 v, int axis) { return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z); }
    // The largest size of a part of a segment's ends: the size of coordinate its rounding follows.
    static float LargestPart(Vector3 from, Vector3 to) {
        return std::max({std::fabs(from.X), std::fabs(from.Y), std::fabs(from.Z), std::fabs(to.X), std::fabs(to.Y), std::fabs(to.Z)});
    }
    // The factor of a slab test along an axis the segment moves by part: its inverse, or a large
    // finite factor where it hardly moves, so that the products stay ordered numbers.
    static float SlabFactor(float part) {
        constexpr float Large = 1e30f;
        return std::fabs(part) < 1 / Large ? Large : 1 / part;
    }

    // The grid of the node's range (0 or 1) over the range's places (triangle minus Begin); null
    // when the range has none or the index was never built.
    const RectGrid* GridOf(std::int32_t node, int range) const {
        if (m_gridOf.empty()) {
            return nullptr;
        }
        const std::int32_t grid = m_gridOf[2 * static_cast<std::size_t>(node) + static_cast<std::size_t>(range)];
        return grid < 0 ? nullptr : &m_grids[static_cast<std::size_t>(grid)];
    }
    // The room to add around a place asked at that size of coordinate, for rounding.
    static float RoomAt(float scale) { return RoundingRoom * (1 + scale); }

private:
    static constexpr float RoundingRoom = 1e-4f;
    static constexpr float LargestScale = 1e15f;
    static constexpr float AxisPart = 0.1f;

    // The grid of the range, or -1.
    std::int32_t Build(const Formats::Arena& arena, const Formats::Arena::Node& node, const Formats::Arena::TriangleRange& range);

    std::vector<RectGrid> m_grids;
    std::vector<std::int32_t> m_gridOf; // two per node
};

} // namespace Qor::Game::Collision
