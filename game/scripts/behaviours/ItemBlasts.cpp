// Blasts: area damage at a point to the objects of the current arena and their weak parts, the
// player and the watched triangle groups, each behind the world's line of sight; and the part
// picker for shot hits without part information.

#include "game/scripts/behaviours/Items.h"

#include "game/objects/ScriptGeometry.h"
#include "game/player/Yelt.h"
#include "game/scripts/behaviours/IBehaviourRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Scripts {

namespace {

// Turns one explosion into separate hits whose strength falls in a straight line with distance.
// Blast picks the passes by mask bit and runs them in a fixed order: objects, player, groups. The
// object pass first lets PartBlast wear down the weak parts, then sets the strongest part hit
// against the hit on the whole box and charges the larger to the object's health. Distances start
// one unit above the point, and a ray that meets the world cuts a target off, except for a direct
// hit or a ray that meets the very group it looks for. NearestAttachPoint stands apart and changes
// no object.
constexpr std::int32_t kPlayerBit = 1;
constexpr std::int32_t kObjectBit = 2;
constexpr std::int32_t kGroupBit = 4;
// Objects that no blast touches.
constexpr std::uint32_t kUntouchable = 0x30;
constexpr std::uint32_t kWeakParts = 0x2000;
// Health from this value up marks an object that takes hits but loses no health.
constexpr std::int32_t kIndestructible = 65000;
// Stored in HitEvent when no weak part was destroyed; destroyed parts are stored as their index
// plus one, so the two cannot be confused.
constexpr std::int32_t kNoPartHit = -2;
constexpr std::int32_t kMostPlayerDamage = 15;
constexpr std::int32_t kGroupCount = 16;
constexpr std::int32_t kBlastKind = 3;
constexpr std::int32_t kFlaggedBlastKind = 4;
constexpr float kAttachSpread = 1.5f;
// Blasts and the player are measured one unit above their points.
constexpr Vector3 kRaise{0, 0, 1};

Vector3 Centre(const Formats::Box& box) {
    return (box.Min + box.Max) * 0.5f;
}

float DirectionDegrees(Vector3 from, Vector3 to) {
    return ToDegrees(std::atan2(to.Y - from.Y, to.X - from.X));
}

} // namespace

// The bits combine: a partMask of 6 strikes objects and groups and spares the player.
void Items::Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t partMask, std::int32_t hitType,
                  const ObjectPtr& directHit, std::int32_t flag) {
    if ((partMask & kObjectBit) != 0) {
        ObjectBlast(point, damage, radius, hitType, directHit, flag);
    }
    if ((partMask & kPlayerBit) != 0) {
        PlayerBlast(point, damage, radius);
    }
    if ((partMask & kGroupBit) != 0) {
        GroupBlast(point, damage, radius, hitType, flag);
    }
}

// Treats the box as the ball through its corners and takes the tangent length from the raised
// point to that ball as the distance. With a diagonal of 6 and a centre 5 away, m is 25 - 9 = 16
// and t is 4, so a blast of 100 with radius 10 does 60. A point inside the ball has a negative m,
// which is clamped to 0 and gives the full damage.
Items::Falloff Items::BoxFalloff(const Formats::Box& box, Vector3 point, std::int32_t damage, float radius) {
    const Vector3 p = point + kRaise;
    const float diagonal = Vector3::Distance(box.Min, box.Max);
    const Vector3 c = Centre(box);
    // The squared distance to the box's centre less the squared half diagonal.
    const float m = Vector3::DistanceSquared(p, c) - diagonal * diagonal / 4.0f;
    // An empty result carries no distance, so callers must test the damage before they read
    // Distance.
    if (m > radius * radius || runtime.Raycast(p, c)) {
        return {};
    }
    const float t = std::sqrt(std::max(m, 0.0f));
    return {RoundHalfAwayToInt32((1.0f - t / radius) * static_cast<float>(damage)), t};
}

// Lowers the health of each visible weak part in reach by that part's own falloff. The result
// describes the part hit hardest, while Destroyed names the last part brought to 0, which may be a
// different one.
Items::PartHit Items::PartBlast(Object& object, Vector3 point, std::int32_t damage, float radius,
                                std::int32_t flag) {
    PartHit result;
    result.Centre = object.Position;
    if ((object.Flags & kWeakParts) == 0 || !object.Model) {
        return result;
    }
    const std::vector<Objects::PartBox>& boxes = object.PartBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto part = static_cast<std::int32_t>(i);
        if ((object.HiddenParts & Objects::QorObject::PartBit(part)) != 0 ||
            runtime.WeakPartNumber(object, part) == 0 || i >= object.PartHealth.size() || !boxes[i].Valid) {
            continue;
        }
        const Formats::Box box = runtime.PartWorldBox(object, Formats::Box{boxes[i].Min, boxes[i].Max});
        const Falloff falloff = BoxFalloff(box, point, damage, radius);
        const std::int32_t lost = falloff.Damage;
        if (lost <= 0) {
            continue;
        }
        if (lost > result.Damage) {
            result.Damage = lost;
            result.Distance = *falloff.Distance;
            result.Centre = Centre(box);
        }
        std::int32_t& health = object.PartHealth[i];
        // A nonzero flag takes the falloff damage as it is; otherwise the one-hit rule decides,
        // judged against the part's health rather than the object's.
        health -= flag != 0 ? lost : runtime.OneHitDamage(object, lost, health);
        if (health < 1) {
            health = 0;
            result.Destroyed = part + 1;
        }
    }
    return result;
}

// Applies one hit per object, the largest of its part hits and its whole-box hit, not their sum.
// Dead is tested inside the loop because a kill earlier in the pass may have ended an object that
// is still in the copied list.
void Items::ObjectBlast(Vector3 point, std::int32_t damage, float radius, std::int32_t hitType,
                        const ObjectPtr& directHit, std::int32_t flag) {
    // A copy: kills spawn explosions and debris into the list.
    const std::vector<ObjectPtr> objects = runtime.Objects();
    for (const ObjectPtr& object : objects) {
        if (object->Dead || object->Arena != runtime.CurrentArena() || object->Health == 0 ||
            (object->Flags & kUntouchable) != 0) {
            continue;
        }
        const PartHit parts = PartBlast(*object, point, damage, radius, flag);
        std::int32_t amount = parts.Damage;
        float distance = parts.Distance;
        Vector3 centre = parts.Centre;
        const Formats::Box box = runtime.WorldBox(*object);
        if (object == directHit) {
            // Hit directly: the full damage, whatever lies between or however far it reaches.
            amount = damage;
            distance = 0;
            centre = Centre(box);
        } else if (const Falloff whole = BoxFalloff(box, point, damage, radius); whole.Damage > amount) {
            amount = whole.Damage;
            distance = *whole.Distance;
            centre = Centre(box);
        }
        // A direct hit has distance 0 here, so a BlastRange of 0 still lets it through while
        // shutting out blasts from further off.
        if (amount <= 0 || distance > object->BlastRange) {
            continue;
        }
        const float angle = DirectionDegrees(point, centre);
        // Indestructible objects record the hit and keep their health.
        const bool indestructible = object->Health >= kIndestructible;
        if (!indestructible) {
            object->Health -= flag != 0 ? amount : runtime.OneHitDamageFor(*object, amount);
        }
        // The hit fields are written before KillObject so that they already describe this blast
        // when the death is handled.
        object->HitEvent = parts.Destroyed != 0 ? parts.Destroyed : kNoPartHit;
        object->HitType = hitType;
        object->HitDirection = angle;
        if (!indestructible && object->Health <= 0) {
            if (flag == 0) {
                runtime.CountKill(object->TypeName);
            }
            // The angle runs from the blast to the object, and the half turn points back at the
            // blast: an object straight along +X has angle 0 and is killed with direction 180.
            runtime.KillObject(*object, angle + 180.0f);
        }
    }
}

// Doubles the distance before the falloff. With damage 19 and radius 60, a player 10 units away
// gets d = 20 and loses 13; at 2 units the formula gives 18 and the cap makes it 15.
void Items::PlayerBlast(Vector3 point, std::int32_t damage, float radius) {
    const Vector3 from = point + kRaise;
    const Vector3 to = runtime.PlayerPosition() + kRaise;
    float d = 2.0f * Vector3::Distance(from, to);
    if (runtime.Raycast(from, to)) {
        // A blocked ray yields a distance beyond the radius, so the test below rejects it.
        d = 2.0f * (1.0f + radius);
    }
    // The blast reaches the player only within half its radius.
    if (d >= radius) {
        return;
    }
    const std::int32_t amount =
        std::min(RoundHalfAwayToInt32((1.0f - d / radius) * static_cast<float>(damage)), kMostPlayerDamage);
    Yelt::Yelt& player = *runtime.Player();
    player.TakeDamage(amount);
    // Must follow TakeDamage, since it doubles whatever value that call leaves behind.
    player.recent_damage *= 2;
}

// Gives a watched group at most one hit per blast, from the first of its triangles that is in
// reach and in view, not from the nearest one.
void Items::GroupBlast(Vector3 point, std::int32_t damage, float radius, std::int32_t hitType, std::int32_t flag) {
    const std::int32_t kind = flag != 0 ? kFlaggedBlastKind : kBlastKind;
    // Copies: a group's hit script may move the player into another arena.
    const std::string arena = runtime.CurrentArena();
    const Vector3 from = point + kRaise;
    for (std::int32_t group = 1; group <= kGroupCount; ++group) {
        if (!runtime.WatchesGroupHits(arena, group)) {
            continue;
        }
        for (const Vector3& centre : runtime.GroupTriangleCentres(arena, group)) {
            if (Vector3::DistanceSquared(centre, from) > radius * radius) {
                continue;
            }
            const std::optional<RayHit> hit = runtime.Raycast(from, centre);
            if (hit && hit->Group != group) {
                continue; // something else stands between: try the group's next triangle
            }
            // A ray may meet another triangle of the same group before the centre; the nearer
            // point then sets the distance. At 15 units, radius 60 and damage 200 give 45 * 200 /
            // 60 = 150.
            const float distance = Vector3::Distance(from, hit ? hit->Point : centre);
            const std::int32_t amount =
                RoundHalfAwayToInt32((radius - distance) * static_cast<float>(damage) / radius);
            runtime.GroupHit(arena, group, amount, kind, hitType);
            break;
        }
    }
}

// Picks at random among the visible parts closest to the player's line of aim, or returns -1
// without a model or a usable part. The distance is a flat cross product, so height is ignored and
// a part behind the point counts like one ahead.
std::int32_t NearestAttachPoint(IBehaviourRuntime& runtime, const Objects::QorObject& object, Vector3 point) {
    if (!object.Model) {
        return -1;
    }
    const Vector2 heading = YawVector(runtime.PlayerYaw());
    const std::vector<Objects::PartBox>& boxes = object.PartBoxes();
    // Skipped parts keep infinity, which keeps the indices equal to part numbers and bars those
    // parts from the candidates.
    std::vector<float> distances(boxes.size(), std::numeric_limits<float>::infinity());
    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if ((object.HiddenParts & Objects::QorObject::PartBit(static_cast<std::int32_t>(i))) != 0 ||
            !boxes[i].Valid) {
            continue;
        }
        const Vector3 c = Centre(runtime.PartWorldBox(object, Formats::Box{boxes[i].Min, boxes[i].Max}));
        // The distance of the part from the line through the point along the player's heading.
        distances[i] = std::fabs((c.X - point.X) * heading.Y - (c.Y - point.Y) * heading.X);
        nearest = std::min(nearest, distances[i]);
    }
    // Also covers an empty part list; past this test the nearest part is itself a candidate, so
    // the draw below has at least one entry.
    if (std::isinf(nearest)) {
        return -1;
    }
    std::vector<std::int32_t> candidates;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        // Distances of 0.4, 1.7 and 2.5 give a limit of 1.9, so the first two parts are drawn
        // from.
        if (distances[i] <= nearest + kAttachSpread) {
            candidates.push_back(static_cast<std::int32_t>(i));
        }
    }
    return candidates[static_cast<std::size_t>(runtime.Random().Next(static_cast<std::int32_t>(candidates.size())))];
}

} // namespace Qor::Game::Scripts
