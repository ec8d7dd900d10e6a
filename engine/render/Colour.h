#pragma once
// A colour of four floats (red, green, blue, alpha), as tints and clear colours are given.

namespace Qor::Engine::Render {

struct Colour {
    float R = 1;
    float G = 1;
    float B = 1;
    float A = 1;

    friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

} // namespace Qor::Engine::Render
