#pragma once
// The end-of-level break-up: the player lifts off while the triangles of the arena he stands in
// are torn out, highest first, and spiral up around him; then the camera tilts down, the screen
// fades to white and the done callback reports the end. The record, the log line and what the
// level view draws from (Name, torn, pieces) are complete; the break-up's own steps come with
// its behaviour, so for now Start and Update leave everything as it is.

#include "formats/geometry/Arena.h"
#include "game/scripts/behaviours/IMotionRuntime.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <deque>
#include <functional>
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
        float riseSpeed = 0;  // per tick
        float spinSpeed = 0;  // degrees per tick
    };

    EndLevel() = default;
    explicit EndLevel(std::int32_t takeoffFrames) : takeoffFrames(takeoffFrames) {}

    // Begins the break-up (not built yet).
    void Start(MotionRuntime& runtime);
    // One tick (not built yet).
    void Update(float dt);
    // The arena being torn apart; empty when the break-up holds none.
    const std::string& Name() const { return name; }
    // "end of level: torn {}, pieces {}, rise {:.2f}, tilt {:.1f}, flash {:.0f}".
    std::string Describe() const;

    std::string name;
    // Triangle indices of the arena in the order they were torn; only ever appended to.
    std::vector<std::int32_t> torn;
    // One piece per torn triangle still flying.
    std::vector<std::shared_ptr<Piece>> pieces;

    std::function<void()> onDone;
    float tilt = 0;
    std::int32_t takeoffFrames = 0;
    std::deque<std::int32_t> queue;
    MotionRuntime* runtime = nullptr;
    std::shared_ptr<const Formats::Arena> arena;
    float rise = 0;
    float spin = 0;
    float flash = 0;
    float elapsed = 0;
    bool done = false;
};

} // namespace Qor::Game::Scripts
