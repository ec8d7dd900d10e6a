#pragma once
// The end-of-level break-up: the arena being torn apart, the triangles torn off so far and the
// pieces they became. Only the record the level view draws from is here; the behaviour that
// starts the break-up and moves its pieces each tick comes with the other script behaviours.

#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

class EndLevel {
public:
    // One torn-off triangle of the arena.
    struct Piece {
        std::int32_t triangle = 0;
        Vector3 position; // the piece's centre; starts at the triangle's centroid
        float angle = 0;  // tilt about the Z axis, degrees
    };

    // The arena being torn apart; empty when the break-up holds none.
    const std::string& Name() const { return name; }

    std::string name;
    // Triangle indices of the arena in the order they were torn; only ever appended to.
    std::vector<std::int32_t> torn;
    // One piece per torn triangle.
    std::vector<std::shared_ptr<Piece>> pieces;
};

} // namespace Qor::Game::Scripts
