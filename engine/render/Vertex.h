#pragma once
// The 24-byte vertex of every vertex buffer: position, texture coordinate, colour.

#include <cstddef>
#include <cstdint>

namespace Qor::Engine::Render {

struct Vertex {
    float X = 0, Y = 0, Z = 0;
    float U = 0, V = 0;
    std::uint8_t R = 0, G = 0, B = 0, A = 0;
};

static_assert(sizeof(Vertex) == 24);
static_assert(offsetof(Vertex, U) == 12);
static_assert(offsetof(Vertex, R) == 20);

} // namespace Qor::Engine::Render
