#pragma once
// A point light: where it is, its linear colour (may exceed 1) and how far it reaches.

#include "runtime/math/Vector3.h"

namespace Qor::Engine::Render {

struct Light {
    Vector3 Position;
    Vector3 Colour;
    float Radius = 0;

    friend constexpr bool operator==(const Light&, const Light&) = default;
};

static_assert(sizeof(Light) == 28);

} // namespace Qor::Engine::Render
