#pragma once
// The end-of-level break-up: the player lifts off while the triangles of the arena he stands in
// are torn out, highest first, and spiral up around him; then the camera tilts down, the screen
// fades to white and the done callback reports the end. The runtime makes it once per level
// session and updates it once per script tick; the level view draws the torn pieces from Name,
// torn and pieces.

#include "formats/geometry/Arena.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

class IBehaviourRuntime;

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

    // The player's rise above which the camera tilts and the screen fades.
    static constexpr float TiltRise = 3.0f;
    // Pieces higher than this above the player leave the list.
    static constexpr float PieceCeiling = 500.0f;
    // The flash level at which the break-up ends.
    static constexpr float LastFlash = 300.0f;
    // The follow camera's arena value when the arena has no record.
    static constexpr float DefaultArenaPitch = 4.0f;

    // Holds the runtime's current arena, queues its triangles to tear, takes the player's
    // control and fixes the camera, and shakes it.
    void Start(IBehaviourRuntime& runtime);
    // One script tick: tear, fly the pieces, lift and turn the player, then tilt, then flash.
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
    IBehaviourRuntime* runtime = nullptr;
    std::shared_ptr<const Formats::Arena> arena;
    float rise = 0;
    float spin = 0;
    float flash = 0;
    float elapsed = 0;
    bool done = false;

private:
    // The arena's visible, drawable triangles, highest corner first, equal heights in index order.
    std::deque<std::int32_t> ChoosePieces() const;
    void TearPieces(std::int32_t count);
    void UpdatePieces(Vector3 centre, float dt);
    void LiftPlayer(float dt);
    // The tilt the camera ends at: half of (-60 - the arena's follow-camera value).
    float TargetTilt() const;
};

} // namespace Qor::Game::Scripts
