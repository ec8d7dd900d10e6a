// The player's side of the rides: jumping off a plain ride, the board's move and gun, and the
// release from a board or a bomber.

#include "game/player/Yelt.h"

namespace Qor::Game::Yelt {
namespace {

constexpr float DismountUpSpeed = 40.0f;
constexpr float DismountForwardSpeed = 20.001f;
constexpr float CameraHeight = 4.5f;

} // namespace

void Yelt::DismountJump() {
    on_plain_ride = 0;
    visible = true;
    vertical_speed = DismountUpSpeed;
    forward_speed = DismountForwardSpeed;
    on_ground = false;
    SetState(State::RunJump);
}

void Yelt::SnowboardMove(Vector3 velocity, float dt) {
    const Vector3 d = velocity * dt;
    if (!(d.X == 0 && d.Y == 0 && d.Z == 0)) {
        MoveWide(d);
    }
    if (on_ground) {
        SlopePush({d.X, d.Y}, dt, true);
    } else {
        GravityStep(dt);
    }
    UpdateFall(dt);
    FindTouching();
}

void Yelt::RideGun(const Input& input, float dt) {
    UpdateGunSound(input);
    UpdateMuzzleFlash(dt);
}

void Yelt::EndRide(float forwardSpeed, float sideSpeed) {
    RideController = nullptr;
    ride_animation.reset();
    overhead_height.reset();
    camera_height = CameraHeight;
    visible = true;
    forward_speed = forwardSpeed;
    side_speed = sideSpeed;
    SetState(State::Still);
}

} // namespace Qor::Game::Yelt
