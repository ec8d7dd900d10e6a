/*
 * Flies the rounds of a fixed set of slots, from launch through hits to the end effect, and
 * supplies the views with blended poses. Fire fills a free slot, Update moves flying rounds and
 * counts down ended ones until their slot is free again. A flying round follows a script path, is
 * lobbed under gravity, or goes straight with optional homing. Each of these may end the round, so
 * the state is checked again after the move. The previous pose is saved before each move, which
 * lets drawing blend between two ticks.
 */
#include "game/scripts/behaviours/SniperRounds.h"

#include "game/player/Scope.h"
#include "game/objects/ScriptGeometry.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "game/scripts/behaviours/ScriptPaths.h"
#include "runtime/math/Approach.h"
#include "runtime/text/String.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Qor::Game::Scripts {

namespace {

using Objects::QorObject;

struct KindData {
    float lifetime;
    float speed;
};
// Indexed by the round's kind, which Fire checks against the table size. Kinds 0 and 1 are shots
// and the rest grenades; 1 and 3 take a target.
constexpr std::array<KindData, 5> Kinds = {{{75, 1100}, {240, 400}, {75, 1100}, {240, 400}, {450, 150}}};

constexpr std::int32_t PlainShot = 0;
constexpr std::int32_t HomingShot = 1;
constexpr std::int32_t LobbedGrenade = 4;
constexpr float SpinPerSecond = 720;
// Both the greatest length and the growth per second, so the flare is full after one second.
constexpr float MaxFlare = 10;
constexpr float SpentTicks = 30;
constexpr float HitTicks = 45;
// For the first 30 of the 45 ticks a hit round is still shown as flying; the remaining 15 show the
// hit.
constexpr float HitLinger = 30;
// Homing: no turning while more than this much life is left (the first 6 ticks).
constexpr float HomingDelayLife = 233;
// In degrees per second squared. A tick adds 540 / 30 = 18 degrees per second, so the cap of 270
// is reached after 15 ticks of steady turning.
constexpr float TurnAcceleration = 540;
constexpr float MaxTurnRate = 270;
constexpr float PitchRate = 120;
constexpr float OnTargetError = 35;
constexpr float FastSpeed = 250;
constexpr float SlowSpeed = 100;
constexpr float SpeedUpRate = 200;
constexpr float SlowDownRate = 500;
// Lobbed grenade.
constexpr float LobDrag = 60;
constexpr float LobGravity = 32;
constexpr float LobFallCap = -220;
// Takes off 1.75 times the speed along the normal, which leaves 0.75 of it reversed. Falling at 40
// onto a level floor gives -40 + 70 = 30 upwards.
constexpr float Bounce = 1.75f;
constexpr float RestLifetime = 15;
constexpr Vector3 LobHalfExtents{0.5f, 0.5f, 0.5f};
constexpr float FallBelowFloor = 200;
constexpr std::uint32_t ModelObjectFlags = QorObject::RollingFlag;
// Either flag is enough for rounds to pass through the object.
constexpr std::uint32_t NoShotFlags = QorObject::NoSolidFlag | QorObject::NotTargetFlag;
// Blasts of an exploding grenade: objects and triangle groups, then the player.
constexpr std::int32_t ExplosionDamage = 150;
constexpr std::int32_t ExplosionPlayerDamage = 75;
constexpr std::int32_t ObjectsAndGroups = 6;
constexpr std::int32_t PlayerPart = 1;
constexpr std::int32_t RoundHitType = -7;
constexpr float GrenadeRadius = 25;
constexpr float LobRadius = 50;
constexpr std::int32_t ShotAmount = 8;

Vector3 Direction(float yaw, float pitch) { return DirectionFromAngles(yaw, pitch); }

bool IsGrenade(std::int32_t kind) { return kind >= 2; }

// The round's orientation: spin about the flight axis, then the nose turned from up onto the
// pitch and the heading.
Matrix4x4 RoundBasis(float roll, float pitch, float yaw) {
    // The factors act from left to right. The 90 degrees lay a nose that points up onto the
    // horizon at pitch 0; a positive pitch points down.
    return Matrix4x4::CreateRotationZ(ToRadians(roll)) * Matrix4x4::CreateRotationY(ToRadians(pitch + 90.0f)) *
           Matrix4x4::CreateRotationZ(ToRadians(yaw));
}

// The fraction of the segment origin + f d at which it crosses the triangle, or none.
std::optional<float> SegmentTriangle(Vector3 origin, Vector3 d, Vector3 a, Vector3 b, Vector3 c) {
    // The Möller-Trumbore test: u and v are the crossing's coordinates along the two edges, f its
    // place on the segment. Both faces of the triangle count, since the sign of det is not used to
    // reject.
    const Vector3 edge1 = b - a;
    const Vector3 edge2 = c - a;
    const Vector3 p = Vector3::Cross(d, edge2);
    const float det = Vector3::Dot(edge1, p);
    // A determinant near zero means that the segment runs parallel to the plane or the triangle
    // has no area; dividing by it would give useless values.
    if (std::fabs(det) < 1e-9f) {
        return std::nullopt;
    }
    const float inverse = 1.0f / det;
    const Vector3 s = origin - a;
    const float u = Vector3::Dot(s, p) * inverse;
    const Vector3 q = Vector3::Cross(s, edge1);
    const float v = Vector3::Dot(d, q) * inverse;
    // Written as a negated condition so that NaN coordinates are rejected too.
    if (!(u >= 0 && v >= 0 && u + v <= 1)) {
        return std::nullopt;
    }
    const float f = Vector3::Dot(edge2, q) * inverse;
    if (!(f >= 0 && f <= 1)) {
        return std::nullopt;
    }
    return f;
}

// Gives the index of the first part whose name contains HEAD in either case, or -1 without a
// target, a model or such a part. Homing then aims at the middle of the box.
std::int32_t HeadPartOf(const SniperRounds::ObjectPtr& target) {
    if (!target || !target->Model) {
        return -1;
    }
    const auto& parts = target->Model->Parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (String::ContainsIgnoreCase(parts[i]->Name, "HEAD")) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

} // namespace

// The slots are filled once and their rounds reused, so the loops below dereference them without a
// null check.
SniperRounds::SniperRounds(IRoundsRuntime& runtime) : runtime(runtime) {
    for (auto& slot : slots) {
        slot = std::make_shared<Round>();
    }
}

// Returns false and changes nothing when no slot is free or the kind is outside the table. Every
// field a former round may have left in the slot and that the flight reads is set anew here.
bool SniperRounds::Fire(std::int32_t kind, Vector3 point, float yaw, float pitch, const ObjectPtr& target) {
    const auto free = std::find_if(slots.begin(), slots.end(), [](const auto& slot) { return slot->state == Free; });
    if (free == slots.end() || kind < 0 || kind >= static_cast<std::int32_t>(Kinds.size())) {
        return false;
    }
    Round& round = **free;
    const KindData& data = Kinds[static_cast<std::size_t>(kind)];
    round.state = Flying;
    round.kind = kind;
    round.position = point;
    round.yaw = yaw;
    round.pitch = pitch;
    round.roll = 0;
    round.lifetime = data.lifetime;
    round.speed = data.speed;
    round.verticalSpeed = 0;
    round.endTimer = 0;
    round.turnRate = 0;
    round.path = 0;
    round.pathTime = 0;
    // Must come before the head search, which then gives -1 for the kinds that do not home.
    round.target = kind == 1 || kind == 3 ? target : nullptr;
    round.headPart = HeadPartOf(round.target);
    round.flare = 0;
    round.tail = point;
    round.linger = 0;
    // For a lobbed grenade speed is the horizontal part alone, with the vertical part kept apart.
    // Pitch -30 at 150 gives about 130 forwards and 75 upwards.
    if (kind == LobbedGrenade) {
        const float radians = ToRadians(pitch);
        round.speed = std::cos(radians) * data.speed;
        round.verticalSpeed = -std::sin(radians) * data.speed;
    }
    round.modelObject = MakeModelObject(kind);
    // Keeps the views from blending with the pose of the slot's former round until the first
    // Update has saved a new one.
    round.hasPrevious = false;
    return true;
}

// The object is held by the round alone and handed out through FlyingObjects. Without a model in
// the current arena the result is null, and the round flies on without an object.
SniperRounds::ObjectPtr SniperRounds::MakeModelObject(std::int32_t kind) {
    const std::string name(RoundNames[static_cast<std::size_t>(kind)]);
    const std::string& arena = runtime.CurrentArena();
    IRoundsRuntime::ModelPtr model = runtime.FindModel(arena, name);
    if (!model) {
        return nullptr;
    }
    auto object = std::make_shared<QorObject>();
    object->TypeName = name;
    object->Model = std::move(model);
    object->Arena = arena;
    object->Flags = ModelObjectFlags;
    return object;
}

void SniperRounds::Update(float dt) {
    // dt counts ticks of 1/30 s. Lifetimes and end timers use it directly, while speeds and turn
    // rates use secs.
    const float secs = dt / 30.0f;
    for (const auto& slot : slots) {
        Round& round = *slot;
        if (round.state == Free) {
            continue;
        }
        // Saved before the move, also for ended rounds, so that the blend stands still once the
        // round does.
        round.previousPosition = round.position;
        round.previousTail = round.tail;
        round.previousYaw = round.yaw;
        round.previousPitch = round.pitch;
        round.previousRoll = round.roll;
        round.hasPrevious = true;
        if (round.state == Flying) {
            Fly(round, dt, secs);
            continue;
        }
        // A round that ended during Fly starts this countdown on the next Update.
        round.endTimer -= dt;
        round.linger -= dt;
        if (round.endTimer <= 0) {
            round.state = Free;
        }
    }
}

// The model object stays with the slot; FlyingObjects leaves it out because the state is no longer
// Flying.
void SniperRounds::End(Round& round, std::int32_t state, float endTimer, float linger) {
    round.state = state;
    round.endTimer = endTimer;
    round.linger = linger;
}

void SniperRounds::Fly(Round& round, float dt, float secs) {
    // Counted down before the move, because the path branch may overwrite the result and the
    // expiry test below needs the final value.
    round.lifetime -= dt;
    if (round.kind != LobbedGrenade) {
        round.roll = std::fmod(round.roll + SpinPerSecond * secs, 360.0f);
    }
    // A path takes precedence over the other kinds of flight, and a round on it is not tested for
    // hits.
    if (round.path != 0) {
        const auto keys = static_cast<std::int32_t>(ScriptPaths::Count(runtime.ScriptData(), round.path));
        if (keys == 0) {
            // A path without keys ends at once, where the round is.
            round.lifetime = 0;
        } else {
            FlyPath(round, dt, keys);
        }
    } else if (round.kind == LobbedGrenade) {
        Lob(round, secs);
    } else {
        // Homing comes first, so the new heading and speed already apply to this tick's step.
        if (round.target) {
            Home(round, secs);
        }
        Straight(round, secs);
    }
    // A hit during the move has ended the round already; going on could end it a second time
    // through its lifetime.
    if (round.state != Flying) {
        return;
    }
    // A grenade that runs out of time explodes where it is, a shot just fades.
    if (round.lifetime <= 0) {
        if (IsGrenade(round.kind)) {
            Explode(round, round.kind == LobbedGrenade ? LobRadius : GrenadeRadius, nullptr);
        } else {
            End(round, Spent, SpentTicks, 0);
        }
        return;
    }
    round.flare = std::fmin(round.flare + MaxFlare * secs, MaxFlare);
    round.tail = round.position - Direction(round.yaw, round.pitch) * round.flare;
    MoveModelObject(round);
}

void SniperRounds::FlyPath(Round& round, float dt, std::int32_t keys) {
    const Formats::ByteSpan data = runtime.ScriptData();
    // The flight stops one tick before the last key. With a last key at 60 the limit is 59: from
    // 58 a tick of 1 reaches it, the lifetime becomes 0 and Fly ends the round in the same call.
    const float last = static_cast<float>(ScriptPaths::Duration(data, round.path, keys - 1)) - 1.0f;
    const float t = round.pathTime + dt;
    round.pathTime = std::fmin(t, last);
    // The 99 replaces the round's own lifetime, so a long path is not cut short.
    round.lifetime = t < last ? 99.0f : 0.0f;
    // The curve point is used as the position as it stands, with no origin added.
    round.position = ScriptPaths::Keyframe(data, round.path, round.pathTime);
}

void SniperRounds::MoveModelObject(Round& round) {
    if (round.modelObject) {
        round.modelObject->Position = round.position;
        round.modelObject->RollingBasis = RoundBasis(round.roll, round.pitch, round.yaw);
    }
}

// Turns the round towards its target by limited steps and sets its speed; Straight does the
// moving. Once the target is dead it is dropped for good, and the round keeps its heading.
void SniperRounds::Home(Round& round, float secs) {
    const ObjectPtr target = round.target;
    if (target->Dead) {
        round.target.reset();
        return;
    }
    if (round.lifetime > HomingDelayLife) {
        return;
    }
    const Formats::Box box = runtime.WorldBox(*target);
    Vector3 aim = (box.Min + box.Max) * 0.5f;
    const std::vector<Objects::PartBox>& parts = target->PartBoxes();
    // The head is aimed at only while its box exists, is valid and the part is not hidden;
    // otherwise the centre of the whole box stays the aim.
    if (round.headPart >= 0 && static_cast<std::size_t>(round.headPart) < parts.size() &&
        (target->HiddenParts & QorObject::PartBit(round.headPart)) == 0 &&
        parts[static_cast<std::size_t>(round.headPart)].Valid) {
        const Objects::PartBox& head = parts[static_cast<std::size_t>(round.headPart)];
        aim = Vector3::Transform((head.Min + head.Max) * 0.5f, target->WorldMatrix());
    }

    const Vector3 to = aim - round.position;
    const float h = Wrap180(ToDegrees(std::atan2(to.Y, to.X)) - round.yaw);
    // A rate that turns away from the target is dropped at once, so the round need not brake
    // before it can turn back.
    if (round.turnRate * h < 0) {
        round.turnRate = 0;
    }
    const float sign = static_cast<float>(ScalarMath::Sign(h));
    round.turnRate = std::clamp(sign * TurnAcceleration * secs + round.turnRate, -MaxTurnRate, MaxTurnRate);
    const float step = round.turnRate * secs;
    // Limits the turn to the remaining error, so the heading does not swing past the target. The
    // first tick from rest turns 18 / 30 = 0.6 degrees.
    const float turn = std::fabs(h) < std::fabs(step) ? h : step;
    round.yaw = Wrap360(round.yaw + turn);

    const float horizontal = std::sqrt(to.X * to.X + to.Y * to.Y);
    // The minus sign matches the pitch, which grows downwards. The step is capped at 120 / 30 = 4
    // degrees a tick.
    const float e = Wrap180(-ToDegrees(std::atan2(to.Z, horizontal)) - round.pitch);
    round.pitch += std::clamp(e, -PitchRate * secs, PitchRate * secs);

    // Both errors are those from before this tick's turn. Errors of 20 and 10 degrees add up to
    // 30, so the goal is 250; at 30 and 10 the round slows towards 100 to turn more tightly.
    const float goal = std::fabs(e) + std::fabs(h) <= OnTargetError ? FastSpeed : SlowSpeed;
    const float rate = goal > round.speed ? SpeedUpRate : SlowDownRate;
    round.speed = ScalarMath::MoveTowards(round.speed, goal, rate * secs);
}

// Tests the whole step against objects and the world and lets the nearer hit count; at equal
// distance the world wins.
void SniperRounds::Straight(Round& round, float secs) {
    const Vector3 to = round.position + Direction(round.yaw, round.pitch) * (round.speed * secs);
    const std::optional<ObjectHit> object = FindObjectHit(round.position, to);
    const std::optional<RayHit> world = runtime.Raycast(round.position, to);
    if (object && (!world || Vector3::DistanceSquared(object->Point, round.position) <
                                 Vector3::DistanceSquared(world->Point, round.position))) {
        round.position = object->Point;
        HitObject(round, object->Object, object->Part, object->Point);
        return;
    }
    if (world) {
        const Vector3 step = to - round.position;
        // Puts the round one unit off the surface on the side it came from. A step along the
        // normal means the surface was met from behind, so the offset is reversed.
        round.position = Vector3::Dot(step, world->Normal) > 0 ? world->Point - world->Normal
                                                                : world->Point + world->Normal;
        const bool shot = !IsGrenade(round.kind);
        // A grenade passes an amount of 0, as its damage comes from the blast. An odd or even
        // answer picks the ricochet.
        const std::int32_t answer = runtime.GroupHitAt(*world, shot ? ShotAmount : 0, 1, round.kind);
        if (answer % 2 != 0) {
            runtime.Ricochet(round.position, 1, 2, "");
        } else {
            runtime.Ricochet(round.position, 3, 1, "");
        }
        if (shot) {
            End(round, Spent, SpentTicks, 0);
        } else {
            Explode(round, GrenadeRadius, nullptr);
        }
        return;
    }
    round.position = to;
    // A round that has left the arena downwards is ended without a blast, grenades included.
    if (round.position.Z < runtime.ArenaFloor(runtime.CurrentArena()) - FallBelowFloor) {
        End(round, Spent, SpentTicks, 0);
    }
}

void SniperRounds::Lob(Round& round, float secs) {
    // The horizontal share of the motion, by which the drag is split. At 120 forwards and 40
    // upwards c is 0.75, so 45 per second go to the forward speed and 15 to the rise. The test for
    // 0 avoids dividing zero by zero.
    const float c = round.speed > 0 ? round.speed / (std::fabs(round.verticalSpeed) + round.speed) : 0.0f;
    round.speed = std::fmax(round.speed - LobDrag * c * secs, 0.0f);
    // Drag only slows the rise and stops at 0, so it cannot start a fall; gravity does that on the
    // next line.
    if (round.verticalSpeed > 0) {
        round.verticalSpeed = std::fmax(round.verticalSpeed - LobDrag * (1 - c) * secs, 0.0f);
    }
    round.verticalSpeed = std::fmax(round.verticalSpeed - LobGravity * secs, LobFallCap);
    const float yaw = ToRadians(round.yaw);
    const Vector3 to = round.position + Vector3{std::cos(yaw) * round.speed, std::sin(yaw) * round.speed,
                                                round.verticalSpeed} * secs;

    // Touching an object sets the grenade off at once; only arena contacts let it bounce.
    if (const std::optional<ObjectHit> object = FindObjectHit(round.position, to)) {
        round.position = object->Point;
        Explode(round, LobRadius, object->Object);
        return;
    }
    const std::optional<RayHit> hit = runtime.SweepArenas(round.position, to, LobHalfExtents);
    if (!hit) {
        round.position = to;
        return;
    }
    round.position = hit->Point;
    // Finds the shared pointer that owns this round. It must be stored before GroupHitAt, so that
    // a FollowPath made during that call reaches this grenade.
    for (const auto& slot : slots) {
        if (slot.get() == &round) {
            lastBounced = slot;
        }
    }
    runtime.GroupHitAt(*hit, 0, 1, LobbedGrenade);
    // Lob runs only without a path, so one found here was set during the call above. The bounce is
    // then left out, as the path takes over the motion.
    if (round.path != 0) {
        return;
    }
    Vector3 v{std::cos(yaw) * round.speed, std::sin(yaw) * round.speed, round.verticalSpeed};
    v = v - hit->Normal * (Bounce * Vector3::Dot(v, hit->Normal));
    round.speed = std::sqrt(v.X * v.X + v.Y * v.Y);
    // Small rebounds are cut to zero so the grenade comes to rest: landing at 5 would rebound at
    // 3.75 and stays down instead.
    round.verticalSpeed = v.Z > 0 && v.Z < 4 ? 0.0f : v.Z;
    // Without horizontal speed atan2 would give 0 and turn the grenade, so the old yaw is kept.
    if (v.X != 0 || v.Y != 0) {
        round.yaw = ToDegrees(std::atan2(v.Y, v.X));
    }
    // Once nearly at rest the grenade has half a second left. The first condition makes sure that
    // its life is only ever shortened.
    if (round.lifetime > RestLifetime && round.speed < 0.5f && round.verticalSpeed < 1) {
        round.lifetime = RestLifetime;
    }
}

// Two blasts at the same point, because the player takes 75 where objects and triangle groups take
// 150. The round is ended last and its position stays for the end effect.
void SniperRounds::Explode(Round& round, float radius, const ObjectPtr& object) {
    runtime.Blast(round.position, ExplosionDamage, radius, ObjectsAndGroups, RoundHitType, object, 0);
    runtime.Blast(round.position, ExplosionPlayerDamage, radius, PlayerPart, RoundHitType, object, 0);
    runtime.SpawnExplosion(runtime.CurrentArena(), round.position, 2.0f, 0, 3.0f);
    runtime.PlaySoundAt("EXPLODE", round.position);
    End(round, Exploded, SpentTicks, 0);
}

// Returns the hit nearest to the start of the step. The world box is a cheap first test; an object
// with a model must also be hit on a triangle, while one without counts at the box entry with part
// -1.
std::optional<SniperRounds::ObjectHit> SniperRounds::FindObjectHit(Vector3 from, Vector3 to) {
    std::optional<ObjectHit> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    const std::string& arena = runtime.CurrentArena();
    for (const ObjectPtr& object : runtime.Objects()) {
        if (object->Dead || object->Health == 0 || (object->Flags & NoShotFlags) != 0 || object->Arena != arena) {
            continue;
        }
        const std::optional<Vector3> entry = SegmentBoxHit(runtime.WorldBox(*object), from, to);
        if (!entry) {
            continue;
        }
        std::optional<ObjectHit> hit =
            object->Model ? PartHit(object, from, to) : std::optional<ObjectHit>(ObjectHit{object, -1, *entry});
        if (!hit) {
            continue;
        }
        const float distance = Vector3::DistanceSquared(hit->Point, from);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::move(hit);
        }
    }
    return best;
}

std::optional<SniperRounds::ObjectHit> SniperRounds::PartHit(const ObjectPtr& object, Vector3 from, Vector3 to) {
    const Matrix4x4 world = object->WorldMatrix();
    Matrix4x4 inverse;
    if (!Matrix4x4::Invert(world, inverse)) {
        return std::nullopt;
    }
    // The segment is taken into the object's space once, which saves transforming every vertex.
    // The fraction along it is the same in both spaces, so it can be applied to the world segment
    // at the end.
    const Vector3 origin = Vector3::Transform(from, inverse);
    const Vector3 d = Vector3::Transform(to, inverse) - origin;
    const Objects::PartMeshes& meshes = object->FrameMeshes();
    const auto& parts = object->Model->Parts;
    // Starting at 1 with a strict comparison leaves out a crossing at the very end of the step.
    float best = 1.0f;
    std::int32_t bestPart = -1;
    for (std::size_t p = 0; p < meshes.size() && p < parts.size(); ++p) {
        if ((object->HiddenParts & QorObject::PartBit(static_cast<std::int32_t>(p))) != 0) {
            continue;
        }
        const std::vector<Vector3>& vertices = meshes[p];
        const std::vector<std::int32_t>& indices = parts[p]->Indices;
        for (std::size_t t = 0; 3 * t + 2 < indices.size(); ++t) {
            const std::int32_t* corners = &indices[3 * t];
            // Skips marked triangles and those with an index outside this frame's vertices, which
            // would read past the list.
            if ((t < parts[p]->MarkedTriangles.size() && parts[p]->IsTriangleMarked(static_cast<std::int32_t>(t))) ||
                std::any_of(corners, corners + 3, [&](std::int32_t c) {
                    return c < 0 || static_cast<std::size_t>(c) >= vertices.size();
                })) {
                continue;
            }
            const std::optional<float> f =
                SegmentTriangle(origin, d, vertices[static_cast<std::size_t>(corners[0])],
                                vertices[static_cast<std::size_t>(corners[1])], vertices[static_cast<std::size_t>(corners[2])]);
            if (f && *f < best) {
                best = *f;
                bestPart = static_cast<std::int32_t>(p);
            }
        }
    }
    if (bestPart < 0) {
        return std::nullopt;
    }
    return ObjectHit{object, bestPart, from + (to - from) * best};
}

void SniperRounds::HitObject(Round& round, const ObjectPtr& object, std::int32_t part, Vector3 point) {
    // Parts are reported from 1 on, so part 0 becomes 1. A box hit with part -1 gives the event -2
    // and the shot part 0.
    object->HitEvent = part < 0 ? -2 : part + 1;
    object->HitType = round.kind;
    object->HitDirection = round.yaw;
    object->ShotPart = part + 1;
    object->ShotPoint = point;
    runtime.Statistics().SniperHits += 1;
    // These grenades do no damage of their own on contact; the blast gets the object they struck.
    if (round.kind == 2 || round.kind == 3) {
        Explode(round, GrenadeRadius, object);
        return;
    }
    // Health above this limit is never reduced here, and the round ends as on a survivor.
    if (object->Health <= QorObject::IndestructibleHealth) {
        object->Health -= runtime.OneHitDamageFor(*object, ShotAmount);
        if (object->Health <= 0) {
            // Clamped before the kill is counted and carried out, so those calls do not meet a
            // negative health.
            object->Health = 0;
            runtime.CountKill(object->TypeName);
            // The direction passed on is the opposite of the round's flight.
            runtime.KillObject(*object, round.yaw + 180.0f);
            End(round, Killed, HitTicks, HitLinger);
            return;
        }
    }
    // The style is the object's Indestructible flag, 0 or 1, always a row of the style table.
    runtime.Ricochet(point, 3, object->Indestructible ? 1 : 0, object->Labels[1]);
    End(round, HitSurvivor, HitTicks, HitLinger);
}

// The mode is 1 in flight, 2 for a hit survivor, 3 for a kill or an explosion and 4 for a spent
// round; a free slot gives the default view. An index outside the slots throws from at().
SniperRounds::RoundView SniperRounds::BlendedPosition(std::int32_t slot, float t) const {
    const Round& round = *slots.at(static_cast<std::size_t>(slot));
    if (round.state == Free) {
        return {};
    }
    // While linger lasts, a hit is still shown as flying. The time then runs up to 30: a spent
    // round starts at 30 - 30 = 0, a hit at 30 - 15 = 15.
    if (round.state != Flying && round.linger <= 0) {
        const std::int32_t mode = round.state == HitSurvivor ? 2 : round.state == Spent ? 4 : 3;
        return {mode, {}, {}, 30.0f - round.endTimer};
    }
    if (t >= 1 || !round.hasPrevious) {
        return {1, round.tail, Direction(round.yaw, round.pitch), 0};
    }
    // Blends the tail rather than the position, with angles taken the short way round by their own
    // blend.
    const Vector3 point = round.tail * t + round.previousTail * (1 - t);
    const Vector3 direction = Direction(Scripts::LerpAngle(round.previousYaw, round.yaw, t),
                                        Scripts::LerpAngle(round.previousPitch, round.pitch, t));
    return {1, point, direction, 0};
}

Matrix4x4 SniperRounds::BlendedPose(const QorObject& object, float t) const {
    if (t < 1) {
        for (const auto& slot : slots) {
            const Round& round = *slot;
            if (round.modelObject.get() != &object || !round.hasPrevious) {
                continue;
            }
            Vector3 p = round.position * t + round.previousPosition * (1 - t);
            // The translation is built here by hand, so a rolling object's height offset has to be
            // added to it.
            if ((object.Flags & QorObject::RollingFlag) != 0) {
                p.Z += object.HeightOffset;
            }
            return Matrix4x4::CreateScale(object.Scale, object.Scale, object.Scale) *
                   RoundBasis(Scripts::LerpAngle(round.previousRoll, round.roll, t),
                              Scripts::LerpAngle(round.previousPitch, round.pitch, t),
                              Scripts::LerpAngle(round.previousYaw, round.yaw, t)) *
                   Matrix4x4::CreateTranslation(p);
        }
    }
    // Reached for t from 1 on, for an object that belongs to no slot and before the first Update
    // of its round.
    return object.WorldMatrix();
}

// The returned list is a member that the next call refills, so a caller must not keep the
// reference across calls.
const std::vector<SniperRounds::ObjectPtr>& SniperRounds::FlyingObjects() {
    flying.clear();
    for (const auto& slot : slots) {
        if (slot->state == Flying && slot->modelObject) {
            flying.push_back(slot->modelObject);
        }
    }
    return flying;
}

// Sends the grenade that bounced last along a path, from its start. The slot may have been freed
// or reused since the bounce, hence the checks of state and kind; a grenade already on a path
// keeps it.
void SniperRounds::FollowPath(std::int32_t path) {
    if (lastBounced && lastBounced->state == Flying && lastBounced->kind == LobbedGrenade && lastBounced->path == 0) {
        lastBounced->path = path;
        lastBounced->pathTime = 0;
    }
}

} // namespace Qor::Game::Scripts
