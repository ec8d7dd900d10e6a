/*
 * Turns the mouse look and held keys of each step into a free-flying pose and builds a camera view
 * from it. Update changes yaw and pitch before it moves, so the flight of a step already follows
 * that step's turn.
 */
#include "game/viewer/FreeCamera.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game {

namespace {

using Engine::Platform::Action;
using Engine::Platform::Input;

constexpr float DegreesToRadians = 3.1415927f / 180.0f;

float Held(const Input& input, Action action) {
    return input.IsDown(action) ? 1.0f : 0.0f;
}

} // namespace

void FreeCamera::Update(Input& input, float dt) {
    input.SniperMode = false;
    Yaw -= input.LookX * LookScale;
    // Stopping short of 90 degrees keeps Right from normalizing a zero vector.
    Pitch = std::clamp(Pitch - input.LookY * LookScale, -PitchLimit, PitchLimit);
    const float f = Held(input, Action::Forward) - Held(input, Action::Back);
    const float s = Held(input, Action::StrafeRight) - Held(input, Action::StrafeLeft);
    const float v = Held(input, Action::Up) - Held(input, Action::Down);
    const float speed = input.IsDown(Action::Turbo) ? TurboSpeed : Speed;
    // The three parts are summed without normalizing, so forward with a strafe flies about 85
    // units per second instead of 60.
    Position += dt * speed * (Forward() * f + Right() * s + Vector3{0, 0, v});
}

CameraView FreeCamera::View(float aspect) const {
    return CameraView::Build(Position, Forward(), Vector3::UnitZ(), CameraView::FovForAspect(FieldOfView, aspect),
                             aspect, CameraView::NearPlane, CameraView::FarPlane);
}

Vector3 FreeCamera::Forward() const {
    const float y = Yaw * DegreesToRadians;
    const float p = Pitch * DegreesToRadians;
    return {std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), std::sin(p)};
}

Vector3 FreeCamera::Right() const {
    const Vector3 forward = Forward();
    return Vector3::Normalize({forward.Y, -forward.X, 0});
}

} // namespace Qor::Game
