#pragma once
// The developer's flying camera: the mouse turns it, the movement keys fly it along its view,
// sideways and straight up or down, four times faster with Turbo. Yaw 0 looks along +x and
// positive pitch looks up. It keeps its pose while not in use, so flying again resumes there.

#include "engine/platform/Input.h"
#include "game/viewer/CameraPose.h"
#include "game/views/CameraView.h"
#include "runtime/math/Vector3.h"

namespace Qor::Game {

class FreeCamera : public CameraPose {
public:
    static constexpr float FieldOfView = 60.0f;
    // Units per second.
    static constexpr float Speed = 60.0f;
    static constexpr float TurboSpeed = 240.0f;
    // Degrees per unit of mouse look.
    static constexpr float LookScale = 0.15f;
    static constexpr float PitchLimit = 89.0f;

    // One fixed step: clears the input's sniper flag, turns by the pending look and flies by the
    // held keys.
    void Update(Engine::Platform::Input& input, float dt);
    CameraView View(float aspect) const;
    // The unit view direction of the current yaw and pitch.
    Vector3 Forward() const;
    // The horizontal unit vector to the right of the view.
    Vector3 Right() const;
};

} // namespace Qor::Game
