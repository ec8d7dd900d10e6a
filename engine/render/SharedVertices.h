#pragma once
// A vertex list with its equal vertices stored once. The list is kept as indices into the
// distinct vertices, one per vertex of the list in the list's order, so that a range of the list
// drawn through the indices draws the same primitives in the same order; a GPU with a vertex cache
// then shades a vertex that several triangles share once instead of once per triangle.

#include "engine/render/Vertex.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Qor::Engine::Render {

struct SharedVertices {
    std::vector<Vertex> Vertices;       // the distinct vertices, in the order of their first use
    std::vector<std::uint32_t> Indices; // for each vertex of the list, its equal among Vertices

    friend bool operator==(const SharedVertices&, const SharedVertices&) = default;
};

// Two vertices are equal when every attribute holds the same bits: a vertex shader then gives
// both the same outputs, so the picture stays what the plain list draws.
SharedVertices ShareVertices(std::span<const Vertex> vertices);

} // namespace Qor::Engine::Render
