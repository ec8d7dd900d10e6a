#pragma once
// The point lights of one frame, in the order they were gathered, and the choice of those
// nearest to a point for the lit pass.

#include "engine/render/Light.h"

#include <array>
#include <cstdint>
#include <span>

namespace Qor::Engine::Render {

class LightSet {
public:
    static constexpr std::int32_t Capacity = 64;

    void Clear() { Count = 0; }
    // Appends the light unless the set is full, its radius is 0 or less, or all three colour
    // components are exactly 0 (a not-a-number radius or component counts as non-zero).
    void Add(const Light& light);
    // Writes the lights nearest to p (by distance minus radius, nearest first; a tie keeps the
    // light added first) into output and returns how many. Each light is written at most once;
    // a light that scores no better than the largest float (a position that is not finite or a
    // radius that is not a number) is never chosen.
    std::int32_t Nearest(Vector3 p, std::span<Light> output);

    std::int32_t Size() const { return Count; }
    const Light& operator[](std::int32_t i) const { return Lights[static_cast<std::size_t>(i)]; }

private:
    std::array<Light, Capacity> Lights{};
    std::array<std::uint8_t, Capacity> Taken{};
    std::int32_t Count = 0;
};

} // namespace Qor::Engine::Render
