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
    // Every face direction of the chunk's triangles ((b - a) x (c - a), made unit) lies within the
    // angle whose sine is NormalSpread of Normal; a spread of 1 or more bounds nothing.
    Qor::Vector3 Normal;
    float NormalSpread = 2;

    friend bool operator==(const DrawChunk&, const DrawChunk&) = default;
};

// The facing class of a triangle: 0 to 5 for the axis and sign of its face direction's largest
// component (+x, -x, +y, -y, +z, -z), NoFacing for a triangle without area.
inline constexpr std::int32_t NoFacing = 6;
std::int32_t FacingClass(Qor::Vector3 a, Qor::Vector3 b, Qor::Vector3 c);

// Splits the triangles of vertices [first, first + count) into runs, in order: a run ends before
// the triangle that would make its box longer than extent on some axis, before one of another
// facing class than the run's (triangles without area join any run), or at maxTriangles
// triangles. Nothing for an empty range; a partial last triangle joins the last run. Each run
// carries the bound of its face directions.
std::vector<DrawChunk> MakeDrawChunks(std::span<const Vertex> vertices, std::int32_t first, std::int32_t count,
                                      float extent, std::int32_t maxTriangles);

} // namespace Qor::Engine::Render
