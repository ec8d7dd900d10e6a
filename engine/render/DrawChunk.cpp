#include "engine/render/DrawChunk.h"

#include <algorithm>
#include <cstddef>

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
    DrawChunk chunk{first, count, PositionOf(vertices[static_cast<std::size_t>(first)]),
                    PositionOf(vertices[static_cast<std::size_t>(first)])};
    for (std::int32_t v = first; v < first + count; ++v) {
        const Qor::Vector3 p = PositionOf(vertices[static_cast<std::size_t>(v)]);
        chunk.Min = Lower(chunk.Min, p);
        chunk.Max = Upper(chunk.Max, p);
    }
    return chunk;
}

} // namespace

std::vector<DrawChunk> MakeDrawChunks(std::span<const Vertex> vertices, std::int32_t first, std::int32_t count,
                                      float extent, std::int32_t maxTriangles) {
    std::vector<DrawChunk> chunks;
    const std::int32_t end = first + count;
    std::int32_t start = first;
    while (start < end) {
        DrawChunk chunk = ChunkOf(vertices, start, std::min(3, end - start));
        std::int32_t next = start + chunk.Count;
        while (next < end && (next - start) / 3 < maxTriangles) {
            const DrawChunk triangle = ChunkOf(vertices, next, std::min(3, end - next));
            const Qor::Vector3 min = Lower(chunk.Min, triangle.Min);
            const Qor::Vector3 max = Upper(chunk.Max, triangle.Max);
            if (LongerThan(min, max, extent) && triangle.Count == 3) {
                break;
            }
            chunk.Min = min;
            chunk.Max = max;
            chunk.Count += triangle.Count;
            next += triangle.Count;
        }
        chunks.push_back(chunk);
        start = next;
    }
    return chunks;
}

} // namespace Qor::Engine::Render
