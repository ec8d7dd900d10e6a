/*
 * Runs a called-in plane from the aim to its end. Call checks the aim with FindTarget and hands
 * the point to Launch, which lays a five-point BezierPath, resets the flight counters and spawns
 * the plane. Update then moves the plane along the path by distance flown and either releases
 * bombs around the target or, at diveDistance, hands the plane over to its own velocity and waits
 * for Crash. An infinite diveDistance is what marks a bombing flight, so Launch has to set it
 * before Update runs.
 */
#include "game/scripts/behaviours/AirStrike.h"

#include "game/objects/ScriptGeometry.h"

#include <climits>
#include <cmath>

namespace Qor::Game::Scripts {

namespace {

constexpr float RadiansToDegrees = 180.0f / 3.1415927f;
// The path passes this high over the target, and cruises this high over the arena's top.
constexpr float OverTarget = 32;
constexpr float OverTop = 30;
// The start lies this far behind the player, seen from the target.
constexpr float BehindPlayer = 50;
// Ten steps of 0.09 end at 0.9, so a searched point never comes closer than a tenth of the way to
// the point over the target.
constexpr std::int32_t ApproachSteps = 10;
constexpr float ApproachStep = 0.09f;

constexpr std::int32_t CrashDamage = 450;
constexpr std::int32_t CrashPlayerDamage = 67;
constexpr float CrashRadius = 80;
constexpr std::int32_t ObjectsAndGroups = 6;
constexpr std::int32_t PlayerPart = 1;
constexpr std::int32_t StrikeHitType = -6;

Vector3 At(Vector2 xy, float z) { return {xy.X, xy.Y, z}; }
Vector2 Flat(Vector3 v) { return {v.X, v.Y}; }

} // namespace

std::int32_t AirStrike::PlaneKind() const {
    return runtime.LevelPosition() >= DivingFromPosition ? 1 : 0;
}

std::optional<Vector3> AirStrike::FindTarget(Vector3 origin, Vector3 direction) const {
    const std::optional<RayHit> hit = runtime.Raycast(origin, origin + direction * AimReach);
    if (!hit) {
        return std::nullopt;
    }
    const Vector3 h = hit->Point;
    // The second ray starts one unit above the hit so that it does not meet the surface just
    // found. Whatever it hits rules the point out, so a target under a roof is refused.
    if (runtime.Raycast({h.X, h.Y, h.Z + 1}, {h.X, h.Y, h.Z + RoofClearance})) {
        return std::nullopt;
    }
    return h;
}

bool AirStrike::Call(Vector3 origin, Vector3 direction) {
    if (IsFlying()) {
        return false;
    }
    const std::optional<Vector3> target = FindTarget(origin, direction);
    // A refusal changes no state, so the player can aim again. Once used is set, no further call
    // succeeds, whatever the plane kind.
    if (!target || used) {
        runtime.PlaySound("RASPBERRY", Audio::PlayPolicy::Restart);
        return false;
    }
    const std::int32_t kind = PlaneKind();
    if (kind == 1) {
        // Set before the launch, so the strike counts as spent even if no plane is spawned.
        used = true;
    }
    runtime.PlayStrikeScene(0, kind);
    Launch(*target, kind);
    return true;
}

Vector3 AirStrike::SearchClearPoint(Vector3 target, Vector3 from, Vector3 to) const {
    // Looks from two units above the target so that the ground there does not block the view. The
    // candidates run from `from` toward `to`, so the clear point farthest from the target's
    // overhead point wins.
    const Vector3 eye{target.X, target.Y, target.Z + 2};
    for (std::int32_t i = 1; i <= ApproachSteps; ++i) {
        const float e = ApproachStep * static_cast<float>(i);
        const Vector3 candidate = to * e + from * (1.0f - e);
        if (!runtime.Raycast(eye, candidate)) {
            return candidate;
        }
    }
    return to * 0.9f + from * 0.1f;
}

void AirStrike::Launch(Vector3 target, std::int32_t planeKind) {
    const std::string& arena = runtime.CurrentArena();
    const float top = runtime.ArenaTop(arena).value_or(target.Z);
    const float cruise = top + OverTop;
    const float over = target.Z + OverTarget;
    // Mirrors the cruise height about the height over the target. With the arena top at 100 and
    // the target at 0, cruise is 130, over is 32 and low is -66, so a diving path keeps descending
    // past the target.
    const float low = 2 * over - cruise;

    const Vector2 t = Flat(target);
    const Vector2 player = Flat(runtime.PlayerPosition());
    const Vector2 away = player - t;
    const float awayLength = away.Length();
    // With the target at (0, 0) and the player at (100, 0), the start is (150, 0) and the finish
    // (-150, 0). A player exactly above or below the target gives no direction, and the test
    // avoids dividing by zero.
    const Vector2 start = awayLength > 0 ? player + away * (BehindPlayer / awayLength) : player;
    const Vector2 finish = t * 2.0f - start;

    const Vector3 p0 = At(start, cruise);
    const Vector3 p2 = At(t, over);
    const Vector3 p1 = SearchClearPoint(target, p0, p2);
    Vector3 p3;
    float endHeight = cruise;
    if (planeKind == 1) {
        endHeight = low;
        p3 = At((t + finish) * 0.5f, (low + over) * 0.5f);
    } else {
        p3 = SearchClearPoint(target, At(finish, cruise), p2);
    }
    const Vector3 p4 = At(finish, endHeight);
    path = std::make_shared<BezierPath>(std::vector<Vector3>{p0, p1, p2, p3, p4});

    targetDistance = path->NearestDistance(p2);
    // The dive begins halfway along the path between p1 and the point over the target: at 400 if
    // those lie at 300 and 500.
    diveDistance = planeKind == 1 ? (targetDistance + path->NearestDistance(p1)) / 2
                                  : std::numeric_limits<float>::infinity();
    travelled = 0;
    teethDropped = 0;
    diving = false;

    plane = runtime.SpawnOwnedObject("X_STRIKE", p0, 0);
    if (plane) {
        plane->Health = PlaneHealth;
        plane->Flags = PlaneFlags;
    }
}

void AirStrike::Update(float steps) {
    if (!plane || plane->Dead || !path) {
        plane.reset();
        return;
    }
    // From here on the path no longer sets the position; each call only checks for contact.
    if (diving) {
        Crash(*plane);
        return;
    }
    const Vector3 old = plane->Position;
    travelled += TickDistance * steps;
    if (travelled >= path->TotalLength()) {
        runtime.DeleteObject(*plane);
        return;
    }
    const Vector3 now = path->PointAt(travelled);
    plane->Position = now;
    if (now.X != old.X || now.Y != old.Y || now.Z != old.Z) {
        // Brings the angle into 0 to 360, so -90 becomes 270. A plane that has not moved keeps its
        // yaw.
        plane->Yaw = std::fmod(std::atan2(now.Y - old.Y, now.X - old.X) * RadiansToDegrees + 360.0f, 360.0f);
    }
    if (travelled >= diveDistance) {
        diving = true;
        // Scales the last move to 30 steps: 5 units in one step give a speed of 150, so the plane
        // leaves the path in the direction it was flying.
        plane->Velocity = (now - old) * (30.0f / steps);
        plane->Flags |= Objects::QorObject::FallsFlag | Objects::QorObject::CollidesFlag;
        return;
    }
    if (!std::isinf(diveDistance)) {
        return;
    }
    // The bombs fall one every 15 units from 67.5 units before the point over the target.
    const float wanted = std::nearbyint((travelled - targetDistance) / ToothSpacing + 5.0f);
    // NaN needs its own case because fmin would ignore it and return the full nine.
    const float limit = std::isnan(wanted) ? 0.0f : std::fmin(wanted, static_cast<float>(MaxTeeth));
    // Catches up when one call covers several spacings, and the count keeps a bomb from falling
    // twice.
    while (static_cast<float>(teethDropped) < limit) {
        ++teethDropped;
        DropTooth(*plane);
    }
}

void AirStrike::DropTooth(Objects::QorObject& from) {
    std::shared_ptr<Objects::QorObject> tooth = runtime.SpawnOwnedObject("X_TOOTH", from.Position, from.Yaw);
    if (!tooth) {
        return;
    }
    tooth->Flags |= ToothFlags;
    tooth->ThrownKind = 5;
    tooth->ItemTicks = 900;
    tooth->Friction = 0;
    tooth->Velocity = {0, 0, -5};
    tooth->TrackedSound = "DROP";
    // The callback holds a shared pointer, so the bomb stays alive for as long as the sound can
    // ask for its position.
    tooth->TrackedSoundHandle = runtime.PlayTrackingSound(
        "DROP", [tooth] { return tooth->Position; }, Audio::PlayPolicy::Always);
}

void AirStrike::Crash(Objects::QorObject& diver) {
    // Update calls this every tick of the dive; nothing happens until one of the two low contact
    // bits is set.
    if ((diver.ContactFlags & 0x3u) == 0) {
        return;
    }
    const Vector3 p = diver.Position;
    // Blast takes an owning pointer, which is only available when the diver is the plane held
    // here; otherwise none is passed.
    const std::shared_ptr<Objects::QorObject> self = plane.get() == &diver ? plane : nullptr;
    runtime.Blast(p, CrashDamage, CrashRadius, ObjectsAndGroups, StrikeHitType, self, 0);
    runtime.Blast(p, CrashPlayerDamage, CrashRadius, PlayerPart, StrikeHitType, self, 0);
    runtime.SpawnExplosion(diver.Arena, p, 2.0f, 0, 3.0f);
    runtime.PlaySoundAt("EXPLODE", p);
    // Comes last because the explosion still reads the diver's arena.
    runtime.DeleteObject(diver);
}

} // namespace Qor::Game::Scripts
