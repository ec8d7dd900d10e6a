/*
 * Cuts a vertex range into runs of neighbouring triangles that can be tested for visibility
 * together. MakeDrawChunks walks the range once, growing a run's box while the next triangle fits
 * and faces the same way by FacingClass. When a run ends, BoundNormals goes over its triangles
 * again to bound their face directions, and the next run starts where this one stopped.
 */
#include "engine/render/DrawChunk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace Qor::Engine::Render {
namespace {

Qor::Vector3 PositionOf(const Vertex& v) {
    return {v.X, v.Y, v.Z};
}

Qor::Vector3 Lower(Qor::Vector3 a, Qor::Vector3 b) {
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)};
}

Qor::Vector3 Upper(Qor::Vector3 a, Qor::Vector3 b) {
    return {std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)};
}

bool LongerThan(Qor::Vector3 min, Qor::Vector3 max, float extent) {
    return max.X - min.X > extent || max.Y - min.Y > extent || max.Z - min.Z > extent;
}

// The chunk of the vertices [first, first + count).
DrawChunk ChunkOf(std::span<const Vertex> vertices, std::int32_t first, std::int32_t count) {
    // The box starts at the first vertex, so count must be at least 1 and the vertex must exist.
    DrawChunk chunk{first, count, PositionOf(vertices[static_cast<std::size_t>(first)]),
                    PositionOf(vertices[static_cast<std::size_t>(first)]), {}, 2};
    for (std::int32_t v = first; v < first + count; ++v) {
        const Qor::Vector3 p = PositionOf(vertices[static_cast<std::size_t>(v)]);
        chunk.Min = Lower(chunk.Min, p);
        chunk.Max = Upper(chunk.Max, p);
    }
    return chunk;
}

// The unit face direction of the triangle at vertex v, none without area.
std::optional<Qor::Vector3> FaceDirection(std::span<const Vertex> vertices, std::int32_t v) {
    const auto at = static_cast<std::size_t>(v);
    const Qor::Vector3 a = PositionOf(vertices[at]);
    const Qor::Vector3 n = Qor::Vector3::Cross(PositionOf(vertices[at + 1]) - a, PositionOf(vertices[at + 2]) - a);
    const float length = n.Length();
    // The negated test also catches a NaN length, and an overflowed cross product gives an
    // infinite one; neither may reach the division.
    if (!(length > 0) || !std::isfinite(length)) {
        return std::nullopt;
    }
    return n / length;
}

// A triangle cut short by the end of the range has no facing, and its missing vertices are never
// read.
std::int32_t FacingAt(std::span<const Vertex> vertices, std::int32_t v, std::int32_t end) {
    if (end - v < 3) {
        return NoFacing;
    }
    const auto at = static_cast<std::size_t>(v);
    return FacingClass(PositionOf(vertices[at]), PositionOf(vertices[at + 1]), PositionOf(vertices[at + 2]));
}

// The chunk's face directions: their mean, and the sine of the widest angle from it (no bound
// when some direction lies 90 degrees or more away, or none has area).
void BoundNormals(std::span<const Vertex> vertices, DrawChunk& chunk) {
    std::vector<Qor::Vector3> directions;
    Qor::Vector3 sum;
    for (std::int32_t v = chunk.First; v + 3 <= chunk.First + chunk.Count; v += 3) {
        if (const std::optional<Qor::Vector3> n = FaceDirection(vertices, v)) {
            directions.push_back(*n);
            sum += *n;
        }
    }
    chunk.Normal = {};
    chunk.NormalSpread = 2;
    // Opposite faces can cancel to a zero sum, which has no direction to divide out; the spread
    // then stays 2, no bound.
    if (directions.empty() || !(sum.Length() > 0)) {
        return;
    }
    chunk.Normal = sum / sum.Length();
    float leastCos = 1;
    for (const Qor::Vector3& n : directions) {
        leastCos = std::min(leastCos, Qor::Vector3::Dot(n, chunk.Normal));
    }
    // Past 90 degrees the sine falls again and would understate the angle, so the spread stays 2
    // although Normal is set. A least cosine of 0.8 gives a sine of 0.6, stored as 0.6001.
    if (leastCos > 0) {
        // Rounded up a little, so that the bound holds through the rounding of the sums.
        chunk.NormalSpread = std::min(1.0f, std::sqrt(std::max(0.0f, 1 - leastCos * leastCos)) + 1e-4f);
    }
}

} // namespace

std::int32_t FacingClass(Qor::Vector3 a, Qor::Vector3 b, Qor::Vector3 c) {
    const Qor::Vector3 n = Qor::Vector3::Cross(b - a, c - a);
    const float x = std::abs(n.X);
    const float y = std::abs(n.Y);
    const float z = std::abs(n.Z);
    if (!(x > 0 || y > 0 || z > 0)) {
        return NoFacing;
    }
    // Ties go to x before y and y before z, so a direction of (-2, 2, 1) falls in class 1.
    if (x >= y && x >= z) {
        return n.X > 0 ? 0 : 1;
    }
    if (y >= z) {
        return n.Y > 0 ? 2 : 3;
    }
    return n.Z > 0 ? 4 : 5;
}

std::vector<DrawChunk> MakeDrawChunks(std::span<const Vertex> vertices, std::int32_t first, std::int32_t count,
                                      float extent, std::int32_t maxTriangles) {
    std::vector<DrawChunk> chunks;
    const std::int32_t end = first + count;
    std::int32_t start = first;
    while (start < end) {
        // A run takes its first triangle without any test, even one longer than extent, so each
        // pass of the loop moves forward.
        DrawChunk chunk = ChunkOf(vertices, start, std::min(3, end - start));
        std::int32_t facing = FacingAt(vertices, start, end);
        std::int32_t next = start + chunk.Count;
        while (next < end && (next - start) / 3 < maxTriangles) {
            const DrawChunk triangle = ChunkOf(vertices, next, std::min(3, end - next));
            const std::int32_t triangleFacing = FacingAt(vertices, next, end);
            if (facing != NoFacing && triangleFacing != NoFacing && triangleFacing != facing) {
                break;
            }
            // A run that began with triangles without area takes the class of the first one that
            // has a facing.
            if (facing == NoFacing) {
                facing = triangleFacing;
            }
            const Qor::Vector3 min = Lower(chunk.Min, triangle.Min);
            const Qor::Vector3 max = Upper(chunk.Max, triangle.Max);
            // The grown box is tested before it is stored, so a refused triangle leaves the run as
            // it was. A partial triangle skips this test.
            if (LongerThan(min, max, extent) && triangle.Count == 3) {
                break;
            }
            chunk.Min = min;
            chunk.Max = max;
            chunk.Count += triangle.Count;
            next += triangle.Count;
        }
        BoundNormals(vertices, chunk);
        chunks.push_back(chunk);
        start = next;
    }
    return chunks;
}

} // namespace Qor::Engine::Render
