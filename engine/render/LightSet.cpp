/*
 * Gathers a frame's lights in a fixed array and picks the nearest by repeated selection: each
 * round scans the lights not yet taken and copies the best one to the output. The taken marks are
 * a member reset at the start of a search, so two searches on one set must not overlap.
 */
#include "engine/render/LightSet.h"

#include <limits>

namespace Qor::Engine::Render {

void LightSet::Add(const Light& light) {
    bool black = light.Colour.X == 0 && light.Colour.Y == 0 && light.Colour.Z == 0;
    if (Count >= Capacity || light.Radius <= 0 || black) {
        return;
    }
    Lights[static_cast<std::size_t>(Count)] = light;
    ++Count;
}

std::int32_t LightSet::Nearest(Vector3 p, std::span<Light> output) {
    Taken.fill(0);
    std::int32_t written = 0;
    auto capacity = static_cast<std::int32_t>(output.size());
    while (written < capacity && written < Count) {
        float best = std::numeric_limits<float>::max();
        std::int32_t chosen = -1;
        for (std::int32_t i = 0; i < Count; ++i) {
            if (Taken[static_cast<std::size_t>(i)] != 0) {
                continue;
            }
            const Light& light = Lights[static_cast<std::size_t>(i)];
            // Distance 10 with radius 8 scores 2 and beats distance 5 with radius 1, which scores
            // 4.
            float score = Vector3::Distance(p, light.Position) - light.Radius;
            if (score < best) {
                best = score;
                chosen = i;
            }
        }
        if (chosen < 0) {
            break; // only lights that cannot be placed are left
        }
        Taken[static_cast<std::size_t>(chosen)] = 1;
        output[static_cast<std::size_t>(written)] = Lights[static_cast<std::size_t>(chosen)];
        ++written;
    }
    return written;
}

} // namespace Qor::Engine::Render
