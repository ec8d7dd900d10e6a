/*
 * Fills an arena fixture by index arithmetic alone, so equal arguments give equal arenas as long
 * as the flag callback is deterministic. Vertices, triangles and nodes come from separate loops
 * tied together by the three counts. Vertex and triangle numbers are narrowed to 16 bits, so those
 * counts must stay within 32,767.
 */
#pragma once
// The large arena of the load benchmarks: 10,000 vertices, 20,000 triangles and a tree of 2,000
// nodes, one 64 x 64 texture and three materials. Each benchmark chooses the triangles' flags and
// adds the colours and sounds it needs.

#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Qor::Bench {

inline constexpr int LargeArenaTriangles = 20000;
inline constexpr int LargeArenaVertices = 10000;
inline constexpr int LargeArenaNodes = 2000;

inline Authoring::ArenaFixture LargeArena(int index, const std::function<std::int32_t(int triangle)>& flagsOf) {
    Authoring::ArenaFixture arena;
    arena.Name = "AR" + std::to_string(index);
    arena.Textures = {Authoring::TextureTableEntry{"WALL", 0, 0, Authoring::PictureRecord(64, 64, Authoring::Bytes(64 * 64, 0))}};
    arena.Geometry.Materials = {"WALL", "FLOOR", "ROOF"};
    for (int v = 0; v < LargeArenaVertices; ++v) {
        arena.Geometry.Vertices.emplace_back(static_cast<float>(v), static_cast<float>(v % 17), 1.0f);
    }
    for (int t = 0; t < LargeArenaTriangles; ++t) {
        // Corners are three consecutive vertices, wrapping at the end: triangle 9,999 uses 9999, 0
        // and 1. From triangle 10,000 on the same corners come round again.
        auto a = static_cast<std::int16_t>(t % LargeArenaVertices);
        auto b = static_cast<std::int16_t>((t + 1) % LargeArenaVertices);
        auto c = static_cast<std::int16_t>((t + 2) % LargeArenaVertices);
        arena.Geometry.Triangles.push_back(Authoring::TriangleFixture{a, b, c, static_cast<std::int16_t>(t % 3),
                                                                  {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}, flagsOf(t)});
    }
    for (int n = 0; n < LargeArenaNodes; ++n) {
        // Heap numbering: node 0 links to 1, node 999 to 1999, and from node 1,000 on the link is
        // -1.
        auto child = static_cast<std::int16_t>(2 * n + 1 < LargeArenaNodes ? 2 * n + 1 : -1);
        arena.Geometry.Nodes.push_back(Authoring::NodeFixture{{0, 0, 1}, 1.0f, child, static_cast<std::int16_t>(child + 1), 10,
                                                          static_cast<std::int16_t>((n * 10) % LargeArenaTriangles), 0, 0});
    }
    return arena;
}

} // namespace Qor::Bench
