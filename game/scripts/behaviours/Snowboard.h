#pragma once
// The board ride: the player stands on a board object and slides down a slope that the board's
// script path describes. The board keeps its own speed (units per script tick) and heading: the
// heading is pulled toward the direction of the path, steering carves sideways and turns, the
// slope under the board speeds it up or slows it down, and the player can jump, fire and smash
// breakable objects. Control runs at the player's step dt; e = 30 dt is the fraction of a script
// tick that scales the per-tick constants.
//
// The board holds its object and reaches the player through the runtime without owning him: the
// player's ride controller owns the board, so the board must not own the player back.
//
// A not-a-number turn or drift reaching the steps that move toward zero raises std::domain_error.

#include "engine/platform/Input.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IRideRuntime.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>

namespace Qor::Game::Scripts {

class Snowboard {
public:
    // Speeds per script tick.
    static constexpr float CruiseSpeed = 1.5f;
    static constexpr float TopSpeed = 2.5f;
    static constexpr float DownhillSpeed = 2.66667f;
    static constexpr float SlowSpeed = 1.16667f;
    static constexpr float JumpSpeed = 28.5f;

    Snowboard(IRideRuntime& runtime, std::shared_ptr<Objects::QorObject> ride);

    // One controller step of dt seconds.
    void Control(Engine::Platform::Input& input, float dt);
    // The dismount: the board flies on from the player's place and the player is released.
    void End();

    // The steps of Control, in their order.
    float SteeringValue(const Engine::Platform::Input& input, bool locked, float e) const;
    float TurnDynamics(float s, float e);
    void UpdateSpeed(bool locked, const Engine::Platform::Input& input, float e);
    void GroundProbe(float dt);
    void SlopeTerm(float e);
    void Jump(const Engine::Platform::Input& input, bool allowed, float e);
    void Sounds(float e);
    void FollowPath(Vector3 before, float e);
    void UpdateHeading(float dt, float e);
    void Place(float dt);
    void Smash();
    void Animate(float e);

    std::shared_ptr<Objects::QorObject> ride;
    IRideRuntime& runtime;
    float speed = 0;
    float drift = 0;
    float heading = 0;
    float turn = 0;
    float pitch = 0;
    float steer_hold = 0;
    float jump_hold = 0;
    float air_time = 0;
    bool on_ground = true;
    float path_heading = 0;
    std::int32_t jump_state = 0;
    float jump_timer = 0;

private:
    Yelt::Yelt& Player() { return runtime.Player(); }
    Vector3 PathPoint(float time) const;
};

} // namespace Qor::Game::Scripts
