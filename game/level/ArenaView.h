#pragma once
// Two geometric passes that prepare an arena's triangles for drawing, pure functions of its
// geometry and flags:
// - decal layers: a triangle that overlaps a larger (or equally large and earlier) triangle of
//   the same plane is drawn one layer higher, 0 to 3, so it wins the depth test without flicker;
// - outline edges: the flagged edges of outlined triangles as line segments, in the Enhanced look
//   without the edges between nearly coplanar triangles.
// Triangles with a corner outside the vertex list take part in neither.

#include "formats/geometry/Arena.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Qor::Game::Level {

// One triangle of a plane group.
struct PlaneTriangle {
    std::int32_t Triangle = 0;
    float Area = 0;  // doubled area: the length of the unnormalised cross product
    Vector3 Normal;  // unit length
};

// Quantised normal x, y, z and plane distance.
using PlaneKey = std::array<std::int32_t, 4>;

// An edge by its two vertex indices, the smaller first.
using Edge = std::pair<std::int32_t, std::int32_t>;

struct EdgeHash {
    std::size_t operator()(const Edge& edge) const {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(edge.first)) << 32) |
                                          static_cast<std::uint32_t>(edge.second));
    }
};

using EdgeSet = std::unordered_set<Edge, EdgeHash>;

namespace ArenaView {

// Bits of a triangle's flag word that choose outlined edges.
inline constexpr std::uint32_t OutlinedFlag = 0x800000;
inline constexpr std::uint32_t FirstEdgeFlag = 0x100000;  // corner 0 to corner 1
inline constexpr std::uint32_t SecondEdgeFlag = 0x200000; // corner 1 to corner 2
inline constexpr std::uint32_t ThirdEdgeFlag = 0x400000;  // corner 2 to corner 0
inline constexpr std::int32_t TopLayer = 3;

// One layer 0 to 3 per triangle.
std::vector<std::int32_t> DecalLayers(const Formats::Arena& arena);
// The first triangleCount triangles grouped by plane, groups in order of first occurrence, each
// sorted by area (largest first, then by triangle index). Degenerate triangles join no group.
std::vector<std::vector<PlaneTriangle>> GroupByPlane(const Formats::Arena& arena, std::int32_t triangleCount);
// The area of triangle a that triangle b covers, both projected onto the plane of normal n.
// std::domain_error when b's orientation in that plane is NaN.
float OverlapArea(const Formats::Arena& arena, std::int32_t a, std::int32_t b, Vector3 normal);
// The part of the polygon on the inner side (side 1 left, -1 right, 0 everywhere) of the line
// from edgeStart to edgeEnd.
std::vector<Vector2> ClipPolygon(const std::vector<Vector2>& polygon, Vector2 edgeStart, Vector2 edgeEnd, float side);
// The segments (two points each) of the flagged edges of the outlined triangles of the list.
std::vector<Vector3> OutlineEdges(const Formats::Arena& arena, const std::vector<std::int32_t>& triangles, bool enhanced);
// The edges shared by nearly coplanar triangles of the list.
EdgeSet HiddenOutlineEdges(const Formats::Arena& arena, const std::vector<std::int32_t>& triangles);
// The unit normal (corner 1 - corner 0) x (corner 2 - corner 0); NaNs for a degenerate triangle
// or one with a corner outside the vertex list.
Vector3 TriangleNormal(const Formats::Arena& arena, std::int32_t triangle);

} // namespace ArenaView
} // namespace Qor::Game::Level
