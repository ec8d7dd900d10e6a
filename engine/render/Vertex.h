#pragma once
// The 24-byte vertex that every vertex buffer holds: position, texture coordinate and an
// unsigned normalised colour.

#include "runtime/Vector2.h"
#include "runtime/Vector3.h"

#include <array>
#include <cstdint>

namespace Qor::Engine::Render {

struct Vertex {
    Vector3 Position;
    Vector2 TexCoord;
    std::array<std::uint8_t, 4> Colour{255, 255, 255, 255}; // red, green, blue, alpha

    friend constexpr bool operator==(const Vertex&, const Vertex&) = default;
};

static_assert(sizeof(Vertex) == 24, "vertex buffers are laid out in 24-byte vertices");

} // namespace Qor::Engine::Render
