#pragma once
// Three-component float vector (x, y, z), the layout the game files store.

namespace Qor {

struct Vector3 {
    float X = 0;
    float Y = 0;
    float Z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : X(x), Y(y), Z(z) {}

    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

} // namespace Qor
