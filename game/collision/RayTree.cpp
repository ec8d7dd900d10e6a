#include "game/collision/RayTree.h"

#include "runtime/math/RectGrid.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace Qor::Game::Collision {
namespace {

using ArenaNode = Formats::Arena::Node;
using Range = Formats::Arena::TriangleRange;

constexpr float Largest = std::numeric_limits<float>::max();
constexpr float Infinity = std::numeric_limits<float>::infinity();
// Floors and ceilings for the floor mode.
constexpr float FloorSlope = 0.5f;
// Planes holding a ray that the walk looks behind on both sides, one inside the other.
constexpr int InPlaneDepth = 16;
// The listed triangles the layout may hold, per triangle of the arena.
constexpr std::int64_t ListedPerTriangle = 16;
// The cells of a range's grid per side at most, and the entries it may hold per triangle.
constexpr float MaximumCellsPerSide = 256;
constexpr std::int64_t EntriesPerTriangle = 8;
// The fourth lane of the box test: a slab that holds every parameter.
constexpr float OpenSlab = 1e30f;

float Component(Vector3 v, int axis) {
    return PlaneIndex::Component(v, axis);
}

// The point's two coordinates of a projection, read by index: the axes change from node to node
// along a ray's walk, where a choice between the parts would be a branch no predictor foresees.
void Project(Vector3 point, int uAxis, int vAxis, float& u, float& v) {
    const float parts[3] = {point.X, point.Y, point.Z};
    u = parts[uAxis];
    v = parts[vAxis];
}

const Range& RangeOf(const ArenaNode& node, int range) {
    return range == 0 ? node.First : node.Second;
}

bool IsFinite(const RayTree::Bounds& bounds) {
    for (const float part : {bounds.Min.X, bounds.Min.Y, bounds.Min.Z, bounds.Max.X, bounds.Max.Y, bounds.Max.Z}) {
        if (!std::isfinite(part)) {
            return false;
        }
    }
    return true;
}

bool IsEmpty(const RayTree::Bounds& bounds) {
    return bounds.Min.X > bounds.Max.X;
}

// The smallest and largest plane distance over the box.
void DistanceSpan(Vector3 normal, float d, const RayTree::Bounds& bounds, float& low, float& high) {
    const Vector3 centre = (bounds.Min + bounds.Max) * 0.5f;
    const Vector3 half = (bounds.Max - bounds.Min) * 0.5f;
    const float middle = Vector3::Dot(normal, centre) + d;
    const float spread = std::fabs(normal.X) * half.X + std::fabs(normal.Y) * half.Y + std::fabs(normal.Z) * half.Z;
    low = middle - spread;
    high = middle + spread;
}

// The range the floor mode reads at a node: -1 for a wall, else 1 below FloorSlope, else 0.
int FloorRangeOf(Vector3 normal) {
    if (std::fabs(normal.Z) < FloorSlope) {
        return -1;
    }
    return normal.Z < FloorSlope ? 1 : 0;
}

bool Holds(const Rect2& area, float u, float v) {
    return (u >= area.MinX) & (u <= area.MaxX) & (v >= area.MinY) & (v <= area.MaxY);
}

// The three parts of a triangle's corners along one coordinate, in the first three lanes (the
// fourth is 0).
__m128 CornerParts(const float (&parts)[3]) {
    return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(parts)), _mm_load_ss(parts + 2));
}

// Whether the point (u, v) lies in the projected triangle by the crossing rule: an odd number of
// edges cross the line v = 0 (relative to the point) on the side u > 0. Every edge's crossing is
// worked out, and counted when the edge reaches across. The three edges go side by side, edge i
// in lane i from corner i to the next, each lane with the arithmetic of one edge on its own.
bool Encloses(const float (&us)[3], const float (&vs)[3], float u, float v) {
    const __m128 du = _mm_sub_ps(CornerParts(us), _mm_set1_ps(u));
    const __m128 dv = _mm_sub_ps(CornerParts(vs), _mm_set1_ps(v));
    const __m128 duNext = _mm_shuffle_ps(du, du, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 dvNext = _mm_shuffle_ps(dv, dv, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 zero = _mm_setzero_ps();
    const __m128 across = _mm_xor_ps(_mm_cmpge_ps(dv, zero), _mm_cmpge_ps(dvNext, zero));
    const __m128 crossing = _mm_sub_ps(du, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(duNext, du), dv), _mm_sub_ps(dvNext, dv)));
    const int counted = _mm_movemask_ps(_mm_and_ps(across, _mm_cmpgt_ps(crossing, zero))) & 7;
    // Odd for one edge or all three.
    return counted == 1 || counted == 2 || counted == 4 || counted == 7;
}

} // namespace

std::int32_t RayTree::ColumnOf(const RangeSlots& slots, float u) {
    return RectGrid::CellAlong((u - slots.MinU) * slots.CellsPerU, slots.Columns);
}

std::int32_t RayTree::RowOf(const RangeSlots& slots, float v) {
    return RectGrid::CellAlong((v - slots.MinV) * slots.CellsPerV, slots.Rows);
}

RayTree::RayTree(const Formats::Arena& arena, const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back) {
    std::int64_t listed = 0;
    for (const ArenaNode& node : arena.Nodes) {
        listed += (node.First.End - node.First.Begin) + (node.Second.End - node.Second.Begin);
    }
    if (arena.Nodes.empty() || listed > ListedPerTriangle * (arena.TriangleCount() + 64)) {
        return;
    }
    m_nodes.reserve(arena.Nodes.size());
    for (std::size_t i = 0; i < arena.Nodes.size(); ++i) {
        const ArenaNode& source = arena.Nodes[i];
        Node node;
        node.Normal = source.Normal;
        node.D = source.D;
        node.Front = front[i];
        node.Back = back[i];
        const PlaneIndex::Axes axes = PlaneIndex::AxesOf(source.Normal);
        node.U = static_cast<std::uint8_t>(axes.U);
        node.V = static_cast<std::uint8_t>(axes.V);
        node.FloorRange = static_cast<std::int8_t>(FloorRangeOf(source.Normal));
        m_nodes.push_back(node);
    }
    BoundSubtrees(arena);
    LayOutWalks();
    std::vector<NearestHitTree::Face> faces;
    LayOutRanges(arena, faces);
    LayOutNearestHits(front, back, faces);
    // A walk leaves at most one plane pending per node of its path, and no node is twice on a
    // path.
    m_stack.resize(arena.Nodes.size() + 8);
}

const RayTree::Bounds& RayTree::SubtreeBounds(std::int32_t node, Hits hits) const {
    return m_bounds[static_cast<std::size_t>(hits) * m_nodes.size() + static_cast<std::size_t>(node)];
}

// The triangles' rectangle in the two coordinates across the normal's largest part, and across
// it the plane's height over that rectangle; every box of an odd node (a normal or corner that is
// not a finite number, or a plane with no part across) holds everything. A straight-up or down
// segment has the same distance from a plane without a z part at both ends: it never crosses one.
RayTree::Bounds RayTree::HitBoundsOf(const Formats::Arena& arena, std::int32_t i, Hits hits) const {
    const Bounds everything{{-Infinity, -Infinity, -Infinity}, {Infinity, Infinity, Infinity}};
    const Bounds nothing{{Largest, Largest, Largest}, {-Largest, -Largest, -Largest}};
    const ArenaNode& node = arena.Nodes[static_cast<std::size_t>(i)];
    const int u = m_nodes[static_cast<std::size_t>(i)].U;
    const int v = m_nodes[static_cast<std::size_t>(i)].V;
    const int across = 3 - u - v;
    const float nu = Component(node.Normal, u);
    const float nv = Component(node.Normal, v);
    const float nw = Component(node.Normal, across);
    if (!std::isfinite(nu) || !std::isfinite(nv) || !std::isfinite(nw) || !std::isfinite(node.D) || nw == 0) {
        return everything;
    }
    const int floorRange = m_nodes[static_cast<std::size_t>(i)].FloorRange;
    if (hits == Hits::Upright && node.Normal.Z == 0) {
        return nothing;
    }
    float u0 = Largest;
    float v0 = Largest;
    float u1 = -Largest;
    float v1 = -Largest;
    float scale = std::fabs(node.D);
    for (int r = 0; r < 2; ++r) {
        if (hits == Hits::FloorMode && r != floorRange) {
            continue;
        }
        const Range& range = RangeOf(node, r);
        for (std::int32_t t = range.Begin; t < range.End; ++t) {
            if (arena.IsTriangleMarked(t)) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const Vector3 corner = arena.Vertices[static_cast<std::size_t>(arena.Indices[static_cast<std::size_t>(3 * t + k)])];
                const float cu = Component(corner, u);
                const float cv = Component(corner, v);
                if (!std::isfinite(cu) || !std::isfinite(cv)) {
                    return everything;
                }
                u0 = std::min(u0, cu);
                u1 = std::max(u1, cu);
                v0 = std::min(v0, cv);
                v1 = std::max(v1, cv);
                scale = std::max({scale, std::fabs(cu), std::fabs(cv)});
            }
        }
    }
    if (u0 > u1) {
        return nothing;
    }
    float w0 = Largest;
    float w1 = -Largest;
    for (const float cu : {u0, u1}) {
        for (const float cv : {v0, v1}) {
            const float w = -(node.D + nu * cu + nv * cv) / nw;
            w0 = std::min(w0, w);
            w1 = std::max(w1, w);
        }
    }
    if (!std::isfinite(w0) || !std::isfinite(w1)) {
        return everything;
    }
    scale = std::max({scale, std::fabs(w0), std::fabs(w1)});
    const float room = PlaneIndex::RoomAt(scale);
    Bounds bounds;
    float* low[3] = {&bounds.Min.X, &bounds.Min.Y, &bounds.Min.Z};
    float* high[3] = {&bounds.Max.X, &bounds.Max.Y, &bounds.Max.Z};
    *low[u] = u0 - room;
    *high[u] = u1 + room;
    *low[v] = v0 - room;
    *high[v] = v1 + room;
    *low[across] = w0 - room;
    *high[across] = w1 + room;
    return bounds;
}

// Children before their parents, each node once (the walks' tree has no loops).
void RayTree::BoundSubtrees(const Formats::Arena& arena) {
    m_bounds.resize(3 * m_nodes.size());
    enum : std::uint8_t { Unseen, Open, Done };
    std::vector<std::uint8_t> state(m_nodes.size(), Unseen);
    std::vector<std::int32_t> pending{0};
    while (!pending.empty()) {
        const std::int32_t i = pending.back();
        const auto at = static_cast<std::size_t>(i);
        const Node& node = m_nodes[at];
        if (state[at] == Unseen) {
            state[at] = Open;
            for (const std::int32_t child : {node.Front, node.Back}) {
                if (child >= 0 && state[static_cast<std::size_t>(child)] == Unseen) {
                    pending.push_back(child);
                }
            }
            continue;
        }
        pending.pop_back();
        if (state[at] == Done) {
            continue;
        }
        state[at] = Done;
        for (const Hits hits : {Hits::AllSurfaces, Hits::FloorMode, Hits::Upright}) {
            Bounds bounds = HitBoundsOf(arena, i, hits);
            for (const std::int32_t child : {node.Front, node.Back}) {
                if (child >= 0) {
                    const Bounds& inner = SubtreeBounds(child, hits);
                    bounds.Min = Vector3::Min(bounds.Min, inner.Min);
                    bounds.Max = Vector3::Max(bounds.Max, inner.Max);
                }
            }
            m_bounds[static_cast<std::size_t>(hits) * m_nodes.size() + at] = bounds;
        }
    }
}

// Each kind's walk nodes: a child whose box of that kind's hits is empty is left out (the walk
// finds nothing there), and the reaches are measured on the kind's boxes, which hold all its hits.
void RayTree::LayOutWalks() {
    for (int kind = 0; kind < KindCount; ++kind) {
        const auto hits = static_cast<Hits>(kind);
        std::vector<WalkNode>& walk = m_walks[kind];
        walk.resize(m_nodes.size());
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            const Node& node = m_nodes[i];
            WalkNode& w = walk[i];
            w.Normal = node.Normal;
            w.D = node.D;
            const Bounds& bounds = SubtreeBounds(static_cast<std::int32_t>(i), hits);
            const float low[4] = {bounds.Min.X, bounds.Min.Y, bounds.Min.Z, -OpenSlab};
            const float high[4] = {bounds.Max.X, bounds.Max.Y, bounds.Max.Z, OpenSlab};
            std::copy(low, low + 4, w.Min);
            std::copy(high, high + 4, w.Max);
            auto kept = [&](std::int32_t child) { return child >= 0 && !IsEmpty(SubtreeBounds(child, hits)) ? child : -1; };
            w.Front = kept(node.Front);
            w.Back = kept(node.Back);
            auto reachOf = [&](std::int32_t child, bool front) {
                if (child < 0) {
                    return 0.0f;
                }
                const Bounds& inner = SubtreeBounds(child, hits);
                if (!IsFinite(inner) || !std::isfinite(node.D) || !std::isfinite(node.Normal.X) ||
                    !std::isfinite(node.Normal.Y) || !std::isfinite(node.Normal.Z)) {
                    return Infinity;
                }
                float lowest = 0;
                float highest = 0;
                DistanceSpan(node.Normal, node.D, inner, lowest, highest);
                const float reach = front ? -lowest : highest;
                return std::isfinite(reach) ? std::max(reach, 0.0f) : Infinity;
            };
            // The plane's own rounding joins the reaches, so the walk adds only the ray's.
            const float planeRoom = PlaneIndex::RoomAt(std::fabs(node.D));
            w.FrontReach = reachOf(w.Front, true) + planeRoom;
            w.BackReach = reachOf(w.Back, false) + planeRoom;
            const float normalSize = std::fabs(node.Normal.X) + std::fabs(node.Normal.Y) + std::fabs(node.Normal.Z);
            if (std::isfinite(normalSize) && std::isfinite(planeRoom)) {
                m_largestNormal = std::max(m_largestNormal, normalSize);
            } else {
                w.FrontReach = Infinity;
                w.BackReach = Infinity;
            }
        }
    }
}

// A grid of about one cell per triangle over the range's rectangle, its cells halved while the
// triangles reach too many; one cell for a small range or one a rectangle cannot hold (its
// factors 0, so that every point and rectangle finds cell 0). A point and a rectangle find their
// cells through the same rising function of the coordinates, so a triangle whose rectangle holds
// the point is listed in the point's cell.
void RayTree::LayOutCells(RangeSlots& slots, const Rect2& area, const std::vector<CellEntry>& triangles) {
    const float width = area.MaxX - area.MinX;
    const float height = area.MaxY - area.MinY;
    if (slots.Count >= PlaneIndex::SmallestIndexed && !area.IsEmpty() && std::isfinite(width) && std::isfinite(height) &&
        std::isfinite(area.MinX) && std::isfinite(area.MinY)) {
        ChooseGrid(slots, area, triangles);
    }
    const auto cells = static_cast<std::size_t>(slots.Columns) * static_cast<std::size_t>(slots.Rows);
    std::vector<std::vector<std::int32_t>> lists(cells);
    for (std::int32_t p = 0; p < slots.Count; ++p) {
        const Rect2& a = triangles[static_cast<std::size_t>(p)].Area;
        if (a.IsEmpty()) {
            continue;
        }
        for (std::int32_t row = RowOf(slots, a.MinY); row <= RowOf(slots, a.MaxY); ++row) {
            for (std::int32_t column = ColumnOf(slots, a.MinX); column <= ColumnOf(slots, a.MaxX); ++column) {
                lists[static_cast<std::size_t>(row) * static_cast<std::size_t>(slots.Columns) + static_cast<std::size_t>(column)]
                    .push_back(p);
            }
        }
    }
    slots.FirstCell = static_cast<std::int32_t>(m_cellStarts.size());
    for (const std::vector<std::int32_t>& list : lists) {
        m_cellStarts.push_back(static_cast<std::int32_t>(m_cellEntries.size()));
        for (const std::int32_t p : list) {
            m_cellEntries.push_back(triangles[static_cast<std::size_t>(p)]);
        }
    }
    m_cellStarts.push_back(static_cast<std::int32_t>(m_cellEntries.size()));
}

// The grid of a range of many triangles over its finite rectangle.
void RayTree::ChooseGrid(RangeSlots& slots, const Rect2& area, const std::vector<CellEntry>& triangles) {
    const float width = area.MaxX - area.MinX;
    const float height = area.MaxY - area.MinY;
    const float side = std::sqrt(std::max(width * height, 0.0f) / static_cast<float>(slots.Count));
    auto cellsAlong = [&](float extent) {
        return side > 0 && extent > 0 ? static_cast<std::int32_t>(std::clamp(std::ceil(extent / side), 1.0f, MaximumCellsPerSide))
                                      : 1;
    };
    std::int32_t columns = cellsAlong(width);
    std::int32_t rows = cellsAlong(height);
    for (;;) {
        slots.Columns = columns;
        slots.Rows = rows;
        slots.MinU = area.MinX;
        slots.MinV = area.MinY;
        slots.CellsPerU = width > 0 ? static_cast<float>(columns) / width : 0.0f;
        slots.CellsPerV = height > 0 ? static_cast<float>(rows) / height : 0.0f;
        std::int64_t entries = 0;
        for (const CellEntry& triangle : triangles) {
            const Rect2& a = triangle.Area;
            if (!a.IsEmpty()) {
                entries += static_cast<std::int64_t>(ColumnOf(slots, a.MaxX) - ColumnOf(slots, a.MinX) + 1) *
                           (RowOf(slots, a.MaxY) - RowOf(slots, a.MinY) + 1);
            }
        }
        if (entries <= EntriesPerTriangle * slots.Count || (columns == 1 && rows == 1)) {
            return;
        }
        columns = std::max(columns / 2, 1);
        rows = std::max(rows / 2, 1);
    }
}

// Each range's triangles in its node's projection, their rectangles grown by the room for
// rounding that the index has (a point outside a triangle's rectangle by more than that is
// outside the triangle), and laid out in the range's cells.
void RayTree::LayOutRanges(const Formats::Arena& arena, std::vector<NearestHitTree::Face>& faces) {
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        Node& node = m_nodes[i];
        for (int r = 0; r < 2; ++r) {
            const Range& range = RangeOf(arena.Nodes[i], r);
            RangeSlots& slots = node.Ranges[r];
            slots.Begin = range.Begin;
            slots.Count = std::max(range.End - range.Begin, 0);
            std::vector<CellEntry> triangles;
            float scale = 0;
            for (std::int32_t t = range.Begin; t < range.End; ++t) {
                triangles.push_back(Projected(arena, node, t, scale));
            }
            const float room = PlaneIndex::RoomAt(scale);
            Rect2 area;
            for (CellEntry& triangle : triangles) {
                Rect2& grown = triangle.Area;
                if (grown.IsEmpty()) {
                    continue;
                }
                grown = grown.Grown(room);
                area = area.IsEmpty() ? grown
                                      : Rect2{std::min(area.MinX, grown.MinX), std::min(area.MinY, grown.MinY),
                                              std::max(area.MaxX, grown.MaxX), std::max(area.MaxY, grown.MaxY)};
            }
            LayOutCells(slots, area, triangles);
            // The box tree tests the same triangles with the same rectangles.
            for (const CellEntry& triangle : triangles) {
                if (!triangle.Area.IsEmpty()) {
                    NearestHitTree::Face face;
                    face.Node = static_cast<std::int32_t>(i);
                    face.Triangle = triangle.Triangle;
                    face.Area = triangle.Area;
                    std::copy(triangle.U, triangle.U + 3, face.U);
                    std::copy(triangle.V, triangle.V + 3, face.V);
                    faces.push_back(face);
                }
            }
            const float bounds[4] = {area.MinX, area.MinY, -area.MaxX, -area.MaxY};
            std::copy(bounds, bounds + 4, node.Areas[r]);
        }
    }
}

// The box tree over the ranges' triangles as the walk tests them, with the walk's planes and
// children.
void RayTree::LayOutNearestHits(const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back,
                                const std::vector<NearestHitTree::Face>& faces) {
    std::vector<NearestHitTree::Plane> planes;
    planes.reserve(m_nodes.size());
    for (const Node& node : m_nodes) {
        planes.push_back({node.Normal, node.D, node.U, node.V});
    }
    m_nearest = NearestHitTree(planes, front, back, faces);
}

// A triangle's corners in the node's projection and their rectangle (everything for a corner
// that is not a finite number, nothing for a marked triangle); scale grows to the largest size of
// a finite part of its corners.
RayTree::CellEntry RayTree::Projected(const Formats::Arena& arena, const Node& node, std::int32_t t, float& scale) {
    CellEntry triangle{};
    triangle.Area = Rect2{};
    triangle.Triangle = t;
    if (arena.IsTriangleMarked(t)) {
        return triangle;
    }
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
        const Vector3 corner = arena.Vertices[static_cast<std::size_t>(arena.Indices[static_cast<std::size_t>(3 * t + k)])];
        triangle.U[k] = Component(corner, node.U);
        triangle.V[k] = Component(corner, node.V);
        for (const float part : {corner.X, corner.Y, corner.Z}) {
            finite = finite && std::isfinite(part);
            if (std::isfinite(part)) {
                scale = std::max(scale, std::fabs(part));
            }
        }
    }
    const float* us = triangle.U;
    const float* vs = triangle.V;
    triangle.Area = finite ? Rect2{std::min({us[0], us[1], us[2]}), std::min({vs[0], vs[1], vs[2]}), std::max({us[0], us[1], us[2]}),
                                   std::max({vs[0], vs[1], vs[2]})}
                           : Rect2{-Infinity, -Infinity, Infinity, Infinity};
    return triangle;
}

std::int32_t RayTree::Cast(Vector3 from, Vector3 to, bool floorMode, std::uint32_t mask, const std::vector<std::int32_t>& flags,
                           Vector3& hit) {
    const Hits kind = floorMode ? Hits::FloorMode : (from.X == to.X && from.Y == to.Y ? Hits::Upright : Hits::AllSurfaces);
    if (IsEmpty(SubtreeBounds(0, kind))) {
        return -1;
    }
    if (kind == Hits::AllSurfaces && m_nearest.IsBuilt()) {
        const std::int32_t triangle = m_nearest.Cast(from, to, mask, flags, hit);
        if (triangle != NearestHitTree::Undecided) {
            return triangle;
        }
    }
    Ray ray;
    ray.From = from;
    ray.To = to;
    ray.Segment = to - from;
    ray.Room = PlaneIndex::RoomAt(PlaneIndex::LargestPart(from, to));
    const Vector3 d = to - from;
    const float starts[3] = {from.X, from.Y, from.Z};
    const float inverses[3] = {PlaneIndex::SlabFactor(d.X), PlaneIndex::SlabFactor(d.Y), PlaneIndex::SlabFactor(d.Z)};
    for (int axis = 0; axis < 3; ++axis) {
        ray.LowShift[axis] = starts[axis] + ray.Room;
        ray.HighShift[axis] = starts[axis] - ray.Room;
        ray.Inverse[axis] = inverses[axis];
    }
    ray.LowShift[3] = 0;
    ray.HighShift[3] = 0;
    ray.Inverse[3] = 1;
    ray.CrossingRoom = ray.Room * m_largestNormal;
    // The floor mode reads the floors' range 0 and the ceilings' range 1, and no wall.
    const std::int32_t reads[3] = {floorMode ? 0 : 3, floorMode ? 1 : 3, floorMode ? 2 : 3};
    std::copy(reads, reads + 3, ray.Reads);
    ray.Mask = mask;
    ray.Flags = &flags;
    ray.Nodes = m_walks[static_cast<std::size_t>(kind)].data();
    m_top = m_stack.data();
    return Walk(0, ray, 0, 1, 0, hit);
}

// Loads a walk node's line ahead. A missing child (-1) names the line before the nodes: a load
// ahead of an address that holds nothing does no harm, and it spares the walk a choice.
inline void RayTree::PrefetchNode(const Ray& ray, std::int32_t node) {
    const std::uintptr_t line = reinterpret_cast<std::uintptr_t>(ray.Nodes) +
                                static_cast<std::uintptr_t>(static_cast<std::intptr_t>(node) * static_cast<std::intptr_t>(sizeof(WalkNode)));
    _mm_prefetch(reinterpret_cast<const char*>(line), _MM_HINT_T0);
}

// Whether the part t0 to t1 of the segment meets the node's box, grown by the ray's room (a box
// that holds something). An axis the segment hardly moves along has a large finite factor, so
// that its start inside or outside the slab decides without a test of its own.
inline bool RayTree::Reaches(const WalkNode& node, const Ray& ray, float t0, float t1) {
    const __m128 inverse = _mm_load_ps(ray.Inverse);
    const __m128 ta = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(node.Min), _mm_load_ps(ray.LowShift)), inverse);
    const __m128 tb = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(node.Max), _mm_load_ps(ray.HighShift)), inverse);
    __m128 enter = _mm_min_ps(ta, tb);
    __m128 leave = _mm_max_ps(ta, tb);
    enter = _mm_max_ps(enter, _mm_shuffle_ps(enter, enter, _MM_SHUFFLE(2, 3, 0, 1)));
    leave = _mm_min_ps(leave, _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(2, 3, 0, 1)));
    enter = _mm_max_ss(_mm_max_ss(enter, _mm_movehl_ps(enter, enter)), _mm_set_ss(t0));
    leave = _mm_min_ss(_mm_min_ss(leave, _mm_movehl_ps(leave, leave)), _mm_set_ss(t1));
    return _mm_comile_ss(enter, leave) != 0;
}

// The parts of a segment that crosses the node's plane that can reach each side: the plane's
// distance along the segment is sFrom + t q, and a side's hits lie at most its reach over the
// plane, with room for rounding (the plane's own in the reaches, the ray's for the largest normal
// of the tree). With the near side's distance |sFrom| and the rate |q| the near side ends at
// (|sFrom| + near reach + room) / |q|, and the far side starts at (|sFrom| - far reach - room) /
// |q|. A limit that is not a number leaves the bound.
inline void RayTree::SplitAtPlane(const WalkNode& node, const Ray& ray, float sFrom, float sTo, bool nearFront, float t0,
                                  float& t1, float& farT0) {
    const float perUnit = 1 / std::fabs(sTo - sFrom);
    const float nearReach = nearFront ? node.FrontReach : node.BackReach;
    const float farReach = nearFront ? node.BackReach : node.FrontReach;
    const float distance = std::fabs(sFrom);
    farT0 = std::max(t0, (distance - farReach - ray.CrossingRoom) * perUnit);
    t1 = std::min(t1, (distance + nearReach + ray.CrossingRoom) * perUnit);
}

// The point where the segment crosses the item's plane, as the plane's test takes it, and the
// ranges the mode reads whose rectangles hold it; the ranges are picked by selections, so that a
// crossing costs no branch on them.
inline RayTree::Crossing RayTree::CrossPlane(const Ray& ray, const Pending& item) const {
    const Node& n = m_nodes[static_cast<std::size_t>(item.Node)];
    const float q = Vector3::Dot(n.Normal, ray.Segment);
    const float t = q == 0 ? 1.0f : -item.SFrom / q;
    Crossing crossing;
    crossing.Point = ray.From + ray.Segment * t;
    Project(crossing.Point, n.U, n.V, crossing.U, crossing.V);
    const __m128 at = _mm_setr_ps(crossing.U, crossing.V, -crossing.U, -crossing.V);
    const int holds0 = _mm_movemask_ps(_mm_cmple_ps(_mm_load_ps(n.Areas[0]), at)) == 15 ? 1 : 0;
    const int holds1 = _mm_movemask_ps(_mm_cmple_ps(_mm_load_ps(n.Areas[1]), at)) == 15 ? 2 : 0;
    crossing.Ranges = (holds0 | holds1) & ray.Reads[n.FloorRange + 1];
    return crossing;
}

// Near side first, then the node's plane when the segment crosses it, then the far side, each
// side with the part of the segment that can reach it; the stack holds, above its height at the
// start, the nodes whose near side is being walked. A segment that starts on a plane lies on the
// side it goes to. A segment lying in a plane meets the triangles on both sides of it only where
// they reach the plane, on their edges there, and the crossing rule gives such a point to the
// triangle on one side or the other: both sides are walked and the nearer hit taken (nested that
// way a bounded number of times).
std::int32_t RayTree::Walk(std::int32_t root, const Ray& ray, float t0, float t1, int depth, Vector3& hit) {
    Pending* const base = m_top;
    Pending* top = base;
    std::int32_t node = root;
    float nodeT0 = t0;
    float nodeT1 = t1;
    for (;;) {
        // Down the near sides; a plane the segment crosses leaves its own test and its far side
        // pending.
        while (node >= 0) {
            const WalkNode& n = ray.Nodes[node];
            // Either child may be next; both lines load while this node's tests run.
            PrefetchNode(ray, n.Front);
            PrefetchNode(ray, n.Back);
            // A crossed plane's test, when its turn comes, reads the first line of the node's
            // record: it loads with the box test.
            _mm_prefetch(reinterpret_cast<const char*>(m_nodes.data() + node), _MM_HINT_T0);
            if (!Reaches(n, ray, nodeT0, nodeT1)) {
                break;
            }
            const float sFrom = Vector3::Dot(n.Normal, ray.From) + n.D;
            const float sTo = Vector3::Dot(n.Normal, ray.To) + n.D;
            bool nearFront = sFrom > 0;
            // A start on the plane is rare: the rest of the tests only then.
            if (!nearFront && sFrom == 0) [[unlikely]] {
                if (sTo == 0 && depth < InPlaneDepth) {
                    m_top = top;
                    const std::int32_t triangle = NearerOfBothSides(node, ray, nodeT0, nodeT1, depth + 1, hit);
                    if (triangle >= 0) {
                        m_top = base;
                        return triangle;
                    }
                    break;
                }
                nearFront = sTo >= 0;
            }
            if (sFrom * sTo < 0) {
                float farT0 = 0;
                const float farT1 = nodeT1;
                SplitAtPlane(n, ray, sFrom, sTo, nearFront, nodeT0, nodeT1, farT0);
                // The item keeps what the split has worked out; the crossing point, the plane's
                // test and the far child's box test wait until the near side is done, and a hit
                // there spares them.
                Pending& item = *top++;
                item.Node = node;
                item.SFrom = sFrom;
                item.Far = nearFront ? n.Back : n.Front;
                item.T0 = farT0;
                item.T1 = farT1;
            }
            node = nearFront ? n.Front : n.Back;
        }
        if (top == base) {
            m_top = base;
            return -1;
        }
        const Pending& item = *--top;
        const Crossing crossing = CrossPlane(ray, item);
        const std::int32_t triangle = PlaneHit(item.Node, crossing, ray);
        if (triangle >= 0) {
            hit = crossing.Point;
            m_top = base;
            return triangle;
        }
        node = item.Far;
        nodeT0 = item.T0;
        nodeT1 = item.T1;
    }
}

std::int32_t RayTree::NearerOfBothSides(std::int32_t node, const Ray& ray, float t0, float t1, int depth, Vector3& hit) {
    const WalkNode& n = ray.Nodes[node];
    Vector3 frontHit;
    Vector3 backHit;
    const std::int32_t front = n.Front >= 0 ? Walk(n.Front, ray, t0, t1, depth, frontHit) : -1;
    const std::int32_t back = n.Back >= 0 ? Walk(n.Back, ray, t0, t1, depth, backHit) : -1;
    if (back >= 0 &&
        (front < 0 || Vector3::DistanceSquared(ray.From, backHit) < Vector3::DistanceSquared(ray.From, frontHit))) {
        hit = backHit;
        return back;
    }
    if (front >= 0) {
        hit = frontHit;
    }
    return front;
}

// Where the entries of the range's cell that holds the point (u, v) start, and one past the end.
const std::int32_t* RayTree::CellOf(const RangeSlots& slots, float u, float v) const {
    return m_cellStarts.data() + slots.FirstCell + RowOf(slots, v) * slots.Columns + ColumnOf(slots, u);
}

// The first triangle at the crossing's point of the ranges to test there, range 0 first.
std::int32_t RayTree::PlaneHit(std::int32_t node, const Crossing& crossing, const Ray& ray) const {
    const int ranges = crossing.Ranges;
    const std::int32_t triangle = (ranges & 1) != 0 ? TriangleAt(node, 0, ray, crossing.U, crossing.V) : -1;
    return triangle >= 0 || (ranges & 2) == 0 ? triangle : TriangleAt(node, 1, ray, crossing.U, crossing.V);
}

// The first triangle of the range, in index order, that holds the point (u, v) of the projection
// by the crossing rule and that the mask lets through.
std::int32_t RayTree::TriangleAt(std::int32_t node, int range, const Ray& ray, float u, float v) const {
    const RangeSlots& slots = m_nodes[static_cast<std::size_t>(node)].Ranges[range];
    const std::int32_t* starts = CellOf(slots, u, v);
    const CellEntry* entries = m_cellEntries.data();
    for (std::int32_t k = starts[0]; k < starts[1]; ++k) {
        const CellEntry& entry = entries[k];
        if (Holds(entry.Area, u, v) && Encloses(entry.U, entry.V, u, v) &&
            (static_cast<std::uint32_t>((*ray.Flags)[static_cast<std::size_t>(entry.Triangle)]) & ray.Mask) == 0) {
            return entry.Triangle;
        }
    }
    return -1;
}

} // namespace Qor::Game::Collision
