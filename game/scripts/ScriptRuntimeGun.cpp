// The player's gun: each tick of fire it picks the object the player most plausibly aims at
// (a cone around the player's yaw, a distance limit and a line-of-sight ray), applies the hit to
// it with its damage, death and health bar, and otherwise sends the shot down a ray into the
// level where it ricochets. Also the boss bar of the scripts and the bar the HUD reads.

#include "game/scripts/ScriptRuntime.h"

#include "game/objects/ScriptGeometry.h"
#include "game/scripts/behaviours/Items.h"
#include "game/scripts/behaviours/MotionMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Qor::Game::Scripts {

namespace {

constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;
constexpr float kAimRange = 140.0f;
constexpr float kLeastAimSize = 10.0f;
constexpr float kShotReach = 150.0f;
constexpr float kEyeHeight = 5.0f;
constexpr std::int32_t kShotsPerTick = 6;
constexpr std::int32_t kTimedDamage = 6;
constexpr std::int32_t kLargestBarMaximum = 900;
constexpr float kKillPush = 20.0f;
constexpr std::uint32_t kWeakPartsFlag = 0x2000;
constexpr std::uint32_t kNoShotFlags = Objects::QorObject::NoSolidFlag | Objects::QorObject::NotTargetFlag;

// The debris of a ricochet kind: palette base, palette span and speed.
struct RicochetColours {
    std::int32_t Base;
    std::int32_t Span;
    float Speed;
};
constexpr RicochetColours kGoreOnBlood{3, 3, 1.0f};
constexpr std::array<RicochetColours, 4> kRicochetColours = {{{13, 3, 1.0f}, {37, -16, 0.5f}, {10, 3, 1.0f}, {48, 16, 1.0f}}};
constexpr std::array<const char*, 3> kRicochetSounds = {"RICO1", "RICO2", "RICO3"};

float HeadingDegrees(float dy, float dx) {
    return std::atan2(dy, dx) * kRadiansToDegrees;
}

Vector3 Centre(const Formats::Box& box) {
    return (box.Min + box.Max) * 0.5f;
}

} // namespace

std::optional<float> ScriptRuntime::AimScoreInCone(const Formats::Box& box, Vector3 eye) const {
    const Vector3 c = Centre(box);
    const float dist = (c - eye).Length();
    float size = (box.Max - box.Min).Length();
    if (size < kLeastAimSize) {
        size = kLeastAimSize;
    }
    if (dist > kAimRange + size) {
        return std::nullopt;
    }
    const float a = Wrap360(HeadingDegrees(c.Y - eye.Y, c.X - eye.X) - TargetYaw);
    const float half = 90.0f * (size - 2.0f) / (dist + size - 2.0f);
    if (a > half && a < 360.0f - half) {
        return std::nullopt;
    }
    const float dz = c.Z - PlayerPosition.Z;
    const float dy = c.Y - eye.Y;
    const float dx = c.X - eye.X;
    return 4.0f * dz * dz + dy * dy + dx * dx;
}

float ScriptRuntime::AimScore(const Formats::Box& box, Vector3 eye, float best) {
    const std::optional<float> t = AimScoreInCone(box, eye);
    if (!t || (best >= 0 && *t > best) || Raycast(eye, Centre(box))) {
        return -1;
    }
    return *t;
}

// Walking the boxes in list order, a box becomes the best when its score is at most the best
// so far and the eye sees its centre; so the pick is the seen box of the smallest score, the last
// one tried on a tie. Casting the rays from the smallest score up finds it with few rays. Only a
// whole box that comes after weak parts depends on what the walk picked before it; when the
// first seen box is such a one, the walk itself decides.
const ScriptRuntime::AimCandidate* ScriptRuntime::PickGunTarget(Vector3 eye) {
    AimCandidates.clear();
    const auto add = [&](Object& object, std::int32_t part, const Formats::Box& box, bool afterParts) {
        if (const std::optional<float> t = AimScoreInCone(box, eye)) {
            AimCandidates.push_back({&object, part, box, *t, AimCandidates.size(), afterParts});
            return true;
        }
        return false;
    };
    for (const ObjectPtr& object : Objects) {
        if (object->Dead || object->Arena != CurrentArena || object->Health == 0 || (object->Flags & kNoShotFlags) != 0) {
            continue;
        }
        bool anyPart = false;
        if ((object->Flags & kWeakPartsFlag) != 0 && object->Model) {
            const auto& parts = object->PartBoxes();
            for (std::size_t i = 0; i < object->Model->Parts.size() && i < parts.size(); ++i) {
                const auto index = static_cast<std::int32_t>(i);
                if ((object->HiddenParts & Object::PartBit(index)) != 0 || !IsWeakPart(*object, index) ||
                    !parts[i].Valid) {
                    continue;
                }
                anyPart |= add(*object, index, WorldBox(*object, Formats::Box{parts[i].Min, parts[i].Max}), false);
            }
        }
        add(*object, -1, WorldBox(*object), anyPart);
    }

    // A score that is not a number has no place in the order: the walk decides.
    if (std::any_of(AimCandidates.begin(), AimCandidates.end(),
                    [](const AimCandidate& candidate) { return std::isnan(candidate.Score); })) {
        return WalkGunCandidates(eye);
    }
    std::sort(AimCandidates.begin(), AimCandidates.end(), [](const AimCandidate& a, const AimCandidate& b) {
        return a.Score != b.Score ? a.Score < b.Score : a.Order > b.Order;
    });
    for (const AimCandidate& candidate : AimCandidates) {
        if (!Raycast(eye, Centre(candidate.Box))) {
            return candidate.AfterParts ? WalkGunCandidates(eye) : &candidate;
        }
    }
    return nullptr;
}

const ScriptRuntime::AimCandidate* ScriptRuntime::WalkGunCandidates(Vector3 eye) {
    std::sort(AimCandidates.begin(), AimCandidates.end(),
              [](const AimCandidate& a, const AimCandidate& b) { return a.Order < b.Order; });
    const AimCandidate* best = nullptr;
    // The object whose weak part is the best so far: its whole box, next in the list, is skipped.
    const Object* pickedByPart = nullptr;
    for (const AimCandidate& candidate : AimCandidates) {
        if (candidate.AfterParts && candidate.Target == pickedByPart) {
            continue;
        }
        if ((best && candidate.Score > best->Score) || Raycast(eye, Centre(candidate.Box))) {
            continue;
        }
        best = &candidate;
        pickedByPart = candidate.Part >= 0 ? candidate.Target : nullptr;
    }
    return best;
}

void ScriptRuntime::ShotHitObject(Object& object, std::int32_t part, const Formats::Box& box, Vector3 eye,
                                  std::int32_t damage, std::int32_t weapon) {
    const Vector3 c = Centre(box);
    const float dir = HeadingDegrees(c.Y - eye.Y, c.X - eye.X);
    ++Stats->ShotHits;
    object.HitEvent = -1;
    // The older dialect's scripts hear which attach point a whole-object hit came nearest to.
    if (part == -1 && UsesOldScripts()) {
        if (const std::int32_t nearest = NearestAttachPoint(Services(), object, eye); nearest >= 0) {
            object.HitEvent = nearest + 1;
        }
    }
    if (part >= 0 && static_cast<std::size_t>(part) < object.PartHealth.size()) {
        std::int32_t& health = object.PartHealth[static_cast<std::size_t>(part)];
        health -= OneHitDamage(object, damage, health);
        if (health <= 0) {
            health = 0;
            object.HitEvent = part + 1;
        }
        // A restored game can carry fewer maxima than healths: such a part shows no bar.
        if (static_cast<std::size_t>(part) < object.PartMaxHealth.size() &&
            object.PartMaxHealth[static_cast<std::size_t>(part)] <= kLargestBarMaximum) {
            HealthBarObject = nullptr;
            HealthBarHealth = health;
            HealthBarMaxHealth = object.PartMaxHealth[static_cast<std::size_t>(part)];
            HealthBarTime = health > 0 ? 1.0f : 0.0f;
        }
    }
    object.HitType = weapon == 1 ? -2 : -1;
    if (object.Health <= Object::IndestructibleHealth) {
        object.Health -= OneHitDamageFor(object, damage);
        object.HitDirection = dir;
        if (object.Health <= 0) {
            object.Health = 0;
            if (weapon == 1) {
                const Vector2 away = YawVector(dir);
                object.Velocity.X += kKillPush * away.X;
                object.Velocity.Y += kKillPush * away.Y;
            }
            Stats->CountEnemy(object.TypeName, 1);
            NoteStateFifteen(object);
            if (object.DeathScript != 0) {
                StartDeathScript(object);
            } else {
                ExplodeObject(object, dir + 180.0f);
            }
            return;
        }
    } else {
        object.HitDirection = dir;
    }
    if (part == -1 && object.MaxHealth <= kLargestBarMaximum) {
        HealthBarObject = object.shared_from_this();
        HealthBarTime = 1.0f;
    }
    const Vector2 facing = YawVector(dir);
    const Vector3 point{c.X - 0.5f * (box.Max.X - box.Min.X) * facing.X,
                        c.Y - 0.5f * (box.Max.Y - box.Min.Y) * facing.Y, c.Z};
    Ricochet(point, 1, object.Labels[1], part == -1 && object.Indestructible ? 1 : 0);
}

void ScriptRuntime::Ricochet(Vector3 point, std::int32_t count, const std::string& sound, std::int32_t kind) {
    const bool busy = Effects->AnyInArena(CurrentArena) || Debris->AnyInArena(CurrentArena);
    const bool quiet = count <= 1 && busy && TickCount % 4 != 0;
    if (!quiet) {
        PlaySoundAt(sound.empty() ? kRicochetSounds[static_cast<std::size_t>(Random.Next(3))] : sound, point);
    }
    RicochetColours colours = kRicochetColours[0];
    if (kind == 0 && Option != 0) {
        colours = kGoreOnBlood;
    } else if (kind >= 0 && static_cast<std::size_t>(kind) < kRicochetColours.size()) {
        colours = kRicochetColours[static_cast<std::size_t>(kind)];
    }
    Debris->Spawn(CurrentArena, point, count, 0.5f, colours.Base, colours.Span, colours.Speed, 0);
}

void ScriptRuntime::ShowHealthBar(std::int32_t health, std::int32_t maximum) {
    HealthBarObject = nullptr;
    HealthBarHealth = health;
    HealthBarMaxHealth = maximum;
    HealthBarTime = health > 0 ? 1.0f : 0.0f;
}

std::pair<std::int32_t, std::int32_t> ScriptRuntime::HealthBar() const {
    if (!(HealthBarTime > 0)) {
        return {0, 0};
    }
    if (HealthBarObject) {
        return {HealthBarObject->Health, HealthBarObject->MaxHealth};
    }
    return {HealthBarHealth, HealthBarMaxHealth};
}

void ScriptRuntime::FirePlayerGun() {
    const Vector3 origin = PlayerPosition + Vector3{0, 0, kEyeHeight};
    const bool timed = Player->inventory->super_chain_gun > 0;
    if (timed) {
        Player->inventory->TickItem(1);
    }
    const std::int32_t amount = timed ? kTimedDamage : 1;
    Stats->Shots += kShotsPerTick;

    if (const AimCandidate* hit = PickGunTarget(origin)) {
        ShotHitObject(*hit->Target, hit->Part, hit->Box, origin, amount, timed ? 1 : 0);
        return;
    }
    const Vector2 heading = YawVector(TargetYaw);
    const Vector3 reach{kShotReach * heading.X, kShotReach * heading.Y, 0};
    const std::optional<RayHit> hit = Raycast(origin, origin + reach);
    if (!hit) {
        return;
    }
    const std::int32_t result = GroupHit(hit->Arena, hit->Group, amount, 2, timed ? -2 : -1);
    const Vector3 impact{hit->Point.X - heading.X, hit->Point.Y - heading.Y, hit->Point.Z};
    Ricochet(impact, 1, {}, (result & 1) != 0 ? 2 : 1);
}

} // namespace Qor::Game::Scripts
