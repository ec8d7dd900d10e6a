/*
 * Turns each node's two triangle ranges into grids of flat bounding rectangles. The constructor
 * asks Build for one grid per range and records its number, or -1 where the range gets none. Build
 * drops the normal's largest axis, boxes the triangles in the other two and grows the boxes by a
 * rounding room.
 */
#include "game/collision/PlaneIndex.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Collision {

PlaneIndex::PlaneIndex(const Formats::Arena& arena) {
    m_gridOf.reserve(2 * arena.Nodes.size());
    // Node n's First range lands at entry 2n and its Second at 2n + 1, so a refused range must
    // still push its -1.
    for (const Formats::Arena::Node& node : arena.Nodes) {
        m_gridOf.push_back(Build(arena, node, node.First));
        m_gridOf.push_back(Build(arena, node, node.Second));
    }
}

// Ties go to X, then Y: (0, -1, 0) gives {0, 2}.
PlaneIndex::Axes PlaneIndex::AxesOf(Vector3 normal) {
    const float ax = std::fabs(normal.X);
    const float ay = std::fabs(normal.Y);
    const float az = std::fabs(normal.Z);
    if (ax >= ay && ax >= az) {
        return {1, 2};
    }
    if (ay >= az) {
        return {0, 2};
    }
    return {0, 1};
}

std::int32_t PlaneIndex::Build(const Formats::Arena& arena, const Formats::Arena::Node& node,
                               const Formats::Arena::TriangleRange& range) {
    if (range.End - range.Begin < SmallestIndexed) {
        return -1;
    }
    const Vector3 normal = node.Normal;
    if (!std::isfinite(normal.X) || !std::isfinite(normal.Y) || !std::isfinite(normal.Z)) {
        return -1;
    }
    // The three axis numbers sum to 3, so {0, 2} leaves 1 as the axis across.
    const Axes axes = AxesOf(normal);
    // The largest part is the one both kinds of query project across; a sweep skips it below 0.1.
    const int across = 3 - axes.U - axes.V;
    if (!(std::fabs(Component(normal, across)) >= AxisPart)) {
        return -1;
    }
    std::vector<Rect2> rects(static_cast<std::size_t>(range.End - range.Begin));
    float scale = 0;
    for (std::int32_t t = range.Begin; t < range.End; ++t) {
        if (arena.IsTriangleMarked(t)) {
            continue; // never tested: its rectangle stays empty
        }
        Rect2& rect = rects[static_cast<std::size_t>(t - range.Begin)];
        for (int k = 0; k < 3; ++k) {
            const Vector3 corner = arena.Vertices[static_cast<std::size_t>(arena.Indices[static_cast<std::size_t>(3 * t + k)])];
            for (const float part : {corner.X, corner.Y, corner.Z}) {
                // Written negated so that a NaN corner also refuses the whole range.
                if (!(std::fabs(part) < LargestScale)) {
                    return -1;
                }
                scale = std::max(scale, std::fabs(part));
            }
            const float u = Component(corner, axes.U);
            const float v = Component(corner, axes.V);
            rect = k == 0 ? Rect2{u, v, u, v}
                          : Rect2{std::min(rect.MinX, u), std::min(rect.MinY, v), std::max(rect.MaxX, u), std::max(rect.MaxY, v)};
        }
    }
    const float room = RoomAt(scale);
    for (Rect2& rect : rects) {
        // Marked triangles keep their slot, so rectangle i stays triangle Begin + i, but must not
        // grow out of being empty.
        if (!rect.IsEmpty()) {
            rect = rect.Grown(room);
        }
    }
    m_grids.emplace_back(rects);
    return static_cast<std::int32_t>(m_grids.size() - 1);
}

} // namespace Qor::Game::Collision
