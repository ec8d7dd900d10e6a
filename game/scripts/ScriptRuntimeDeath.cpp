// When an object's health runs out it either runs its own death script or blows up: a sound, a
// white flash on the player's screen that grows with nearness, debris (and with gore on sparks),
// the removal of the object and an explosion sprite in its place sized to the object. Objects
// that fall far below their arena die the same way, or simply vanish without a death script.

#include "game/scripts/ScriptRuntime.h"

#include "game/objects/ScriptGeometry.h"
#include "runtime/math/ScalarMath.h"

#include <cmath>

namespace Qor::Game::Scripts {

namespace {

constexpr const char* kDefaultExplosionSound = "EXPLODE";
constexpr float kFlashLimit = 150.0f;
constexpr float kFlashAtUnitDistance = 1000.0f;
// Debris of an object without a debris model, and of SpawnDebrisAt.
constexpr std::int32_t kBurstPieces = 16;
constexpr std::int32_t kBurstColour = 48;
constexpr std::int32_t kBurstColourRange = 16;
constexpr std::int32_t kSparks = 32;
// The explosion sprite's raise, and the least model height it is scaled against.
constexpr float kExplosionHeightAdd = 5.0f;
constexpr float kLeastExplosionHeight = 0.1f;
constexpr float kExplosionGrowth = 1.5f;
// An object fallen out of its arena rests this far below the arena's floor.
constexpr float kRestBelowFloor = 150.0f;
constexpr float kUnknownFloorRest = -1150.0f;

} // namespace

Formats::Box ScriptRuntime::WorldBox(const Object& object, const std::optional<Formats::Box>& box) const {
    Formats::Box local;
    if (box) {
        local = *box;
    } else if (!object.Model) {
        return {object.Position, object.Position};
    } else {
        local = object.LocalBox();
    }
    const Vector3 lift{0, 0, (object.Flags & Object::RollingFlag) != 0 ? object.HeightOffset : 0.0f};
    const Vector2 turn = YawVector(object.Yaw);
    std::optional<Formats::Box> result;
    for (std::int32_t k = 0; k < 8; ++k) {
        const Vector3 corner{(k & 1) != 0 ? local.Max.X : local.Min.X, (k & 2) != 0 ? local.Max.Y : local.Min.Y,
                             (k & 4) != 0 ? local.Max.Z : local.Min.Z};
        const Vector3 point = RotateYawBy(corner * object.Scale, turn) + object.Position + lift;
        result = result ? result->Encapsulate(point) : Formats::Box{point, point};
    }
    return *result;
}

void ScriptRuntime::StartDeathScript(Object& object) {
    object.StartDeathScript();
}

void ScriptRuntime::KillObject(Object& object, float direction) {
    object.Health = 0;
    NoteStateFifteen(object);
    if (object.DeathScript != 0) {
        StartDeathScript(object);
    } else {
        ExplodeObject(object, direction);
    }
}

void ScriptRuntime::ExplodeObject(Object& object, float direction) {
    // The object stays referenced while it is removed and replaced.
    const ObjectPtr held = object.shared_from_this();
    const Formats::Box box = WorldBox(object);
    const Vector3 centre = object.Model ? (box.Min + box.Max) * 0.5f : object.Position;

    PlaySoundAt(object.Labels[0].empty() ? std::string(kDefaultExplosionSound) : object.Labels[0], centre);

    const float d2 = Vector3::DistanceSquared(PlayerPosition, centre);
    const float flash = Player->white_flash;
    if (d2 != 0 && flash < kFlashLimit) {
        const float v = std::nearbyint(kFlashAtUnitDistance / std::sqrt(d2)) + flash;
        Player->white_flash = ScalarMath::Min(v, kFlashLimit);
    }

    ExplosionDebris(object);
    DeleteObject(object);

    const ObjectPtr explosion = SpawnExplosion(object.Arena, centre, 1.0f, direction, kExplosionHeightAdd);
    if (explosion && explosion->Model) {
        const Formats::Box& bounds = explosion->Model->Bounds;
        float height = bounds.Max.Z - bounds.Min.Z;
        if (height < kLeastExplosionHeight) {
            height = kLeastExplosionHeight;
        }
        explosion->Scale = (box.Max.Z - box.Min.Z) / height * kExplosionGrowth;
    }
}

void ScriptRuntime::ExplosionDebris(Object& object) {
    ModelPtr debris = object.Model ? FindModel(object.Arena, object.Model->Name + "D") : nullptr;
    if (!debris) {
        SpawnDebrisAt(object.Arena, object.Position);
        return;
    }
    Debris->SpawnParts(object, *debris);
    if (Option == 0) {
        return;
    }
    const Vector3 moved = object.Position - object.PreviousPosition;
    for (std::int32_t i = 0; i < kSparks; ++i) {
        const auto r1 = static_cast<float>(Random.Next(32768));
        const auto r2 = static_cast<float>(Random.Next(32768));
        const auto r3 = static_cast<float>(Random.Next(32768));
        const auto r4 = static_cast<float>(Random.Next(32768));
        const Vector3 velocity{(r1 - 16384) / 16384 + moved.X, (r2 - 16384) / 16384 + moved.Y,
                               (r3 - 2048) / 16384 + moved.Z};
        Effects->SpawnSpark(object.Arena, object.Position, velocity, r4 * 0.00005f + 5);
    }
}

void ScriptRuntime::KillFallenObject(Object& object) {
    if (object.DeathScript == 0) {
        DeleteObject(object);
        return;
    }
    object.Health = 0;
    NoteStateFifteen(object);
    StartDeathScript(object);
    object.Velocity.Z = 0;
    float floor = 0;
    object.Position.Z = ArenaFloors.TryGetValue(object.Arena, floor) ? floor - kRestBelowFloor : kUnknownFloorRest;
    object.Flags &= ~Object::FallsFlag;
}

void ScriptRuntime::SpawnDebrisAt(const std::string& arena, Vector3 point) {
    Debris->Spawn(arena, point, kBurstPieces, 1.0f, kBurstColour, kBurstColourRange, 1.0f, 0);
}

} // namespace Qor::Game::Scripts
