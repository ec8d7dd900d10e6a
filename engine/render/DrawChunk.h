#pragma once
// A run of a draw's triangles with the box that holds them. A draw split into chunks draws only
// the chunks whose box can reach the screen; the chunks of a draw cover its vertex range in order.

#include "engine/render/Vertex.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Qor::Engine::Render {

struct DrawChunk {
    std::int32_t First = 0; // first vertex in the buffer
    std::int32_t Count = 0; // vertices, three per triangle
    Qor::Vector3 Min;       // the box of the chunk's vertices, in model space
    Qor::Vector3 Max;

    friend bool operator==(const DrawChunk&, const DrawChunk&) = default;
};

// Splits the triangles of vertices [first, first + count) into runs, in order: a run ends before
// the triangle that would make its box longer than extent on some axis, or at maxTriangles
// triangles. Nothing for an empty range; a partial last triangle joins the last run.
std::vector<DrawChunk> MakeDrawChunks(std::span<const Vertex> vertices, std::int32_t first, std::int32_t count,
                                      float extent, std::int32_t maxTriangles);

} // namespace Qor::Engine::Render
