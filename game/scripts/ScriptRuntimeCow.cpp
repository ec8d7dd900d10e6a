// The SW_VOZ pickup drops a cow: it picks the nearest enemy in front of the player that has open
// sky above it and no other cow falling on it (ahead counts, so objects off to the side or
// behind cost more), and spawns the falling cow 100 units above it, or above the player when
// there is no target. The cow's fall and impact are the behaviours'.

#include "game/scripts/ScriptRuntime.h"

#include "game/scripts/behaviours/MotionMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {

namespace {

constexpr const char* kCowSound = "COW";
constexpr const char* kCowType = "SW_HCOW";
constexpr std::uint32_t kFallingCowFlag = 0x40000000;
constexpr std::uint32_t kCowFlags = 0x40000806;
constexpr std::int32_t kCowHealth = 65000;
constexpr float kCowDropHeight = 100.0f;
constexpr float kCowRange = 600.0f;
constexpr float kCowTimer = 0.5f;
// Clear sky is tested from this height above a candidate to 100 units higher.
constexpr float kSkyTestStart = 5.0f;
constexpr float kSkyTestLength = 100.0f;

// The extra cost of a candidate by its angle off the player's facing.
float AngleCost(float angle) {
    if (angle < 30.0f) {
        return 0.0f;
    }
    return angle < 50.0f ? 400.0f : 1000.0f;
}

} // namespace

ScriptRuntime::ObjectPtr ScriptRuntime::PickCowTarget() {
    ObjectPtr target;
    float best = std::numeric_limits<float>::max();
    for (const ObjectPtr& object : Objects) {
        if (object->Dead || object->Arena != CurrentArena ||
            (object->Flags & (Object::NoSolidFlag | Object::NotTargetFlag)) != 0 ||
            object->Health > Object::IndestructibleHealth) {
            continue;
        }
        const float distance = Vector3::Distance(object->Position, PlayerPosition);
        if (!(distance <= kCowRange)) {
            continue;
        }
        const float angle = std::fabs(Wrap180(HeadingTo(PlayerPosition, object->Position) - PlayerYaw));
        const float cost = distance + AngleCost(angle);
        if (!(cost <= best)) {
            continue;
        }
        const Vector3 sky = object->Position + Vector3{0, 0, kSkyTestStart};
        if (Raycast(sky, sky + Vector3{0, 0, kSkyTestLength})) {
            continue;
        }
        const bool claimed = std::any_of(Objects.begin(), Objects.end(), [&](const ObjectPtr& cow) {
            return !cow->Dead && (cow->Flags & kFallingCowFlag) != 0 && cow->CowTarget == object;
        });
        if (claimed) {
            continue;
        }
        best = cost;
        target = object;
    }
    return target;
}

void ScriptRuntime::DropCow() {
    Mixer->Play(kCowSound, Audio::PlayPolicy::Restart);
    const ObjectPtr target = PickCowTarget();
    const Vector3 below = target ? target->Position : PlayerPosition;
    const ObjectPtr source = ArenaStateOf(CurrentArena)->Controller;
    const ObjectPtr cow =
        SpawnObject(*source, kCowType, below + Vector3{0, 0, kCowDropHeight}, 0, -1, 0, 0);
    if (!cow) {
        return;
    }
    cow->Flags = kCowFlags;
    cow->Health = kCowHealth;
    cow->Velocity = {0, 0, -cow->Gravity};
    cow->CowTarget = target;
    cow->ParameterTimer = kCowTimer;
}

} // namespace Qor::Game::Scripts
