#include "game/level/ArenaView.h"

#include "runtime/math/RectGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>

namespace Qor::Game::Level::ArenaView {
namespace {

constexpr float PlaneScale = 64.0f;
constexpr float MinimumOverlap = 0.001f;
constexpr float CoplanarDot = 0.999f;
constexpr float AxisChoice = 0.9f;

using Corners = std::array<Vector3, 3>;

// The three corner positions of a triangle; nothing when the triangle or a corner lies outside
// the arena's lists.
std::optional<Corners> CornersOf(const Formats::Arena& arena, std::int32_t triangle) {
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= arena.Indices.size() / 3) {
        return std::nullopt;
    }
    Corners corners;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::int32_t index = arena.Indices[3 * static_cast<std::size_t>(triangle) + k];
        if (index < 0 || static_cast<std::size_t>(index) >= arena.Vertices.size()) {
            return std::nullopt;
        }
        corners[k] = arena.Vertices[static_cast<std::size_t>(index)];
    }
    return corners;
}

// Nearest integer, halves to even, saturated to int32; NaN gives the lowest value.
std::int32_t Quantise(float value) {
    constexpr double Low = -2147483648.0;
    constexpr double High = 2147483648.0;
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (std::isnan(rounded) || rounded <= Low) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (rounded >= High) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

struct PlaneKeyHash {
    std::size_t operator()(const PlaneKey& key) const {
        std::size_t hash = 0;
        for (const std::int32_t part : key) {
            hash = hash * 1000003u ^ std::hash<std::int32_t>()(part);
        }
        return hash;
    }
};

float Cross(Vector2 p, Vector2 q) {
    return p.X * q.Y - p.Y * q.X;
}

// 1, -1 or 0; a NaN has no sign.
float Sign(float value) {
    if (std::isnan(value)) {
        throw std::domain_error("Function does not accept floating point Not-a-Number values.");
    }
    return value > 0 ? 1.0f : (value < 0 ? -1.0f : 0.0f);
}

// A polygon with room for what three clips can make of a triangle: each clip emits at most two
// points per corner. Its points are plain pairs, left unset until added.
struct SmallPolygon {
    struct Point {
        float X;
        float Y;
    };
    std::array<Point, 24> Points;
    std::size_t Count = 0;

    void Add(Vector2 point) { Points[Count++] = {point.X, point.Y}; }
    Vector2 operator[](std::size_t i) const { return {Points[i].X, Points[i].Y}; }
};

// The part of the polygon on the inner side of the line, handed point by point to emit. Each
// corner's distance is taken once; a corner and its successor (the last followed by the first)
// give the same points as clipping edge by edge.
template <typename Polygon, typename Emit>
void ClipInto(const Polygon& polygon, std::size_t count, Vector2 edgeStart, Vector2 edgeEnd, float side, Emit&& emit) {
    if (count == 0) {
        return;
    }
    const Vector2 direction = edgeEnd - edgeStart;
    const auto distance = [&](Vector2 p) { return side * Cross(direction, p - edgeStart); };
    const Vector2 start = polygon[0];
    const float first = distance(start);
    Vector2 p = start;
    float dp = first;
    for (std::size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        const Vector2 q = last ? start : polygon[i + 1];
        const float dq = last ? first : distance(q);
        const auto crossing = [&] { return p + (q - p) * (dp / (dp - dq)); };
        if (dp >= 0) {
            emit(p);
            if (dq < 0) {
                emit(crossing());
            }
        } else if (dq >= 0) {
            emit(crossing());
        }
        p = q;
        dp = dq;
    }
}

float PolygonArea(const SmallPolygon& polygon) {
    float sum = 0;
    for (std::size_t i = 0; i < polygon.Count; ++i) {
        const Vector2 p = polygon[i];
        const Vector2 q = polygon[i + 1 == polygon.Count ? 0 : i + 1];
        sum += p.X * q.Y - p.Y * q.X;
    }
    return std::fabs(sum) * 0.5f;
}

// The plane coordinates of the overlap test: two unit axes across the normal, from an origin.
struct PlaneFrame {
    Vector3 Origin;
    Vector3 U;
    Vector3 V;

    Vector3 Normal;

    PlaneFrame(Vector3 normal, Vector3 origin) : Origin(origin), Normal(normal) {
        const Vector3 helper = std::fabs(normal.X) < AxisChoice ? Vector3::UnitX() : Vector3::UnitY();
        U = Vector3::Normalize(Vector3::Cross(normal, helper));
        V = Vector3::Cross(normal, U);
    }

    Vector2 Project(Vector3 p) const { return {Vector3::Dot(p - Origin, U), Vector3::Dot(p - Origin, V)}; }
};

// A triangle's corners in a frame's plane coordinates.
using Projected = std::array<Vector2, 3>;

Projected ProjectCorners(const PlaneFrame& frame, const Corners& corners) {
    return {frame.Project(corners[0]), frame.Project(corners[1]), frame.Project(corners[2])};
}

// The area of the first triangle that the second covers, the first already projected into the
// frame's plane.
float CoveredArea(const PlaneFrame& frame, const Projected& first, const Corners& second) {
    const Projected q = ProjectCorners(frame, second);
    const float side = Sign(Cross(q[1] - q[0], q[2] - q[0]));
    std::array<SmallPolygon, 2> buffers;
    SmallPolygon* polygon = &buffers[0];
    SmallPolygon* clipped = &buffers[1];
    for (const Vector2& corner : first) {
        polygon->Add(corner);
    }
    for (std::size_t k = 0; k < 3; ++k) {
        clipped->Count = 0;
        ClipInto(*polygon, polygon->Count, q[k], q[k == 2 ? 0 : k + 1], side,
                 [clipped](Vector2 point) { clipped->Add(point); });
        if (clipped->Count == 0) {
            return 0;
        }
        std::swap(polygon, clipped);
    }
    return PolygonArea(*polygon);
}

// The area of the first triangle that the second covers, in the frame's plane.
float CoveredArea(const PlaneFrame& frame, const Corners& first, const Corners& second) {
    return CoveredArea(frame, ProjectCorners(frame, first), second);
}

Edge MakeEdge(std::int32_t a, std::int32_t b) {
    return {std::min(a, b), std::max(a, b)};
}


// Every entry of the group one layer above the highest earlier entry it overlaps, comparing each
// pair.
void LayerEveryPair(const Formats::Arena& arena, const std::vector<PlaneTriangle>& group, std::vector<std::int32_t>& layers) {
    for (std::size_t i = 1; i < group.size(); ++i) {
        const PlaneTriangle& upper = group[i];
        std::int32_t& layer = layers[static_cast<std::size_t>(upper.Triangle)];
        for (std::size_t j = 0; j < i; ++j) {
            const std::int32_t lower = layers[static_cast<std::size_t>(group[j].Triangle)];
            if (layer <= lower && OverlapArea(arena, upper.Triangle, group[j].Triangle, upper.Normal) > MinimumOverlap) {
                layer = std::min(lower + 1, TopLayer);
            }
        }
    }
}

// The triangles of a plane group as rectangles in one frame of the group, so that only entries
// whose rectangles come near each other are clipped. The overlap test projects along the upper
// triangle's own normal, which may lean a little from the frame's: a point of a lower triangle
// at height h over the upper one's plane lands up to h times the sine of that lean away from
// where the frame puts it, so each upper rectangle reaches that far beyond itself. A little room
// on every rectangle covers rounding.
class GroupLayout {
public:
    GroupLayout(const Formats::Arena& arena, const std::vector<PlaneTriangle>& group) : m_frame(group[0].Normal, {}) {
        m_corners.reserve(group.size());
        Vector3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        Vector3 high = -low;
        float scale = 0;
        m_usable = true;
        for (const PlaneTriangle& entry : group) {
            m_corners.push_back(*CornersOf(arena, entry.Triangle));
            for (const Vector3& corner : m_corners.back()) {
                low = Vector3::Min(low, corner);
                high = Vector3::Max(high, corner);
                for (const float part : {corner.X, corner.Y, corner.Z}) {
                    m_usable = m_usable && std::fabs(part) < LargestScale;
                    scale = std::max(scale, std::fabs(part));
                }
            }
        }
        if (!m_usable) {
            return;
        }
        const float room = RoundingRoom * (1 + scale);
        m_rects.reserve(group.size());
        m_reach.reserve(group.size());
        for (std::size_t i = 0; i < group.size(); ++i) {
            m_rects.push_back(RectOf(m_corners[i]).Grown(room));
            m_reach.push_back(Reach(group[i].Normal, m_corners[i][0], low, high));
        }
    }

    // False when a corner of the group is too far out or not a number for rectangles to hold.
    bool IsUsable() const { return m_usable; }
    const std::vector<Corners>& CornersOfEntries() const { return m_corners; }
    const std::vector<Rect2>& Rects() const { return m_rects; }
    // The rectangle of entry i grown by how far its projection reaches.
    Rect2 ReachOf(std::size_t i) const { return m_rects[i].Grown(m_reach[i]); }

private:
    static constexpr float RoundingRoom = 1e-4f;
    static constexpr float LargestScale = 1e15f;

    Rect2 RectOf(const Corners& corners) const {
        Rect2 rect{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max()};
        for (const Vector3& corner : corners) {
            const Vector2 p = m_frame.Project(corner);
            rect = {std::min(rect.MinX, p.X), std::min(rect.MinY, p.Y), std::max(rect.MaxX, p.X), std::max(rect.MaxY, p.Y)};
        }
        return rect;
    }

    // The largest height over the plane of normal n through origin of a corner of the group's
    // box, times the sine of the lean of n from the frame's normal.
    float Reach(Vector3 n, Vector3 origin, Vector3 low, Vector3 high) const {
        float height = 0;
        for (int k = 0; k < 8; ++k) {
            const Vector3 corner{(k & 1) != 0 ? high.X : low.X, (k & 2) != 0 ? high.Y : low.Y, (k & 4) != 0 ? high.Z : low.Z};
            height = std::max(height, std::fabs(Vector3::Dot(n, corner - origin)));
        }
        const float cosine = Vector3::Dot(n, m_frame.Normal);
        return height * std::sqrt(std::max(0.0f, 1 - cosine * cosine));
    }

    PlaneFrame m_frame;
    std::vector<Corners> m_corners;
    std::vector<Rect2> m_rects;
    std::vector<float> m_reach;
    bool m_usable = false;
};

// Groups up to this size look at every earlier rectangle instead of building a grid.
constexpr std::size_t GridlessGroup = 64;

// Calls visit with every earlier entry j < i whose rectangle may meet the reach, in some order and
// perhaps more than once, until visit returns false.
template <typename Visit>
void ForEachEarlierNear(const RectGrid* grid, const std::vector<Rect2>& rects, std::size_t i, const Rect2& reach,
                        Visit&& visit) {
    if (grid == nullptr) {
        for (std::size_t j = 0; j < i; ++j) {
            if (reach.Overlaps(rects[j]) && !visit(j)) {
                return;
            }
        }
        return;
    }
    grid->ForEachCell(reach, [&](std::span<const std::int32_t> items) {
        for (const std::int32_t item : items) {
            const auto j = static_cast<std::size_t>(item);
            if (j >= i || !visit(j)) {
                return;
            }
        }
    });
}

// The same layers as comparing every pair, clipping only the pairs whose rectangles meet. A
// layer is the highest layer of the earlier overlapping entries plus one, whatever the order in
// which they are met.
void LayerNearPairs(const GroupLayout& layout, const std::vector<PlaneTriangle>& group, std::vector<std::int32_t>& layers) {
    const std::vector<Rect2>& rects = layout.Rects();
    const std::vector<Corners>& corners = layout.CornersOfEntries();
    std::optional<RectGrid> grid;
    if (group.size() > GridlessGroup) {
        grid.emplace(rects);
    }
    std::vector<std::size_t> lastSeen(group.size(), 0);
    for (std::size_t i = 1; i < group.size(); ++i) {
        std::int32_t& layer = layers[static_cast<std::size_t>(group[i].Triangle)];
        const Rect2 reach = layout.ReachOf(i);
        const PlaneFrame frame(group[i].Normal, corners[i][0]);
        const Projected upper = ProjectCorners(frame, corners[i]);
        ForEachEarlierNear(grid ? &*grid : nullptr, rects, i, reach, [&](std::size_t j) {
            if (layer == TopLayer) {
                return false;
            }
            if (lastSeen[j] == i) {
                return true;
            }
            lastSeen[j] = i;
            const std::int32_t lower = layers[static_cast<std::size_t>(group[j].Triangle)];
            if (layer <= lower && reach.Overlaps(rects[j]) && CoveredArea(frame, upper, corners[j]) > MinimumOverlap) {
                layer = std::min(lower + 1, TopLayer);
            }
            return true;
        });
    }
}

} // namespace

std::vector<std::int32_t> DecalLayers(const Formats::Arena& arena) {
    const auto count = static_cast<std::int32_t>(arena.Indices.size() / 3);
    std::vector<std::int32_t> layers(static_cast<std::size_t>(count), 0);
    for (const std::vector<PlaneTriangle>& group : GroupByPlane(arena, count)) {
        if (group.size() < 2) {
            continue;
        }
        const GroupLayout layout(arena, group);
        if (layout.IsUsable()) {
            LayerNearPairs(layout, group, layers);
        } else {
            LayerEveryPair(arena, group, layers);
        }
    }
    return layers;
}

std::vector<std::vector<PlaneTriangle>> GroupByPlane(const Formats::Arena& arena, std::int32_t triangleCount) {
    std::vector<std::vector<PlaneTriangle>> groups;
    std::unordered_map<PlaneKey, std::size_t, PlaneKeyHash> positions;
    for (std::int32_t t = 0; t < triangleCount; ++t) {
        const std::optional<Corners> corners = CornersOf(arena, t);
        if (!corners) {
            continue;
        }
        const auto& [a, b, c] = *corners;
        const Vector3 cross = Vector3::Cross(c - a, b - a);
        const float length = cross.Length();
        if (length == 0) {
            continue;
        }
        const Vector3 unit = cross / length;
        const PlaneKey key = {Quantise(PlaneScale * unit.X), Quantise(PlaneScale * unit.Y), Quantise(PlaneScale * unit.Z),
                              Quantise(PlaneScale * Vector3::Dot(a, unit))};
        const auto [place, added] = positions.try_emplace(key, groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[place->second].push_back({t, length, unit});
    }
    for (std::vector<PlaneTriangle>& group : groups) {
        std::stable_sort(group.begin(), group.end(), [](const PlaneTriangle& x, const PlaneTriangle& y) {
            return x.Area != y.Area ? x.Area > y.Area : x.Triangle < y.Triangle;
        });
    }
    return groups;
}

float OverlapArea(const Formats::Arena& arena, std::int32_t a, std::int32_t b, Vector3 normal) {
    const std::optional<Corners> first = CornersOf(arena, a);
    const std::optional<Corners> second = CornersOf(arena, b);
    if (!first || !second) {
        return 0;
    }
    return CoveredArea(PlaneFrame(normal, (*first)[0]), *first, *second);
}

std::vector<Vector2> ClipPolygon(const std::vector<Vector2>& polygon, Vector2 edgeStart, Vector2 edgeEnd, float side) {
    std::vector<Vector2> clipped;
    clipped.reserve(polygon.size() + 1);
    ClipInto(polygon, polygon.size(), edgeStart, edgeEnd, side, [&clipped](Vector2 point) { clipped.push_back(point); });
    return clipped;
}

std::vector<Vector3> OutlineEdges(const Formats::Arena& arena, const std::vector<std::int32_t>& triangles, bool enhanced) {
    static constexpr std::array<std::pair<std::uint32_t, std::array<std::size_t, 2>>, 3> EdgeBits = {{
        {FirstEdgeFlag, {0, 1}},
        {SecondEdgeFlag, {1, 2}},
        {ThirdEdgeFlag, {2, 0}},
    }};
    const EdgeSet hidden = enhanced ? HiddenOutlineEdges(arena, triangles) : EdgeSet();
    std::vector<Vector3> segments;
    for (const std::int32_t t : triangles) {
        if (!CornersOf(arena, t) || static_cast<std::size_t>(t) >= arena.TriangleFlags.size()) {
            continue;
        }
        const auto flags = static_cast<std::uint32_t>(arena.TriangleFlags[static_cast<std::size_t>(t)]);
        if ((flags & OutlinedFlag) == 0) {
            continue;
        }
        for (const auto& [bit, corners] : EdgeBits) {
            if ((flags & bit) == 0) {
                continue;
            }
            const std::int32_t va = arena.Indices[3 * static_cast<std::size_t>(t) + corners[0]];
            const std::int32_t vb = arena.Indices[3 * static_cast<std::size_t>(t) + corners[1]];
            if (hidden.contains(MakeEdge(va, vb))) {
                continue;
            }
            segments.push_back(arena.Vertices[static_cast<std::size_t>(va)]);
            segments.push_back(arena.Vertices[static_cast<std::size_t>(vb)]);
        }
    }
    return segments;
}

EdgeSet HiddenOutlineEdges(const Formats::Arena& arena, const std::vector<std::int32_t>& triangles) {
    std::unordered_map<Edge, Vector3, EdgeHash> seen;
    EdgeSet hidden;
    for (const std::int32_t t : triangles) {
        if (!CornersOf(arena, t)) {
            continue;
        }
        const Vector3 normal = TriangleNormal(arena, t);
        for (std::size_t k = 0; k < 3; ++k) {
            const Edge edge = MakeEdge(arena.Indices[3 * static_cast<std::size_t>(t) + k],
                                       arena.Indices[3 * static_cast<std::size_t>(t) + (k + 1) % 3]);
            const auto [place, added] = seen.try_emplace(edge, normal);
            if (!added && std::fabs(Vector3::Dot(place->second, normal)) > CoplanarDot) {
                hidden.insert(edge);
            }
        }
    }
    return hidden;
}

Vector3 TriangleNormal(const Formats::Arena& arena, std::int32_t triangle) {
    const std::optional<Corners> corners = CornersOf(arena, triangle);
    if (!corners) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    const auto& [a, b, c] = *corners;
    return Vector3::Normalize(Vector3::Cross(b - a, c - a));
}

} // namespace Qor::Game::Level::ArenaView
