/*
 * Keeps the camera behind the player in two stages. Update advances the smoothed pitch, fall,
 * slope and shake state, places the eye, pushes it away from walls, and stores pitch base, eye
 * height and roll as a snapshot. BlendedView rebuilds the view for drawing from the last two
 * snapshots at a given position and yaw, and needs one Update before it can do so outside the
 * overhead view. The mouse's pitch offset stays out of the snapshots, so MouseLook can change it
 * between updates and the next drawn view shows it unblended.
 */
#include "game/viewer/FollowCamera.h"

#include "game/player/Yelt.h"
#include "runtime/math/ScalarMath.h"

#include <cmath>

namespace Qor::Game::Yelt {

namespace {

using Engine::Platform::Input;

constexpr float DegreesToRadians = 3.1415927f / 180.0f;
// Degrees per unit of vertical mouse look.
constexpr float LookScale = 0.15f;
constexpr float PitchLimit = 89.0f;
// Below this pitch (-20 degrees) the camera comes closer as it looks up.
constexpr float LowPitch = -0.34906587f;
constexpr float Distance = 8.0f;
// A fall faster than this starts the fall timer.
constexpr float FallSpeed = -16.0f;
constexpr float MaxLookDown = 40.0f;
// The player's dead state, "K_BANG": the camera then goes through walls.
constexpr auto DeadState = Yelt::State::Dead;
// The sweep from the player's head toward the eye.
constexpr float HeadHeight = 5.5f;
constexpr Vector3 SweepHalfExtents{0.1f, 0.1f, 0.1f};
// How far above and below the pushed place floor is looked for.
constexpr float FloorProbe = 4.0f;

// The horizontal offset along the facing (negative: behind) and the reach of the height.
struct Placement {
    float Back = 0;
    float Reach = 0;
};

// pitch in degrees, angle the same in radians.
Placement DistanceRule(float pitch, float angle) {
    const float c = std::cos(angle);
    if (angle > 0) {
        // Looking down, the second term moves the eye forward over the player: at 60 degrees it is
        // 1.5 units behind instead of 4.
        return {-Distance * c + 5 * (1 - c), Distance};
    }
    if (angle < LowPitch) {
        // The reach is 8 at -20 degrees, so it joins the middle case without a jump, and shrinks
        // to 4 at -60.
        const float reach = (pitch + 100) * Distance / 80;
        return {-c * reach, reach};
    }
    return {-Distance * c, Distance};
}

// The value limited to lo..hi, the lower bound tested first (a NaN stays).
float Limit(float value, float lo, float hi) {
    if (value < lo) {
        return lo;
    }
    if (value > hi) {
        return hi;
    }
    return value;
}

Vector2 Shorten(Vector2 v, float length) {
    const float size = v.Length();
    // A zero vector is never longer than a length of 0 or more, so the division is not reached
    // with size 0.
    return size > length ? v * (length / size) : v;
}

} // namespace

FollowCamera::FollowCamera(std::shared_ptr<Collision::ArenaSpace> space, std::optional<std::int32_t> seed)
    : Space(std::move(space)), ShakeRandom(seed ? Qor::Random(*seed) : Qor::Random()) {}

void FollowCamera::Update(Yelt& player, float wantedPitch, Input& input, float dt) {
    const Vector3 facing = player.Facing();
    // This view returns before the timers and snapshots, which keep their values until the normal
    // view resumes.
    if (player.overhead_height) {
        Eye = player.position + Vector3{0, 0, *player.overhead_height};
        Forward = {0, 0, -1};
        Up = facing;
        Right = {facing.Y, -facing.X, 0};
        return;
    }
    // Raising the factor to the elapsed thirtieths makes the smoothing independent of the step:
    // two steps of 1/60 second keep 0.85 of the old value, as one of 1/30 does.
    const float c = std::pow(0.85f, 30 * dt);
    SmoothedPitch = SmoothedPitch * c + wantedPitch * (1 - c);
    if (!player.sniper_mode) {
        PitchOffset += input.LookY * LookScale;
    }
    // The fall timer must be updated before the look-down that reads it, and both it and the slope
    // before the base pitch is summed.
    UpdateFallTimer(player, dt);
    UpdateSlope(player.position.Z, dt);
    UpdateLookDown(player, dt);

    // Positive pitch looks down, so climbing tilts the view up: a slope of 0.5 adds -20 degrees.
    const float base = Slope * -40 + LookDown + SmoothedPitch + player.camera_tilt;
    PitchOffset = LimitPitchOffset(PitchOffset, base);
    PlaceBehind(player.position, facing, base + PitchOffset, player.camera_height);
    if (Space && !player.sniper_mode && !player.in_sequence && player.state != DeadState) {
        Eye = Collide(player, Eye, dt);
    }
    // Shake and roll turn only the axes, so they cannot move the eye that the collision has just
    // placed.
    Shake(dt);
    const float roll = player.camera_roll->roll;
    ApplyOffsets(ShakeOffset.X * ShakeRadians, ShakeOffset.Y * ShakeRadians, roll * DegreesToRadians);

    const Snapshot now{base, player.camera_height, roll};
    // The first update fills both snapshots with the same values, so the first blend does not
    // sweep in from defaults.
    Previous = Previous ? Current : now;
    Current = now;
}

void FollowCamera::MouseLook(const Yelt& player, Input& input) {
    if (player.overhead_height || player.sniper_mode) {
        return;
    }
    // No new base exists between updates, so the limit uses the one from the last snapshot.
    PitchOffset = LimitPitchOffset(PitchOffset + input.TakeLookY() * LookScale, Current.PitchBase);
}

void FollowCamera::BlendedView(const Yelt& player, Vector3 position, float yaw, float a) {
    // Yaw 0 looks along +x and 90 along +y here, unlike the cutscene camera's convention.
    const float psi = yaw * DegreesToRadians;
    const Vector3 facing{std::cos(psi), std::sin(psi), 0};
    if (player.overhead_height) {
        Eye = position + Vector3{0, 0, *player.overhead_height};
        Forward = {0, 0, -1};
        Up = facing;
        Right = {std::sin(psi), -std::cos(psi), 0};
        return;
    }
    if (!Previous) {
        return;
    }
    const auto lerp = [a](float from, float to) { return a >= 1 ? to : a * to + (1 - a) * from; };
    const float base = lerp(Previous->PitchBase, Current.PitchBase);
    const float height = lerp(Previous->EyeHeight, Current.EyeHeight);
    const float roll = lerp(Previous->Roll, Current.Roll);
    PlaceBehind(position, facing, base + PitchOffset, height);
    ApplyOffsets(ShakeOffset.X * ShakeRadians, ShakeOffset.Y * ShakeRadians, roll * DegreesToRadians);
}

void FollowCamera::RequestShake(float amount) {
    // Requests do not add up: asking for 2 while 3 is running leaves 3.
    ShakeAmount = ScalarMath::Max(ShakeAmount, amount);
}

CameraView FollowCamera::View(float aspect) const {
    return CameraView::Build(Eye, Forward, Up, CameraView::FovForAspect(FieldOfView, aspect), aspect,
                             CameraView::NearPlane, CameraView::FarPlane);
}

Vector3 FollowCamera::Collide(Yelt& player, Vector3 eye, float dt) {
    const float limit = PushSpeed * dt;
    const Vector3 origin = player.position + Vector3{0, 0, HeadHeight};
    if (const auto hit = Space->SweepCamera(origin, eye, SweepHalfExtents)) {
        Vector3 normal = hit->Node.Normal;
        // The plane may face either way. When the player's head is on its negative side, the
        // horizontal normal is flipped so that the push leads back to the player's side.
        if (Vector3::Dot(normal, origin) + hit->Node.D < 0) {
            normal.X = -normal.X;
            normal.Y = -normal.Y;
        }
        // The push is as long as the horizontal distance between the eye and the point of contact.
        const float dist = Vector2{eye.X - hit->Point.X, eye.Y - hit->Point.Y}.Length();
        const Vector2 a = Vector2{normal.X, normal.Y} * dist;
        const Vector2 b = Vector2{normal.Y, -normal.X} * (dist * 0.5f);
        if (const auto push = ChoosePush(player, a, b)) {
            // The eye moves by what SlideBy returns rather than by the requested push, so it
            // follows the slide the player actually made.
            eye += player.SlideBy(Shorten(*push, limit));
        }
    }
    if (!ClipSegment) {
        return eye;
    }
    // This second correction starts from the eye already pushed above and has the same limit of
    // its own. The length is measured in three dimensions, but only the horizontal part is
    // applied.
    Vector3 delta = ClipSegment(origin, eye) - eye;
    const float size = delta.Length();
    if (size > limit) {
        delta = delta * (limit / size);
    }
    return eye + player.SlideBy({delta.X, delta.Y});
}

std::optional<Vector2> FollowCamera::ChoosePush(const Yelt& player, Vector2 a, Vector2 b) {
    if (!player.on_ground) {
        return a;
    }
    const Vector3 p = player.position;
    // The straight push is tried first, then the ones veering to either side. With normal (1, 0)
    // and distance 2 they are (2, 0), (2, -1) and (2, 1).
    for (const Vector2 candidate : {a, a + b, a - b}) {
        const float x = p.X + candidate.X;
        const float y = p.Y + candidate.Y;
        // A blocked vertical segment means there is floor at the candidate place.
        if (Space->IsBlocked({x, y, p.Z + FloorProbe}, {x, y, p.Z - FloorProbe})) {
            return candidate;
        }
    }
    // With no floor at any candidate, a standing player is not pushed, rather than being sent over
    // an edge.
    return std::nullopt;
}

void FollowCamera::Shake(float dt) {
    if (ShakeAmount <= 0) {
        ShakeOffset = {};
        return;
    }
    // Shaking advances in thirtieths of a second; between those ticks the last offset stays in
    // force.
    ShakeClock += 30 * dt;
    while (ShakeClock >= 1) {
        ShakeClock -= 1;
        ShakeOffset = {};
        if (ShakeAmount > 1) {
            // An amount of 2 gives a factor of 3.2768, so each offset is a whole number from -3 to
            // 3.
            const float k = ShakeAmount * 1.6384f;
            const float x = k * (2 * ShakeRandom.NextSingle() - 1);
            const float y = k * (2 * ShakeRandom.NextSingle() - 1);
            ShakeOffset = {std::nearbyint(Limit(x, -19, 19)), std::nearbyint(Limit(y, -59, 59))};
        }
        // An amount of 3 takes 12 ticks, or 0.4 seconds, to run out; the last 4 have no offset
        // because the amount is then 1 or less.
        ShakeAmount -= 0.25f;
        if (ShakeAmount < 0.25f) {
            ShakeAmount = 0;
        }
    }
}

void FollowCamera::ApplyOffsets(float yawAngle, float pitchAngle, float roll) {
    if (yawAngle != 0 || pitchAngle != 0) {
        Forward = Vector3::Normalize(Forward + Right * std::tan(yawAngle) + Up * std::tan(pitchAngle));
        // The old up is no longer square to the turned forward, so right is derived first and up
        // is then rebuilt from both.
        Right = Vector3::Normalize(Vector3::Cross(Forward, Up));
        Up = Vector3::Normalize(Vector3::Cross(Right, Forward));
    }
    if (roll != 0) {
        const float s = std::sin(roll);
        const float c = std::cos(roll);
        // Both new axes need the old right and up, so this one is held back until right has been
        // turned.
        const Vector3 up = Right * s + Up * c;
        Right = Right * c - Up * s;
        Up = up;
    }
}

void FollowCamera::UpdateFallTimer(const Yelt& player, float dt) {
    const float v = player.vertical_speed;
    if (FallTimer == 0) {
        FallTimer = v < FallSpeed ? dt : 0;
    } else if (v < 0 || (v == 0 && !player.on_ground)) {
        // Once started, the timer no longer needs the starting speed: a fall that slows from -17
        // to -3 keeps counting, as does a moment of zero speed in the air.
        FallTimer += dt;
    } else {
        FallTimer = 0;
    }
}

void FollowCamera::UpdateSlope(float z, float dt) {
    if (!LastZ) {
        LastZ = z;
    }
    SlopeClock += 30 * dt;
    if (!(SlopeClock >= 1)) {
        return;
    }
    // Several ticks may be due at once: a clock of 2.5 handles 2 and keeps 0.5. The height change
    // is divided by that count to give the climb per tick.
    const float n = std::floor(SlopeClock);
    SlopeClock -= n;
    const float s = Limit((z - *LastZ) / n, -0.5f, 0.5f);
    LastZ = z;
    const float k = std::pow(0.97f, n);
    float m = Slope * k + s * (1 - k);
    // Against a change of direction the smoothing speeds up, without passing the new value.
    if (s >= 0 && m < 0) {
        // From -0.1 toward 0.3, one tick of smoothing gives -0.088 and this step raises it to
        // -0.068.
        m = ScalarMath::Min(m + 0.02f * n, s);
    } else if (s <= 0 && m > 0) {
        m = ScalarMath::Max(m - 0.02f * n, s);
    }
    Slope = m;
}

void FollowCamera::UpdateLookDown(const Yelt& player, float dt) {
    if (player.level_ending) {
        LookDown = 0;
    } else if (FallTimer != 0) {
        // The view sinks by about 20 degrees per second of falling and reaches its limit after 2
        // seconds. The outer maximum keeps a larger angle left from an earlier fall.
        LookDown = ScalarMath::Max(LookDown, ScalarMath::Min(FallTimer * 20.01f, MaxLookDown));
    } else {
        LookDown = ScalarMath::Max(LookDown - MaxLookDown * dt, 0.0f);
    }
}

void FollowCamera::PlaceBehind(Vector3 position, Vector3 facing, float pitch, float height) {
    // Staying short of 90 degrees keeps forward from becoming parallel to the vertical axis, where
    // the cross product for right would vanish.
    const float degrees = Limit(pitch, -PitchLimit, PitchLimit);
    const float angle = degrees * DegreesToRadians;
    const Placement placement = DistanceRule(degrees, angle);
    // Looking down raises the eye: at 30 degrees it sits 4 units above the given height.
    Eye = position + facing * placement.Back + Vector3{0, 0, height + std::sin(angle) * placement.Reach};
    const float c = std::cos(angle);
    Forward = Vector3::Normalize({c * facing.X, c * facing.Y, -std::sin(angle)});
    Right = Vector3::Normalize(Vector3::Cross(Forward, Vector3::UnitZ()));
    Up = Vector3::Normalize(Vector3::Cross(Right, Forward));
}

float FollowCamera::LimitPitchOffset(float offset, float base) {
    // The total pitch is kept within -30 to 60: a base of 20 allows offsets from -50 to 40. An
    // offset of 0 is always allowed, so a base of 70 is not forced back to 60.
    return Limit(offset, ScalarMath::Min(-30 - base, 0.0f), ScalarMath::Max(60 - base, 0.0f));
}

} // namespace Qor::Game::Yelt
