#pragma once
// The shared arena of the collision and level benchmarks: a floor of columns x rows horizontal
// square tiles of 10 x 10 units from (0, 0), by default 100 x 50 tiles covering (0, 0) to
// (1000, 500). Tile (i, j) lies at height 0.05 i + 0.001 j, so all heights differ, and is four
// triangles around its centre with five vertices of its own, facing up; one material. Its tree
// has one node per tile (plane z = the tile's height, normal up, range 0 holding the tile's four
// triangles and range 1, for triangles facing down, empty), the nodes forming a tree balanced by
// height (median split: depth 13 for the default size), and the triangles and vertices are
// stored in node order (pre-order, front subtree first). It is the benchmarks' worst case: a
// downward ray crosses hundreds of planes.
//
// The arena is written as a geometry block and read back by the arena reader, so it carries the
// reader's validation like any arena of a level.
//
// BruteForceRayCast is the reference the tree queries are measured and checked against: it tests
// every triangle of an arena on its own.

#include "formats/geometry/Arena.h"
#include "runtime/core/Exceptions.h"
#include "runtime/math/Vector3.h"

#include "tools/authoring/io/ByteWriter.h"
#include "tools/authoring/geometry/MtoWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace Qor::Bench {

class BenchArena {
public:
    static constexpr std::int32_t DefaultColumns = 100;
    static constexpr std::int32_t DefaultRows = 50;
    static constexpr float TileSize = 10.0f;
    static constexpr std::int32_t TrianglesPerTile = 4;
    static constexpr std::int32_t VerticesPerTile = 5;

    static float TileHeight(std::int32_t i, std::int32_t j) {
        return static_cast<float>(0.05 * i + 0.001 * j);
    }

    // ArgumentException when the tiles need more vertices than 16-bit indices reach.
    static std::shared_ptr<const Formats::Arena> Build(std::int32_t columns = DefaultColumns,
                                                       std::int32_t rows = DefaultRows) {
        Authoring::ByteWriter writer;
        Authoring::WriteGeometry(writer, Geometry(columns, rows), false);
        Authoring::ByteWriter::Bytes bytes = writer.Take();
        return Formats::Arena::Create("BENCH", bytes, 0);
    }

    static Authoring::GeometryFixture Geometry(std::int32_t columns, std::int32_t rows) {
        std::int64_t tiles = std::int64_t{columns} * rows;
        if (columns <= 0 || rows <= 0 || tiles * VerticesPerTile > INT16_MAX) {
            throw ArgumentException("The bench arena's vertices must fit 16-bit indices.");
        }
        // Tiles by height: row-major order within a column already rises, columns rise by 0.05.
        std::vector<std::int32_t> byHeight(static_cast<std::size_t>(tiles));
        std::iota(byHeight.begin(), byHeight.end(), 0);
        std::sort(byHeight.begin(), byHeight.end(), [rows](std::int32_t a, std::int32_t b) {
            return TileHeight(a / rows, a % rows) < TileHeight(b / rows, b % rows);
        });
        Authoring::GeometryFixture geometry;
        geometry.Materials = {"FLOOR"};
        AddSubtree(geometry, byHeight, 0, static_cast<std::int32_t>(tiles), rows);
        return geometry;
    }

private:
    // Adds the node of the median tile of byHeight[lo, hi) and its two subtrees; returns its index.
    static std::int16_t AddSubtree(Authoring::GeometryFixture& geometry, const std::vector<std::int32_t>& byHeight,
                                   std::int32_t lo, std::int32_t hi, std::int32_t rows) {
        if (lo >= hi) {
            return -1;
        }
        std::int32_t mid = lo + (hi - lo) / 2;
        std::int32_t tile = byHeight[static_cast<std::size_t>(mid)];
        auto index = static_cast<std::int16_t>(geometry.Nodes.size());
        AddTile(geometry, tile / rows, tile % rows);
        std::int16_t front = AddSubtree(geometry, byHeight, mid + 1, hi, rows);
        std::int16_t back = AddSubtree(geometry, byHeight, lo, mid, rows);
        geometry.Nodes[static_cast<std::size_t>(index)].Front = front;
        geometry.Nodes[static_cast<std::size_t>(index)].Back = back;
        return index;
    }

    static void AddTile(Authoring::GeometryFixture& geometry, std::int32_t i, std::int32_t j) {
        float h = TileHeight(i, j);
        float x = TileSize * static_cast<float>(i);
        float y = TileSize * static_cast<float>(j);
        auto first = static_cast<std::int16_t>(geometry.Vertices.size());
        geometry.Vertices.insert(geometry.Vertices.end(), {{x, y, h},
                                                           {x + TileSize, y, h},
                                                           {x + TileSize, y + TileSize, h},
                                                           {x, y + TileSize, h},
                                                           {x + TileSize / 2, y + TileSize / 2, h}});
        auto start = static_cast<std::int16_t>(geometry.Triangles.size());
        auto centre = static_cast<std::int16_t>(first + 4);
        for (std::int16_t k = 0; k < 4; ++k) {
            auto a = static_cast<std::int16_t>(first + k);
            auto b = static_cast<std::int16_t>(first + (k + 1) % 4);
            // Clockwise seen from above: facing up as the game has it, cross(c - a, b - a).
            geometry.Triangles.push_back(Authoring::TriangleFixture{a, centre, b, 0, {}, 0});
        }
        Authoring::NodeFixture node;
        node.Normal = {0, 0, 1};
        node.D = -h;
        node.FirstCount = static_cast<std::uint16_t>(TrianglesPerTile);
        node.FirstStart = start;
        geometry.Nodes.push_back(node);
    }
};

// The triangle nearest to `from` among all that the segment crosses, each tested in its own
// plane: triangles whose flags share a bit with the mask or that the reader marked are skipped,
// the floor mode skips planes whose normal z is below 0.5 in size, and a crossing point lies in a
// triangle when, in the coordinate plane across the normal's largest part, an odd number of its
// edges cross the line v = 0 on the side u > 0. Returns -1 (hit then is `to`) without a crossing.
inline std::int32_t BruteForceRayCast(const Formats::Arena& arena, const std::vector<std::int32_t>& flags,
                                      Vector3 from, Vector3 to, bool floorMode, std::uint32_t mask, Vector3& hit) {
    hit = to;
    std::int32_t found = -1;
    float nearest = 2;
    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        if ((static_cast<std::uint32_t>(flags[static_cast<std::size_t>(t)]) & mask) != 0 || arena.IsTriangleMarked(t)) {
            continue;
        }
        Vector3 p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = arena.Vertices[static_cast<std::size_t>(arena.Indices[static_cast<std::size_t>(3 * t + k)])];
        }
        Vector3 normal = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
        float length = normal.Length();
        if (length == 0) {
            continue;
        }
        normal /= length;
        if (floorMode && std::fabs(normal.Z) < 0.5f) {
            continue;
        }
        float sFrom = Vector3::Dot(normal, from - p[0]);
        float sTo = Vector3::Dot(normal, to - p[0]);
        if (sFrom * sTo >= 0) {
            continue;
        }
        float along = sFrom / (sFrom - sTo);
        if (along >= nearest) {
            continue;
        }
        Vector3 point = from + (to - from) * along;
        Vector3 size{std::fabs(normal.X), std::fabs(normal.Y), std::fabs(normal.Z)};
        auto uv = [&](Vector3 v) {
            if (size.X >= size.Y && size.X >= size.Z) {
                return std::pair{v.Y, v.Z};
            }
            return size.Y >= size.Z ? std::pair{v.X, v.Z} : std::pair{v.X, v.Y};
        };
        int crossings = 0;
        for (int k = 0; k < 3; ++k) {
            auto [ui, vi] = uv(p[k] - point);
            auto [uj, vj] = uv(p[(k + 1) % 3] - point);
            if ((vi >= 0) != (vj >= 0) && ui - (uj - ui) * vi / (vj - vi) > 0) {
                ++crossings;
            }
        }
        if (crossings % 2 == 1) {
            nearest = along;
            found = t;
            hit = point;
        }
    }
    return found;
}

} // namespace Qor::Bench
