#pragma once
// The third-person camera behind the player. It stands at a fixed distance behind the player
// along a pitch made of slowly moving parts: the level's wanted pitch for the arena (smoothed),
// a look-down while the player falls, a tilt against the slope the player walks on, the tilt of
// the end-of-level break-up and the player's own vertical look. Instead of moving in front of a
// wall or object that comes between it and the player, it pushes the player away from it, at
// most 40 units per second for each of the two. On top come a random shake and the player's
// camera roll; while the bomber is ridden it looks straight down from above.
//
// The level screen calls Update once per fixed step, MouseLook once per frame before the steps
// and, with blending on, BlendedView at drawing time with the player's drawn position and yaw.
// Nothing is reported; NaN inputs keep their IEEE meaning in the comparisons.

#include "engine/platform/Input.h"
#include "game/collision/ArenaSpace.h"
#include "game/views/CameraView.h"
#include "runtime/math/Random.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Qor::Game::Yelt {

class Yelt;

class FollowCamera {
public:
    // What one step decided, blended between steps for drawing.
    struct Snapshot {
        // Degrees.
        float PitchBase = 0;
        float EyeHeight = 0;
        // Degrees.
        float Roll = 0;
    };

    using ClipFunction = std::function<Vector3(Vector3 from, Vector3 to)>;

    static constexpr float DefaultPitch = 4.0f;
    static constexpr float FieldOfView = 71.5f;
    // Units per second that each cause may push the player away from what blocks the view.
    static constexpr float PushSpeed = 40.0f;
    // The view's field in radians (71.5 degrees) spread over the 360 canvas units of its height:
    // one shake unit turns the camera by one canvas unit.
    static constexpr float ShakeRadians = 1.2479105f / 360.0f;

    // The shake noise is seeded from the clock unless a seed is given.
    explicit FollowCamera(std::shared_ptr<Collision::ArenaSpace> space, std::optional<std::int32_t> seed = {});

    // The camera frame.
    Vector3 Eye;
    Vector3 Forward{0, 1, 0};
    Vector3 Up{0, 0, 1};
    Vector3 Right{1, 0, 0};
    // Shortens a segment at the first solid object; installed by the level screen.
    ClipFunction ClipSegment;
    // Canvas units, whole numbers.
    Vector2 ShakeOffset;
    std::shared_ptr<Collision::ArenaSpace> Space;
    float SmoothedPitch = DefaultPitch;
    // The player's vertical look, degrees.
    float PitchOffset = 0;
    // Extra pitch while falling, 0..40.
    float LookDown = 0;
    // Seconds of the current fall.
    float FallTimer = 0;
    // Smoothed vertical movement per 1/30 s tick, -0.5..0.5.
    float Slope = 0;
    std::optional<float> LastZ;
    float SlopeClock = 0;
    float ShakeAmount = 0;
    float ShakeClock = 0;
    Qor::Random ShakeRandom;
    std::optional<Snapshot> Previous;
    Snapshot Current;

    // One fixed step; wantedPitch in degrees.
    void Update(Yelt& player, float wantedPitch, Engine::Platform::Input& input, float dt);
    // Takes the frame's vertical mouse look into the pitch offset.
    void MouseLook(const Yelt& player, Engine::Platform::Input& input);
    // Rebuilds the frame for drawing around the player's drawn position and yaw, a of the way
    // from the step before the last to the last.
    void BlendedView(const Yelt& player, Vector3 position, float yaw, float a);
    // The shake request: the larger of the current intensity and the amount.
    void RequestShake(float amount);
    CameraView View(float aspect) const;

    // The eye moved away from what blocks the view from the player, by pushing the player.
    Vector3 Collide(Yelt& player, Vector3 eye, float dt);
    // The push along the wall normal a, or beside it (a + b, a - b), that leaves floor under the
    // player on the ground; a in the air.
    std::optional<Vector2> ChoosePush(const Yelt& player, Vector2 a, Vector2 b);
    // Advances the shake by dt and draws new offsets at every 1/30 s tick.
    void Shake(float dt);
    // Turns the frame by the yaw and pitch angles and rolls it (radians).
    void ApplyOffsets(float yawAngle, float pitchAngle, float roll);

private:
    void UpdateFallTimer(const Yelt& player, float dt);
    void UpdateSlope(float z, float dt);
    void UpdateLookDown(const Yelt& player, float dt);
    // Eye, forward, right and up of a camera behind the position along the facing at the pitch
    // (degrees, limited to -89..89) and eye height.
    void PlaceBehind(Vector3 position, Vector3 facing, float pitch, float height);
    // The pitch offset limited so that base + offset stays within -30..60 where it can.
    static float LimitPitchOffset(float offset, float base);
};

} // namespace Qor::Game::Yelt
