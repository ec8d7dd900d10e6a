/*
 * Turns player input into a crosshair on the HUD frame, and that crosshair into bombs thrown from
 * the plane. Control is the step: it pins the player to the plane, lets Steer move the crosshair,
 * calls Drop on a fresh press of fire, refills the bombs and settles damage. Drop asks AimPoint
 * for a target and picks the horizontal speed that lands there. AimPoint joins PartHitAlong, for
 * object parts, with a ray against the world. Steering comes before dropping, so a bomb goes where
 * the crosshair stands after this step's movement.
 */
#include "game/scripts/behaviours/Bomber.h"

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/behaviours/RideNames.h"
#include "game/scripts/behaviours/Rides.h"
#include "runtime/math/Approach.h"
#include "runtime/math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {
namespace {

using Engine::Platform::Action;

// The view value falls by this much per second: closed in after two seconds.
constexpr float ViewCloseRate = 25.0f;
// Used for both the spawn point and the height of the fall, so the flight time matches where the
// bomb starts.
constexpr float BombDropHeight = 5.0f;
// Half the inverse of the default gravity (32): the fall time is sqrt(2 dz / 32).
constexpr float HalfInverseGravity = 0.03125f;
// Only the ratio to AimDepth matters: one crosshair unit off centre moves the ray 1000 / 250000 =
// 0.004 units sideways per unit descended.
constexpr float AimSpread = 1000.0f;
constexpr float AimDepth = -250000.0f;
constexpr std::uint32_t BombFlags = 0x818a6;
constexpr std::int32_t BombThrownKind = 129;
constexpr std::int32_t BombTicks = 900;
// Objects that the aiming ray looks through.
constexpr std::uint32_t NotAimedFlags = 0x30;

// The world box of an object-space box under the object's placement.
Formats::Box WorldBoxOf(const Objects::PartBox& part, const Matrix4x4& world) {
    constexpr float high = std::numeric_limits<float>::max();
    constexpr float low = std::numeric_limits<float>::lowest();
    // The box starts inside out, so the first transformed corner sets both Min and Max.
    Formats::Box box{Vector3{high, high, high}, Vector3{low, low, low}};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 local{(corner & 1) != 0 ? part.Max.X : part.Min.X, (corner & 2) != 0 ? part.Max.Y : part.Min.Y,
                            (corner & 4) != 0 ? part.Max.Z : part.Min.Z};
        const Vector3 point = Vector3::Transform(local, world);
        box.Min = Vector3::Min(box.Min, point);
        box.Max = Vector3::Max(box.Max, point);
    }
    return box;
}

} // namespace

Bomber::Bomber(IRideRuntime& runtime, std::shared_ptr<Objects::QorObject> plane)
    : runtime(runtime), plane(std::move(plane)) {}

bool Bomber::Locked() const {
    return (plane->Flags & Rides::LockedFlag) != 0;
}

std::optional<Bomber::Mark> Bomber::HudMark() const {
    if (Locked()) {
        return std::nullopt;
    }
    return Mark{crosshair.X, crosshair.Y, bombs};
}

void Bomber::Control(Engine::Platform::Input& input, float dt) {
    Yelt::Yelt& player = runtime.Player();
    player.position = plane->Position;
    player.yaw = plane->Yaw;
    player.vertical_speed = 0;

    view = std::max(view - ViewCloseRate * dt, 0.0f);
    player.overhead_height = view;
    if (view == 0) {
        plane->Flags |= Rides::BomberViewFlag;
    }

    const bool fire = input.IsDown(Action::Fire);
    if (Locked()) {
        forward_speed = 0;
    } else {
        Steer(input, dt);
        // Only a press that begins in this step drops a bomb. fire_held is kept up to date while
        // locked too, so a button held through the unlocking has to be released first.
        if (fire && !fire_held && bombs > 0) {
            Drop();
        }
        // A full rack holds the timer at one second, so the countdown to the first refill starts
        // in the step that drops the tenth bomb.
        if (bombs > MaxBombs - 1) {
            refill_timer = 1;
        } else {
            refill_timer -= dt;
            if (refill_timer <= 0) {
                bombs += 1;
                refill_timer = 1;
            }
        }
    }
    fire_held = fire;

    // Health lost below full reaches the player; an indestructible plane above full is set back
    // without healing him.
    if (plane->Health != FullHealth) {
        // A plane at 9985 costs the player 15. It is then set back to full so that the same loss
        // is not charged again in the next step.
        if (plane->Health < FullHealth) {
            player.TakeDamage(FullHealth - plane->Health);
        }
        plane->Health = FullHealth;
        if (player.health <= 0) {
            plane->Health = 0;
            runtime.KillObject(*plane, 0);
        }
    }
}

void Bomber::Steer(Engine::Platform::Input& input, float dt) {
    const float m = Yelt::InputAxis(input, Action::TurnRight, Action::TurnLeft);
    const float u = Yelt::InputAxis(input, Action::StrafeRight, Action::StrafeLeft);
    const float b = Yelt::InputAxis(input, Action::Back, Action::Forward);
    // The stronger of turning and strafing moves the crosshair sideways, turning on a tie. They do
    // not add up, so using both is no faster.
    const float g = std::fabs(u) <= std::fabs(m) ? m : u;
    const float e = 30.0f * dt;
    turn_speed = Approach(turn_speed, g, e);
    forward_speed = Approach(forward_speed, b, e);
    // Look input is read only while no key steers. A mouse move clears the key speeds, so the
    // crosshair does not coast on after it.
    if (g == 0 && b == 0) {
        const float x = input.TakeLookX() / 3.0f;
        const float y = input.TakeLookY() / 3.0f;
        if (x != 0 || y != 0) {
            crosshair = crosshair + Vector2{x, y};
            turn_speed = 0;
            forward_speed = 0;
        }
    }
    crosshair = {std::clamp(crosshair.X + turn_speed * e, CrosshairMin.X, CrosshairMax.X),
                 std::clamp(crosshair.Y + forward_speed * e, CrosshairMin.Y, CrosshairMax.Y)};
}

float Bomber::Approach(float value, float a, float e) {
    // Braking is twice as quick as speeding up: at e = 1 a speed of 10 is gone in about 15 steps,
    // while reaching it from rest takes about 30.
    const float brake = 2.0f * e / 3.0f;
    if (a == 0) {
        if (std::fabs(value) <= brake) {
            return 0;
        }
        return ScalarMath::MoveTowards(value, 0, brake);
    }
    const float step = a * e / 3.0f;
    const int sign = ScalarMath::Sign(value);
    // Steering against the current motion discards the old speed at once: 6 with a = -1 and e = 1
    // becomes -1/3.
    float v = sign == 0 || sign == ScalarMath::Sign(step) ? value + step : step;
    const float limit = 10.0f * std::fabs(a);
    return std::clamp(v, -limit, limit);
}

void Bomber::Drop() {
    bombs -= 1;
    const Vector3 p = runtime.PlayerPosition();
    bool found = false;
    const Vector3 aim = AimPoint(p, crosshair, plane->Yaw, found);
    float flight = FarFlightSeconds;
    if (found) {
        // A target 64 units below the release point gives sqrt(64 * 2 * 0.03125) = 2 seconds. No
        // height to fall keeps the default time, so the divisions below never divide by zero.
        const float dz = std::max((p.Z - BombDropHeight) - aim.Z, 0.0f);
        const float fall = std::sqrt(dz * 2.0f * HalfInverseGravity);
        if (fall > 0) {
            flight = fall;
        }
    }
    const std::shared_ptr<Objects::QorObject> bomb =
        runtime.SpawnObject(RideNames::Bomb, {p.X, p.Y, p.Z - BombDropHeight}, plane->Yaw);
    if (!bomb) {
        return;
    }
    bomb->Flags |= BombFlags;
    bomb->ThrownKind = BombThrownKind;
    bomb->ItemTicks = BombTicks;
    bomb->Friction = 0;
    // Distance over flight time: 50 units in 2 seconds needs 25 per second. The vertical speed is
    // zero because the fall formula assumes a drop from rest.
    bomb->Velocity = {(aim.X - p.X) / flight, (aim.Y - p.Y) / flight, 0};
    // The sound follows the bomb without keeping it alive; it stays where the bomb was last.
    auto follow = [held = std::weak_ptr<Objects::QorObject>(bomb), last = bomb->Position]() mutable {
        if (const auto object = held.lock()) {
            last = object->Position;
        }
        return last;
    };
    bomb->TrackedSound = RideNames::BombDrop;
    bomb->TrackedSoundHandle = runtime.Mixer().PlayTracking(RideNames::BombDrop, follow, Audio::PlayPolicy::Always);
}

Vector3 Bomber::AimPoint(Vector3 p, Vector2 c, float yaw, bool& found) {
    const float a = ToRadians(yaw);
    const float ex = c.X - FrameCentre.X;
    const float ey = c.Y - FrameCentre.Y;
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    const Vector3 far = p + Vector3{(ex * sa - ey * ca) * AimSpread, (-ex * ca - ey * sa) * AimSpread, AimDepth};
    const Vector3 candidate = PartHitAlong(p, far).value_or(far);
    found = !(candidate == far);
    // This ray ends at the part hit, if there was one, so whatever it meets lies nearer and wins
    // without comparing distances.
    if (const std::optional<RayHit> hit = runtime.Raycast(p, candidate)) {
        found = true;
        return hit->Point;
    }
    return candidate;
}

std::optional<Vector3> Bomber::PartHitAlong(Vector3 from, Vector3 to) {
    std::optional<Vector3> nearest;
    float nearestDistance = std::numeric_limits<float>::max();
    for (const auto& object : runtime.Objects()) {
        // The whole object's box is a cheap first test that spares the matrix and part boxes of
        // objects the segment misses.
        if (object->Dead || object->Health == 0 || object->Arena != runtime.CurrentArena() || !object->Model ||
            (object->Flags & NotAimedFlags) != 0 || !SegmentBoxHit(runtime.WorldBox(*object), from, to)) {
            continue;
        }
        const Matrix4x4 world = object->WorldMatrix();
        const std::vector<Objects::PartBox>& parts = object->PartBoxes();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i].Valid || (object->HiddenParts & Objects::QorObject::PartBit(static_cast<std::int32_t>(i))) != 0) {
                continue;
            }
            // The part's box is realigned to the world axes and can be larger than the part: a
            // cube of side 2 turned 45 degrees spans about 2.83.
            const std::optional<Vector3> hit = SegmentBoxHit(WorldBoxOf(parts[i], world), from, to);
            if (hit && Vector3::DistanceSquared(*hit, from) < nearestDistance) {
                nearestDistance = Vector3::DistanceSquared(*hit, from);
                nearest = hit;
            }
        }
    }
    return nearest;
}

} // namespace Qor::Game::Scripts
