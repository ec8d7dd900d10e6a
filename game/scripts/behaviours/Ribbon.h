#pragma once
// The trail a twister drags: its last five positions, oldest first, and the tapered strip the
// effects view draws of them (two triangles per segment, texel coordinates across and along).

#include "runtime/math/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace Qor::Game::Scripts {

class Ribbon {
public:
    // One corner of the strip: its position and its texel coordinates across (0.5 on the low
    // edge, 15.5 on the high edge) and along the strip.
    struct StripVertex {
        Vector3 Position;
        float Across = 0;
        float Along = 0;
    };

    static constexpr std::size_t MaxPoints = 5;

    // Appends the point, dropping the oldest one when five are held.
    void Push(Vector3 point);
    // Fills the output (cleared first) with six vertices per segment; nothing for fewer than
    // two points.
    void BuildStrip(std::vector<StripVertex>& out);
    // The strip as a new list.
    std::vector<StripVertex> Points();

    std::deque<Vector3> points;
    // The low and high edge point of each point, while the strip is built.
    std::array<std::pair<Vector3, Vector3>, MaxPoints> edges{};
};

} // namespace Qor::Game::Scripts
