/*
 * Moves a twister one tick at a time through two phases, spiral and free flight. Update steps the
 * spiral until its angle passes the end, then sets free and splits, giving further objects in the
 * arena twisters of their own that start in free flight. Each free step moves and bounces, records
 * the ribbon, hurts what it touches, spends life and finally steers. Velocity is in units per
 * second and divided by 30 for a tick.
 */
#include "game/scripts/behaviours/Twister.h"

#include "game/scripts/behaviours/IBehaviourRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"

#include <cmath>
#include <utility>

namespace Qor::Game::Scripts {

namespace {

// Objects that blasts and twisters never touch.
constexpr std::uint32_t kUntouchable = 0x30;
constexpr std::int32_t kIndestructible = 64999;
constexpr std::int32_t kTwisterDamage = 2;
constexpr float kSurfaceGap = 0.1f;
constexpr float kSpiralSpeed = 200.0f;
constexpr float kTicksPerSecond = 30.0f;
constexpr float kHoming = 20.0f;
constexpr float kKeptSpeed = 0.9f;

Vector3 Centre(const Formats::Box& box) {
    return (box.Min + box.Max) * 0.5f;
}

// The hit's normal turned to face the mover.
Vector3 FacingNormal(const RayHit& hit, Vector3 move) {
    // A positive dot product means the normal points along the movement, away from the mover.
    // Without the flip the gap would be added on the far side of the surface.
    return Vector3::Dot(move, hit.Normal) > 0 ? -hit.Normal : hit.Normal;
}

bool Touchable(const Objects::QorObject& object, const std::string& arena) {
    return !object.Dead && object.Arena == arena && (object.Flags & kUntouchable) == 0;
}

} // namespace

Twister::Twister(IBehaviourRuntime& runtime, std::string arena, Vector3 centre, float baseAngle)
    : arena(std::move(arena)), position(centre), ribbon(std::make_shared<Ribbon>()), runtime(runtime),
      baseAngle(baseAngle), centre(centre) {}

// Life is spent only in free flight, so the spiral never finishes the twister.
bool Twister::Update(List& list) {
    if (!free) {
        SpiralStepOnce(list);
        return true;
    }
    return FreeStep();
}

void Twister::SpiralStepOnce(List& list) {
    spiralAngle += SpiralStep;
    const float t = spiralAngle / SpiralEnd;
    const Vector2 direction = YawVector(spiralAngle + baseAngle);
    // Radius and height grow together with the angle: at 720 degrees t is 0.5 and both are 7.5.
    const float reach = SpiralSize * t;
    MoveTo(centre + Vector3{reach * direction.X, reach * direction.Y, reach});
    ribbon->Push(position);
    // At right angles to the spiral's direction, so the twister leaves along the tangent. The
    // spiral itself moves by position and does not use this value.
    velocity = {kSpiralSpeed * direction.Y, -kSpiralSpeed * direction.X, 0};
    // The step lies just above 24, so the sixtieth sum passes 1440; with exactly 24 it would equal
    // the end and this strict test would need another tick.
    if (spiralAngle > SpiralEnd) {
        free = true;
        Split(list);
    }
}

bool Twister::FreeStep() {
    const Vector3 next = position + velocity / kTicksPerSecond;
    if (const std::optional<RayHit> hit = runtime.Raycast(position, next)) {
        const Vector3 n = FacingNormal(*hit, next - position);
        // Mirrors the velocity at the surface: (0, 0, -10) against the normal (0, 0, 1) becomes
        // (0, 0, 10).
        velocity -= n * (2.0f * Vector3::Dot(velocity, n));
        position = hit->Point + n * kSurfaceGap;
    } else {
        position = next;
    }
    ribbon->Push(position);
    HitObjects();
    life -= 1;
    // HitObjects takes one more life for each object hit, so life can drop below 0 without ever
    // being 0 here.
    if (life <= 0) {
        return false;
    }
    if (target && !target->Dead && target->Health > 0) {
        const Vector3 toward = Centre(runtime.WorldBox(*target)) - position;
        const float length = toward.Length();
        const Vector3 d = length > 0 ? toward / length : Vector3::Zero();
        // Flying straight at the target, the speed settles at 20 / (1 - 0.9) = 200, the speed of
        // the release.
        velocity = velocity * kKeptSpeed + d * kHoming;
    } else {
        // A lost target is not replaced; the twister then keeps its velocity until it bounces or
        // runs out of life.
        target.reset();
    }
    return true;
}

void Twister::MoveTo(Vector3 goal) {
    if (const std::optional<RayHit> hit = runtime.Raycast(position, goal)) {
        position = hit->Point + FacingNormal(*hit, goal - position) * kSurfaceGap;
    } else {
        position = goal;
    }
}

void Twister::Split(List& list) {
    bool first = true;
    for (const ObjectPtr& object : runtime.Objects()) {
        if (!Touchable(*object, arena)) {
            continue;
        }
        // This twister keeps the first match itself, so three touchable objects make two new
        // twisters.
        if (first) {
            target = object;
            first = false;
            continue;
        }
        auto twister = std::make_shared<Twister>(runtime, arena, centre, baseAngle);
        twister->position = position;
        twister->velocity = velocity;
        // Starting free skips the spiral and with it the split, so the new twisters do not
        // multiply again.
        twister->free = true;
        twister->life = Life;
        twister->target = object;
        // This can reallocate the list that Update was given, so a caller walking it must not hold
        // iterators or element references across the call.
        list.push_back(std::move(twister));
    }
}

void Twister::HitObjects() {
    // The copy keeps the objects alive and the loop valid even if a kill changes the runtime's
    // list.
    const std::vector<ObjectPtr> objects = runtime.Objects();
    for (const ObjectPtr& object : objects) {
        if (!Touchable(*object, arena) || object->Health == 0) {
            continue;
        }
        const Formats::Box box = runtime.WorldBox(*object);
        if (!box.Contains(position)) {
            continue;
        }
        const Vector3 c = Centre(box);
        const Vector3 player = runtime.PlayerPosition();
        const float angle = ToDegrees(std::atan2(c.Y - player.Y, c.X - player.X));
        // Objects above this health lose none, but they still get the hit event and cost the
        // twister a life.
        if (object->Health <= kIndestructible) {
            object->Health -= runtime.OneHitDamageFor(*object, kTwisterDamage);
        }
        object->HitEvent = -1;
        object->HitDirection = angle;
        life -= 1;
        if (object->Health < 1) {
            // The angle runs from the player to the object; half a turn more points back at the
            // player.
            runtime.KillObject(*object, angle + 180.0f);
        }
    }
}

} // namespace Qor::Game::Scripts
