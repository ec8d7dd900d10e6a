#pragma once
// The bank angle of the follow camera behind the player: turning while running leans it, a slip
// tilts it across the slope, the board ride steers it toward a target, and otherwise it settles
// back to level once per step.

namespace Qor::Game::Yelt {

class CameraRoll {
public:
    // Degrees.
    float roll = 0;
    // Set by the leaning operations; the next Update only clears it, so a lean holds for a step.
    bool held = false;

    // Returns the roll toward 0 unless a lean held it this step.
    void Update(float dt);
    // Leans while both the turn and the forward input are given, at most 10 degrees either way.
    void Turn(float turnInput, float forwardInput, float dt);
    // Follows the tilt of the slip's floor normal across the heading (cos yaw, sin yaw).
    void Slip(float normalX, float normalY, float normalZ, float facingX, float facingY, float dt);
    // Moves toward the target at 45 degrees per second.
    void Approach(float target, float dt);
};

} // namespace Qor::Game::Yelt
