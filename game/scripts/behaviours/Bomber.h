#pragma once
// The bomber ride: the plane's own script flies it while the player sits on it looking down,
// moves a crosshair over the HUD's 600 x 360 frame and drops bombs on the point under it. Bombs
// refill at one a second up to 10, the view closes in from the normal camera to the plane's own
// in two seconds, and damage done to the plane is handed to the player. Control runs at the
// player's step dt.
//
// A not-a-number crosshair speed or step reaching Approach raises std::domain_error.

#include "engine/platform/Input.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IRideRuntime.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Qor::Game::Scripts {

class Bomber {
public:
    // The plane's health while it flies: what it loses below this reaches the player.
    static constexpr std::int32_t FullHealth = 10000;
    static constexpr std::int32_t MaxBombs = 10;
    // The crosshair's bounds on the HUD frame, and the frame's centre.
    static constexpr Vector2 CrosshairMin{128, 64};
    static constexpr Vector2 CrosshairMax{472, 296};
    static constexpr Vector2 FrameCentre{300, 180};
    // The flight time of a bomb aimed at nothing, in seconds.
    static constexpr float FarFlightSeconds = 2.5f;

    // What the HUD's bomber overlay shows.
    struct Mark {
        float X = 0;
        float Y = 0;
        std::int32_t Bombs = 0;
    };

    Bomber(IRideRuntime& runtime, std::shared_ptr<Objects::QorObject> plane);

    // One controller step of dt seconds.
    void Control(Engine::Platform::Input& input, float dt);
    // The crosshair's speeds from the keys, or the mouse moving it directly.
    void Steer(Engine::Platform::Input& input, float dt);
    // The crosshair speed after a step with the input a (-1, 0 or 1).
    static float Approach(float value, float a, float e);
    // Drops a bomb toward the point under the crosshair.
    void Drop();
    // The point under the crosshair seen from p with the plane's yaw; found tells whether it is a
    // hit on the world or an object rather than the far end of the aiming ray.
    Vector3 AimPoint(Vector3 p, Vector2 crosshair, float yaw, bool& found);
    // The nearest entry point of the segment into a visible part of a shootable object.
    std::optional<Vector3> PartHitAlong(Vector3 from, Vector3 to);
    // True while the plane's script holds it: no aiming, no bombs.
    bool Locked() const;
    // The overlay's crosshair and bombs; nothing while locked.
    std::optional<Mark> HudMark() const;

    IRideRuntime& runtime;
    std::shared_ptr<Objects::QorObject> plane;
    float turn_speed = 0;
    float forward_speed = 0;
    float refill_timer = 1;
    bool fire_held = false;
    float view = 50;
    Vector2 crosshair = FrameCentre;
    std::int32_t bombs = MaxBombs;
};

} // namespace Qor::Game::Scripts
