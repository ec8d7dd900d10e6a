#include "game/level/ArenaView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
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

float PolygonArea(const std::vector<Vector2>& polygon) {
    float sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vector2 p = polygon[i];
        const Vector2 q = polygon[(i + 1) % polygon.size()];
        sum += p.X * q.Y - p.Y * q.X;
    }
    return std::fabs(sum) * 0.5f;
}

Edge MakeEdge(std::int32_t a, std::int32_t b) {
    return {std::min(a, b), std::max(a, b)};
}

} // namespace

std::vector<std::int32_t> DecalLayers(const Formats::Arena& arena) {
    const auto count = static_cast<std::int32_t>(arena.Indices.size() / 3);
    std::vector<std::int32_t> layers(static_cast<std::size_t>(count), 0);
    for (const std::vector<PlaneTriangle>& group : GroupByPlane(arena, count)) {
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
    const Vector3 helper = std::fabs(normal.X) < AxisChoice ? Vector3::UnitX() : Vector3::UnitY();
    const Vector3 u = Vector3::Normalize(Vector3::Cross(normal, helper));
    const Vector3 v = Vector3::Cross(normal, u);
    const Vector3 origin = (*first)[0];
    const auto project = [&](Vector3 p) { return Vector2{Vector3::Dot(p - origin, u), Vector3::Dot(p - origin, v)}; };

    std::vector<Vector2> polygon = {project((*first)[0]), project((*first)[1]), project((*first)[2])};
    const std::array<Vector2, 3> q = {project((*second)[0]), project((*second)[1]), project((*second)[2])};
    const float side = Sign(Cross(q[1] - q[0], q[2] - q[0]));
    for (std::size_t k = 0; k < 3; ++k) {
        polygon = ClipPolygon(polygon, q[k], q[(k + 1) % 3], side);
        if (polygon.empty()) {
            return 0;
        }
    }
    return PolygonArea(polygon);
}

std::vector<Vector2> ClipPolygon(const std::vector<Vector2>& polygon, Vector2 edgeStart, Vector2 edgeEnd, float side) {
    std::vector<Vector2> clipped;
    clipped.reserve(polygon.size() + 1);
    const Vector2 direction = edgeEnd - edgeStart;
    const auto distance = [&](Vector2 p) { return side * Cross(direction, p - edgeStart); };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vector2 p = polygon[i];
        const Vector2 q = polygon[(i + 1) % polygon.size()];
        const float dp = distance(p);
        const float dq = distance(q);
        const auto crossing = [&] { return p + (q - p) * (dp / (dp - dq)); };
        if (dp >= 0) {
            clipped.push_back(p);
            if (dq < 0) {
                clipped.push_back(crossing());
            }
        } else if (dq >= 0) {
            clipped.push_back(crossing());
        }
    }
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
